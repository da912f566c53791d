; TarvoxSetup.exe: puts the Tarvox crew into the Zentra 747-400 of Flight Simulator 2004, and
; takes it out again. Built by the Windows build's package target (installer/nsis.cmake), which
; defines:
;   STAGE     the staged files of the archive (Gauges\, Tarvox\Zentra 747 Edition\)
;   FILES     an include file with the File and Delete lines of the plug-ins
;   SETTINGS  the takeoff card's default settings file (tarvox747.ini)
;   VOICES    the generated voice pack (sound\tarvox\747), when the build has one
;   OUTFILE   where the installer is written
;
; Silent use: TarvoxSetup.exe /S [/LOG=file] [/D=simulator folder]; the uninstaller likewise
; with /S. The exit code is 0 when it installed, else the helper's code (see
; installer/install_step.h) or 2; /LOG= appends every message to that file.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Tarvox - Zentra 747 Edition"
!define SIM_KEY "SOFTWARE\Microsoft\Microsoft Games\Flight Simulator\9.0"
!define PROGRAM_DIR "Tarvox\Zentra 747 Edition"
!define PANEL_DIR "Aircraft\Zentra747-400\panel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TarvoxZentra747"
!define MENU_DIR "$SMPROGRAMS\Tarvox Zentra 747 Edition"

Name "${PRODUCT}"
Caption "${PRODUCT} Setup"
OutFile "${OUTFILE}"
BrandingText "Tarvox"
; The simulator's folder, as the simulator records it (and as the restore program reads it).
InstallDir "$PROGRAMFILES\Microsoft Games\Flight Simulator 9"
InstallDirRegKey HKLM "${SIM_KEY}" "EXE Path"
AllowSkipFiles off
ShowInstDetails show
ShowUninstDetails show

Var SimulatorHint
Var LogFile
Var SimulatorDir  ; the uninstaller's: two folders above its own

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This puts the Tarvox crew (first officer, cabin, ground crew, dispatch and ramp) into your Zentra 747-400 for Flight Simulator 2004.$\r$\n$\r$\nThe aircraft's own panel.cfg is kept as panel.cfg.tarvox_backup; the uninstaller, or $\"Restore the Zentra panel.cfg$\" in the Start menu, puts it back.$\r$\n$\r$\nClose Flight Simulator 2004 before you go on."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_DIRECTORYPAGE_TEXT_TOP "$SimulatorHint"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Flight Simulator 2004 folder (the one that holds fs9.exe)"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Shows a message (unless silent) and appends it to the /LOG= file.
!macro Tell ICON TEXT
  DetailPrint "${TEXT}"
  ${If} $LogFile != ""
    FileOpen $9 "$LogFile" a
    ${If} $9 != ""
      FileSeek $9 0 END
      FileWrite $9 "${TEXT}$\r$\n"
      FileClose $9
    ${EndIf}
  ${EndIf}
  MessageBox ${ICON}|MB_OK "${TEXT}" /SD IDOK
!macroend

; Ends the installation with a code and a message; nothing after it runs.
!macro Fail CODE TEXT
  !insertmacro Tell MB_ICONSTOP "${TEXT}"
  SetErrorLevel ${CODE}
  Abort
!macroend

!macro ReadLogOption
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/LOG=" $LogFile
  ${If} ${Errors}
    StrCpy $LogFile ""
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext all
  !insertmacro ReadLogOption
  ClearErrors
  ReadRegStr $0 HKLM "${SIM_KEY}" "EXE Path"
  ${If} $0 == ""
    StrCpy $SimulatorHint "Flight Simulator 2004 is not recorded in the registry. Choose the folder you installed it in: the one that holds fs9.exe."
  ${Else}
    StrCpy $SimulatorHint "Setup found Flight Simulator 2004 in the folder below. Choose another folder only if you installed it elsewhere."
  ${EndIf}
FunctionEnd

; The Next button stays off until the folder holds the simulator.
Function .onVerifyInstDir
  IfFileExists "$INSTDIR\fs9.exe" +2
    Abort
FunctionEnd

; Before anything is copied: the simulator, the add-on and its panel.cfg as the helper sees them.
Section "-Check the simulator and the aircraft" SecCheck
  ${IfNot} ${FileExists} "$INSTDIR\fs9.exe"
    !insertmacro Fail 2 "Flight Simulator 2004 was not found in $INSTDIR (there is no fs9.exe). Run Setup again and choose the folder you installed Flight Simulator 2004 in."
  ${EndIf}
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "${STAGE}\${PROGRAM_DIR}\panelmerge.exe"
  nsExec::ExecToStack '"$PLUGINSDIR\panelmerge.exe" check "$INSTDIR"'
  Pop $0
  Pop $1
  ${If} $0 != 0
    !insertmacro Fail $0 "$1"
  ${EndIf}
  Call CheckSpace
SectionEnd

