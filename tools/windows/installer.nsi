; The Windows installer, in Simplified Chinese: for the current user, without administrator
; rights, into %LOCALAPPDATA%\Programs\Corvantis, with a Start-menu entry, an optional desktop
; shortcut, an entry in the list of installed programs and an uninstaller that removes exactly
; the files it installed. /S installs (and uninstall.exe /S removes) without a question. The
; program is offered for .jpg files in Explorer's 打开方式 (Open with), without becoming what opens
; them by default; the uninstaller removes that, and the file dialogs' state Qt keeps.
; tools/package-windows.sh builds it from the program's folder:
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DSOURCE=folder -DLISTS=folder -DOUTFILE=setup.exe
;            -DSIZE_KB=n installer.nsi
; LISTS holds files.nsh (a SetOutPath and File line for each folder and file of SOURCE) and
; uninstall.nsh (a Delete for each file, then an RMDir for each folder, deepest first): whatever
; the program's folder holds is installed and removed, nothing else.
Unicode true
Target amd64-unicode
!include "MUI2.nsh"

!define PRODUCT "报名照片制作工具"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvantis"
; The program's own file type for Open with, and its entry among the applications Windows knows.
!define PROGID "Corvantis.jpg"
!define CLASSES "Software\Classes"
!define APPLICATION_KEY "${CLASSES}\Applications\corvantis.exe"
; Tells Explorer that file types changed (SHCNE_ASSOCCHANGED, SHCNF_IDLIST).
!define ASSOCIATIONS_CHANGED "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Corvantis"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "Corvantis ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "CompanyName" "Corvantis"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Corvantis"

!define MUI_ICON "${SOURCE}/corvantis.ico"
!define MUI_UNICON "${SOURCE}/corvantis.ico"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\corvantis.exe"
!define MUI_FINISHPAGE_RUN_TEXT "启动${PRODUCT}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section "程序文件（必需）" SectionProgram
  SectionIn RO
  SetShellVarContext current
  !include /CHARSET=UTF8 "${LISTS}/files.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\corvantis.exe" "" "$INSTDIR\corvantis.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Corvantis"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvantis.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; 打开方式 for .jpg: listed among the type's programs (OpenWithProgids), the type's default (the
  ; key's own value) left as it is.
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "JPEG 照片"
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "FriendlyTypeName" "JPEG 照片"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\corvantis.ico"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\corvantis.exe" "%1"'
  WriteRegNone HKCU "${CLASSES}\.jpg\OpenWithProgids" "${PROGID}"
  WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" ".jpg" ""
  WriteRegStr HKCU "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\corvantis.ico"
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\corvantis.exe" "%1"'
  System::Call '${ASSOCIATIONS_CHANGED}'
SectionEnd

Section "桌面快捷方式" SectionDesktop
  SetShellVarContext current
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\corvantis.exe" "" "$INSTDIR\corvantis.ico"
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  !include /CHARSET=UTF8 "${LISTS}/uninstall.nsh"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: a file the user put there stays, and so does its folder.
  RMDir "$INSTDIR"
  ; The folder for per-user programs, made by the installer when it was not there: gone if empty.
  RMDir "$LOCALAPPDATA\Programs"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; 打开方式: the program's type and application entry, and its name among .jpg's programs; the
  ; .jpg key itself only when that leaves it empty (when the installer made it).
  DeleteRegValue HKCU "${CLASSES}\.jpg\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.jpg\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.jpg"
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  DeleteRegKey HKCU "${APPLICATION_KEY}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\Applications"
  System::Call '${ASSOCIATIONS_CHANGED}'
  ; What Qt's file dialogs keep between runs (the folder visited last, the view), which Qt writes
  ; under its own name for every Qt program of the user; then its folders, where left empty.
  DeleteRegKey HKCU "Software\QtProject\OrganizationDefaults\FileDialog"
  DeleteRegKey /ifempty HKCU "Software\QtProject\OrganizationDefaults"
  DeleteRegKey /ifempty HKCU "Software\QtProject"
SectionEnd
