; Tikmaraton-<version>-setup.exe, made by packaging/windows/build.sh with NSIS (makensis):
; per machine into Program Files, two Start-menu entries for every account, the program in
; Add/Remove Programs, %ProgramData%\Tikmaraton with its rights (TikmaratonSetup.exe), the lab's
; folder from /SCOREFOLDER=... . Silent with /S, its uninstaller too; installing again over it
; replaces the program and keeps the scores.
;   makensis -DVERSION=1.0.0 -DFOLDER=<portable folder> -DSETUP_EXE=<TikmaratonSetup.exe>
;            -DICON=<tikmaraton.ico> -DFILES=<files.nsh> -DOUTFILE=<setup.exe> tikmaraton.nsi
; FILES defines the macro TIK_DELETE_FILES: a Delete line for each file of the portable folder
; (packaging/windows/make_setup.sh writes it), so that only the program's own files are removed.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "${FILES}"

!define PRODUCT "Tıkmaraton"
!define PUBLISHER "Tıkmaraton Developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tikmaraton"
!define GAME_LINK "$SMPROGRAMS\Tıkmaraton.lnk"
!define REPORT_LINK "$SMPROGRAMS\Tıkmaraton Sonuçları.lnk"

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Kurulumu"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Tikmaraton"
ShowInstDetails show
ShowUninstDetails show

LoadLanguageFile "${NSISDIR}\Contrib\Language files\Turkish.nlf"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileDescription" "${PRODUCT} ${VERSION} kurulumu"
VIAddVersionKey /LANG=${LANG_TURKISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_TURKISH} "LegalCopyright" "© 2026 ${PUBLISHER}, GNU GPL 3"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetRegView 64
    SetShellVarContext all
    ; Installed before: over the same folder.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
        StrCpy $INSTDIR $0
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Tıkmaraton"
    ; An older version's program files go first.
    !insertmacro TIK_DELETE_FILES
    SetOutPath "$INSTDIR"
    File /r "${FOLDER}/*"
    File "${SETUP_EXE}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateShortcut "${GAME_LINK}" "$INSTDIR\Tikmaraton.exe" "" "$INSTDIR\Tikmaraton.exe" 0 \
        SW_SHOWNORMAL "" "Fare becerisi yarışması"
    CreateShortcut "${REPORT_LINK}" "$INSTDIR\Tikmaraton.exe" "--report" \
        "$INSTDIR\Tikmaraton.exe" 0 SW_SHOWMINIMIZED "" \
        "Oyunların öğretmen raporu, web tarayıcısında"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tikmaraton.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; %ProgramData%\Tikmaraton and its setting: the lab's folder from /SCOREFOLDER=, if given.
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/SCOREFOLDER=" $R1
    ${If} ${Errors}
        StrCpy $R1 ""
    ${EndIf}
    nsExec::ExecToLog '"$INSTDIR\TikmaratonSetup.exe" --score-folder=$R1'
    Pop $0
    ${If} $0 != 0
        DetailPrint "TikmaratonSetup.exe: $0"
        SetErrorLevel 3
    ${EndIf}
SectionEnd

; The program and its entries go; %ProgramData%\Tikmaraton (the pupils' scores, the setting)
; stays.
Section "Uninstall"
    Delete "${GAME_LINK}"
    Delete "${REPORT_LINK}"
    !insertmacro TIK_DELETE_FILES
    Delete "$INSTDIR\TikmaratonSetup.exe"
    RMDir "$INSTDIR\platforms"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
