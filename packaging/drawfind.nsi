; Drawfind, the resident drawing search (32-bit, runs as administrator: its
; manifest says so). It keeps its database beside the program.
!define DX_PRODUCT "Drawfind"
!define DX_TITLE "Draftix 搜图"
!define DX_TARGET x86-unicode
!define DX_INSTALL_FOLDER "$PROGRAMFILES\Draftix\Drawfind"
!define DX_PROGRAM "Drawfind.exe"
!define DX_START_MENU
!define DX_RESIDENT_WINDOW "Draftix搜图V2.3"
!macro DX_PROGRAM_DATA
  Delete "$INSTDIR\ntfsqs.db"
  Delete "$INSTDIR\ext.db"
  Delete "$INSTDIR\ntfsqs_s.db"
  Delete "$INSTDIR\ext_s.db"
!macroend
!include "${__FILEDIR__}/installer.nsh"
