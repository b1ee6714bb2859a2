; Update, the updater that the Draftix products start.
!define DX_PRODUCT "Update"
!define DX_TITLE "Draftix 升级程序"
!define DX_TARGET amd64-unicode
!define DX_INSTALL_FOLDER "$PROGRAMFILES64\Draftix\Update"
!define DX_PROGRAM "Update.exe"
!include "${__FILEDIR__}/installer.nsh"
