; Blocara, the block library browser, with the skin pictures it loads from
; its folder ("TesselSkin").
!define DX_PRODUCT "Blocara"
!define DX_TITLE "Blocara 图块库"
!define DX_TARGET amd64-unicode
!define DX_INSTALL_FOLDER "$PROGRAMFILES64\Draftix\Blocara"
!define DX_PROGRAM "Blocara.exe"
; Its main window: closed, it saves the recently used blocks and ends.
!define DX_CLOSE_WINDOW "Tilevo"
!include "${__FILEDIR__}/installer.nsh"
