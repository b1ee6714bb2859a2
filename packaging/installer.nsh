; One program folder as a Windows installer. The product script defines
;   DX_PRODUCT          short name: registry key, uninstaller name
;   DX_TITLE            name shown in the wizard and in the list of programs
;   DX_TARGET           amd64-unicode or x86-unicode, as the program is built
;   DX_INSTALL_FOLDER   default folder; "/D=" on the command line overrides it
;   DX_PROGRAM          the program's file name in that folder
;   DX_START_MENU       (optional) the program gets a start menu entry
;   DX_RESIDENT_WINDOW  (optional) title of the window of a program that stays
;                       resident; it is ended before its files are replaced
;   DX_PROGRAM_DATA     (optional macro) files the program writes into its own folder,
;                       removed with it
; make_installer.sh adds the version, the output file and the lists of staged
; files (DX_FILES to install, DX_REMOVALS to uninstall).
; Silent use: setup.exe /S /D=C:\folder   and   Uninstall-<product>.exe /S

Unicode true
Target ${DX_TARGET}
SetCompressor /SOLID lzma
; The same staged files give the same installer bytes; installed files carry
; the time they were installed.
SetDateSave off
RequestExecutionLevel admin
ManifestDPIAware true

!define DX_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Draftix ${DX_PRODUCT}"
; Several products may share one folder (the host's): each has its own uninstaller.
!define DX_UNINSTALLER "Uninstall-${DX_PRODUCT}.exe"

Name "${DX_TITLE}"
OutFile "${DX_OUTFILE}"
InstallDir "${DX_INSTALL_FOLDER}"
InstallDirRegKey HKLM "${DX_UNINSTALL_KEY}" "InstallLocation"
BrandingText "Draftix ${DX_PRODUCT} ${DX_VERSION}"

VIProductVersion "${DX_VERSION_QUAD}"
VIFileVersion "${DX_VERSION_QUAD}"
VIAddVersionKey /LANG=2052 "ProductName" "${DX_PRODUCT}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${DX_VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${DX_VERSION}"
VIAddVersionKey /LANG=2052 "FileDescription" "${DX_TITLE} 安装程序"
VIAddVersionKey /LANG=2052 "CompanyName" "Draftix"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Draftix"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

!macro DX_END_RESIDENT_PROGRAM
  !ifdef DX_RESIDENT_WINDOW
    FindWindow $0 "" "${DX_RESIDENT_WINDOW}"
    ${If} $0 <> 0
      MessageBox MB_OKCANCEL|MB_ICONINFORMATION "${DX_PRODUCT} 正在运行，继续将关闭它。" /SD IDOK IDOK dx_end_program
      SetErrorLevel 2
      Quit
    dx_end_program:
      ; Closing the window only hides it: the program is ended.
      nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM ${DX_PROGRAM}'
      Pop $0
      Sleep 1000
    ${EndIf}
  !endif
!macroend

Function .onInit
  SetShellVarContext all
  !insertmacro DX_END_RESIDENT_PROGRAM
FunctionEnd

Function un.onInit
  SetShellVarContext all
  !insertmacro DX_END_RESIDENT_PROGRAM
FunctionEnd

Section "${DX_PRODUCT}"
  SetOutPath "$INSTDIR"
  !include "${DX_FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${DX_UNINSTALLER}"
  WriteRegStr HKLM "${DX_UNINSTALL_KEY}" "DisplayName" "${DX_TITLE}"
  WriteRegStr HKLM "${DX_UNINSTALL_KEY}" "DisplayVersion" "${DX_VERSION}"
  WriteRegStr HKLM "${DX_UNINSTALL_KEY}" "Publisher" "Draftix"
  WriteRegStr HKLM "${DX_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${DX_UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${DX_PROGRAM}"
  WriteRegStr HKLM "${DX_UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${DX_UNINSTALLER}"'
  WriteRegStr HKLM "${DX_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${DX_UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${DX_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${DX_UNINSTALL_KEY}" "NoRepair" 1
  !ifdef DX_START_MENU
    CreateShortcut "$SMPROGRAMS\${DX_TITLE}.lnk" "$INSTDIR\${DX_PROGRAM}"
  !endif
SectionEnd

; Removes exactly what was installed: a folder chosen with "/D=" may hold the
; user's own files, so folders go only when they are empty.
Section "Uninstall"
  !ifdef DX_START_MENU
    Delete "$SMPROGRAMS\${DX_TITLE}.lnk"
  !endif
  !ifmacrodef DX_PROGRAM_DATA
    !insertmacro DX_PROGRAM_DATA
  !endif
  !include "${DX_REMOVALS}"
  Delete "$INSTDIR\${DX_UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${DX_UNINSTALL_KEY}"
SectionEnd
