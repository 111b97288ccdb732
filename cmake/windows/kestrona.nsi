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
; "同时删除我的数据" is ticked (off by default, and so in a silent uninstall, /S).
;
; Defines: VERSION, PROGRAM_DIR, SOURCE_ROOT, OUT_FILE, INSTALL_LIST, UNINSTALL_LIST.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define APP_NAME "Kestrona · PDF尺寸提取助手"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrona"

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
