; One program folder as a Windows installer. The product script defines
;   DX_PRODUCT          short name: registry key, uninstaller name
;   DX_TITLE            name shown in the wizard and in the list of programs
;   DX_TARGET           amd64-unicode or x86-unicode, as the program is built
;   DX_INSTALL_FOLDER   default folder; "/D=" on the command line overrides it
;   DX_PROGRAM          the program's file name in that folder
;   DX_START_MENU       (optional) the program gets a start menu entry
;   DX_CLOSE_WINDOW     (optional) title of the program's window: asked to close
;                       (WM_CLOSE) when the program runs from the folder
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

; $R9 = 1 when the program runs from $INSTDIR, else 0 (uses $R0-$R9). Any copy of
; it elsewhere is left alone.
!macro DX_DEFINE_RUNNING_CHECK UN
Function ${UN}DxProgramRunning
  StrCpy $R9 0
  System::Alloc 16384
  Pop $R0
  System::Call 'kernel32::K32EnumProcesses(p R0, i 16384, *i .R1) i .R2'
  ${If} $R2 <> 0
    IntOp $R1 $R1 / 4
    StrCpy $R3 0
    ${While} $R3 < $R1
      IntOp $R4 $R3 * 4
      IntPtrOp $R4 $R0 + $R4
      System::Call '*$R4(i .R5)'
      ; PROCESS_QUERY_LIMITED_INFORMATION
      System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i R5) p .R6'
      ${If} $R6 != 0
        System::Call 'kernel32::QueryFullProcessImageNameW(p R6, i 0, w .R7, *i ${NSIS_MAX_STRLEN}) i .R8'
        System::Call 'kernel32::CloseHandle(p R6)'
        ${If} $R8 <> 0
        ${AndIf} $R7 == "$INSTDIR\${DX_PROGRAM}"
          StrCpy $R9 1
        ${EndIf}
      ${EndIf}
      IntOp $R3 $R3 + 1
    ${EndWhile}
  ${EndIf}
  System::Free $R0
FunctionEnd
!macroend

; Files are replaced or removed only while the program does not run from the
; folder: a folder half replaced would not start again. The program is asked
; to close when it has a window for that and given 10 s; otherwise the user
; is asked to close it. A silent run, or a user who cancels, ends here with
; exit code 2 and nothing changed.
!macro DX_DEFINE_PROGRAM_CLOSER UN
Function ${UN}DxCloseProgram
  Call ${UN}DxProgramRunning
  StrCmp $R9 0 dx_done
  !ifdef DX_CLOSE_WINDOW
    FindWindow $R8 "" "${DX_CLOSE_WINDOW}"
    StrCmp $R8 0 dx_ask
    SendMessage $R8 0x0010 0 0 /TIMEOUT=5000
    StrCpy $R7 0
  dx_wait:
    Sleep 500
    Call ${UN}DxProgramRunning
    StrCmp $R9 0 dx_done
    IntOp $R7 $R7 + 1
    IntCmp $R7 20 dx_ask dx_wait dx_ask
  !endif
dx_ask:
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${DX_TITLE} 正在运行，请先关闭它再继续。" /SD IDCANCEL IDRETRY dx_retry
  SetErrorLevel 2
  Quit
dx_retry:
  Call ${UN}DxProgramRunning
  StrCmp $R9 1 dx_ask
dx_done:
FunctionEnd
!macroend

!insertmacro DX_DEFINE_RUNNING_CHECK ""
!insertmacro DX_DEFINE_RUNNING_CHECK "un."
!insertmacro DX_DEFINE_PROGRAM_CLOSER ""
!insertmacro DX_DEFINE_PROGRAM_CLOSER "un."

Function .onInit
  SetShellVarContext all
  !insertmacro DX_END_RESIDENT_PROGRAM
FunctionEnd

Function un.onInit
  SetShellVarContext all
  !insertmacro DX_END_RESIDENT_PROGRAM
FunctionEnd

Section "${DX_PRODUCT}"
  ; After the folder page: the folder is the one the files go to.
  Call DxCloseProgram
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
  Call un.DxCloseProgram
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
