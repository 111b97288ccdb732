; Kestrona's Windows installer (NSIS 3, Unicode), the one definition for every route:
; cmake/windows/make_installer.cmake writes the file lists of a program folder and
; runs makensis on this script (scripts/package-windows from Linux, the workflow on
; Windows). Installs per user into %LOCALAPPDATA%\Programs\Kestrona without
; administrator rights: the program writes its data (settings.json, data\, 符号库\)
; into its own folder, which must therefore be the user's.
;
; The user's files are never part of the package: an upgrade replaces the program
; files only, and keeps a 尺寸模板.xlsx that is already there; the uninstaller deletes
; the files it installed (from the list) and the user's data only when
; "同时删除我的数据" is ticked (off by default, and so in a silent uninstall, /S;
; `uninstall.exe /DELETEDATA` ticks it, also with /S).
;
; Every install writes the program files it installed into installed-files.txt
; (UTF-16LE, one path a line, relative to the folder). An upgrade first deletes the
; files of that list, so that files an older version shipped and this one does not
; (a retired DLL or plugin) go; the user's files (settings.json, data\, 符号库\,
; 尺寸模板.xlsx) and paths outside the folder are never taken from the list.
;
; Defines: VERSION, PROGRAM_DIR, SOURCE_ROOT, OUT_FILE, INSTALL_LIST, UNINSTALL_LIST.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "FileFunc.nsh"
!insertmacro GetParent
!insertmacro un.GetParameters
!insertmacro un.GetOptions

!define APP_NAME "Kestrona · PDF尺寸提取助手"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrona"
!define FILE_LIST "installed-files.txt"

Name "${APP_NAME}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\Kestrona"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
BrandingText "Kestrona ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=2052 "FileDescription" "${APP_NAME} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Kestrona"

!define MUI_ICON "${SOURCE_ROOT}/assets/app_icon.ico"
!define MUI_UNICON "${SOURCE_ROOT}/assets/app_icon.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kestrona.exe"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

Section "Kestrona 程序文件" SecProgram
    SectionIn RO
    Call RemoveProgramFilesOfList
    !include /CHARSET=UTF8 "${INSTALL_LIST}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Kestrona.lnk" "$INSTDIR\kestrona.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Kestrona"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kestrona.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "桌面快捷方式" SecDesktop
    CreateShortcut "$DESKTOP\Kestrona.lnk" "$INSTDIR\kestrona.exe"
SectionEnd

Section "un.Kestrona 程序文件" UnSecProgram
    SectionIn RO
    !include /CHARSET=UTF8 "${UNINSTALL_LIST}"
    Delete "$SMPROGRAMS\Kestrona.lnk"
    Delete "$DESKTOP\Kestrona.lnk"
    Delete "$INSTDIR\${FILE_LIST}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd

Section /o "un.同时删除我的数据" UnSecData
    Delete "$INSTDIR\settings.json"
    Delete "$INSTDIR\settings.json.tmp"
    Delete "$INSTDIR\尺寸模板.xlsx"
    RMDir /r "$INSTDIR\data"
    RMDir /r "$INSTDIR\符号库"
    RMDir "$INSTDIR"
SectionEnd

; uninstall.exe /DELETEDATA: "同时删除我的数据" ticked (the page shows it so; with /S
; the data go too).
Function un.onInit
    ${un.GetParameters} $R0
    ClearErrors
    ${un.GetOptions} $R0 "/DELETEDATA" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${UnSecData} ${SF_SELECTED}
    ${EndIf}
FunctionEnd

; $R1: a line of the file list. $R9: 1 when it names a program file inside the
; folder that may be deleted; 0 for an empty line, a path leaving the folder
; (.., a drive, a leading \) and the user's files.
Function IsListedProgramFile
    StrCpy $R9 0
    ${If} $R1 == ""
        Return
    ${EndIf}
    StrLen $R7 $R1
    ${For} $R6 0 $R7
        StrCpy $R5 $R1 2 $R6
        ${If} $R5 == ".."
            Return
        ${EndIf}
        StrCpy $R5 $R1 1 $R6
        ${If} $R5 == ":"
            Return
        ${EndIf}
    ${Next}
    StrCpy $R5 $R1 1
    ${If} $R5 == "\"
    ${OrIf} $R5 == "/"
        Return
    ${EndIf}
    ${If} $R1 == "settings.json"
    ${OrIf} $R1 == "settings.json.tmp"
    ${OrIf} $R1 == "尺寸模板.xlsx"
        Return
    ${EndIf}
    StrCpy $R5 $R1 5
    ${If} $R5 == "data\"
    ${OrIf} $R5 == "data/"
        Return
    ${EndIf}
    StrCpy $R5 $R1 4
    ${If} $R5 == "符号库\"
    ${OrIf} $R5 == "符号库/"
        Return
    ${EndIf}
    StrCpy $R9 1
FunctionEnd

; Deletes the program files an earlier install listed, and the folders that leaves
; empty; the files of this version are installed afresh after it.
Function RemoveProgramFilesOfList
    IfFileExists "$INSTDIR\${FILE_LIST}" 0 done
    ClearErrors
    FileOpen $R0 "$INSTDIR\${FILE_LIST}" r
    IfErrors done
    ${Do}
        ClearErrors
        FileReadUTF16LE $R0 $R1
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        ${Do}
            StrCpy $R5 $R1 1 -1
            ${If} $R5 == "$\r"
            ${OrIf} $R5 == "$\n"
                StrCpy $R1 $R1 -1
            ${Else}
                ${Break}
            ${EndIf}
        ${Loop}
        Call IsListedProgramFile
        ${If} $R9 == 1
            Delete "$INSTDIR\$R1"
            StrCpy $R3 "$INSTDIR\$R1"
            ${Do}
                ${GetParent} $R3 $R3
                ${If} $R3 == "$INSTDIR"
                ${OrIf} $R3 == ""
                    ${Break}
                ${EndIf}
                ClearErrors
                RMDir $R3
                ${If} ${Errors}
                    ${Break}
                ${EndIf}
            ${Loop}
        ${EndIf}
    ${Loop}
    FileClose $R0
    Delete "$INSTDIR\${FILE_LIST}"
done:
FunctionEnd
