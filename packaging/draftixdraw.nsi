; A sample product installer of the kind Update runs ("/S /D=host folder"):
; it installs the stand-in host program, so that the updater's tests and the
; demo see a real installer replace the host and the host start again.
!define DX_PRODUCT "DraftixDraw"
!define DX_TITLE "DraftixDraw"
!define DX_TARGET amd64-unicode
!define DX_INSTALL_FOLDER "$PROGRAMFILES64\Draftix\DraftixDraw"
!define DX_PROGRAM "DraftixHost.exe"
!include "${__FILEDIR__}/installer.nsh"