Section "Crew panels and restore program (required)" SecCrew
  SectionIn RO
  ClearErrors
  SetOutPath "$INSTDIR\Gauges"
  !include "${FILES}"
  SetOutPath "$INSTDIR\${PROGRAM_DIR}"
  File "${STAGE}\${PROGRAM_DIR}\layoutrevert.exe"
  File "${STAGE}\${PROGRAM_DIR}\panelmerge.exe"
  ; The takeoff card's settings: a person's own are kept.
  SetOverwrite off
  File "${SETTINGS}"
  SetOverwrite on
  ${If} ${Errors}
    !insertmacro Fail 6 "Setup could not copy the crew's files into $INSTDIR. The disk may be full, or Flight Simulator 2004 may be running: close it, make room, then run Setup again. The aircraft's panel.cfg was not changed."
  ${EndIf}
  WriteUninstaller "$INSTDIR\${PROGRAM_DIR}\Uninstall.exe"
  CreateDirectory "${MENU_DIR}"
  CreateShortCut "${MENU_DIR}\Restore the Zentra panel.cfg.lnk" "$INSTDIR\${PROGRAM_DIR}\layoutrevert.exe"
  CreateShortCut "${MENU_DIR}\Uninstall Tarvox.lnk" "$INSTDIR\${PROGRAM_DIR}\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tarvox"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${PROGRAM_DIR}\Uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

!ifdef VOICES
Section "Crew voices" SecVoices
  ClearErrors
  SetOutPath "$INSTDIR\sound\tarvox\747"
  File /r "${VOICES}\*.*"
  ${If} ${Errors}
    !insertmacro Fail 6 "Setup could not copy the crew's voices into $INSTDIR\sound\tarvox\747. The disk may be full: make room, then run Setup again. The aircraft's panel.cfg was not changed."
  ${EndIf}
SectionEnd
!endif

; Last: the aircraft's panel.cfg kept as panel.cfg.tarvox_backup and the crew's windows added.
Section "-Add the crew to the aircraft's panel" SecPanel
  nsExec::ExecToStack '"$INSTDIR\${PROGRAM_DIR}\panelmerge.exe" install "$INSTDIR"'
  Pop $0
  Pop $1
  ${If} $0 == 0
    DetailPrint "$1"
  ${ElseIf} $0 == 10
    !insertmacro Tell MB_ICONINFORMATION "$1"
  ${Else}
    !insertmacro Fail $0 "$1 The crew's files are installed; run Setup again once this is put right, or remove them with Uninstall Tarvox in the Start menu."
  ${EndIf}
SectionEnd

; Room for the files and the two copies of panel.cfg, with a margin.
Function CheckSpace
  SectionGetSize ${SecCrew} $2
!ifdef VOICES
  SectionGetSize ${SecVoices} $3
  IntOp $2 $2 + $3
!endif
  IntOp $2 $2 + 1024
  ${DriveSpace} "$INSTDIR\" "/D=F /S=K" $3
  ${If} $3 < $2
    !insertmacro Fail 6 "There is not enough free space on the disk of $INSTDIR: Setup needs $2 KB and $3 KB are free. Make room on the disk, then run Setup again. Nothing was changed."
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecCrew} "The twelve crew panels (Gauges folder), the restore program and the takeoff card's settings."
!ifdef VOICES
  !insertmacro MUI_DESCRIPTION_TEXT ${SecVoices} "The crew's recorded voices (sound\tarvox\747). Without them the crew is silent."
!endif
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
  SetShellVarContext all
  !insertmacro ReadLogOption
  ; The uninstaller lives in <simulator>\Tarvox\Zentra 747 Edition.
  GetFullPathName $SimulatorDir "$INSTDIR\..\.."
FunctionEnd

Section "Uninstall"
  ; The aircraft's own panel.cfg back first, as the restore program does: if that cannot be done
  ; the crew's files stay, so the panel.cfg that names them still finds them.
  nsExec::ExecToStack '"$INSTDIR\panelmerge.exe" restore "$SimulatorDir"'
  Pop $0
  Pop $1
  ${If} $0 != 0
    !insertmacro Fail $0 "$1"
  ${EndIf}
  !define UNINSTALLING
  !include "${FILES}"
  !undef UNINSTALLING
  RMDir "$SimulatorDir\Gauges"
  RMDir /r "$SimulatorDir\sound\tarvox\747"
  RMDir "$SimulatorDir\sound\tarvox"
  RMDir "$SimulatorDir\sound"
  Delete "$INSTDIR\layoutrevert.exe"
  Delete "$INSTDIR\panelmerge.exe"
  Delete "$INSTDIR\tarvox747.ini"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$SimulatorDir\Tarvox"
  Delete "${MENU_DIR}\Restore the Zentra panel.cfg.lnk"
  Delete "${MENU_DIR}\Uninstall Tarvox.lnk"
  RMDir "${MENU_DIR}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
