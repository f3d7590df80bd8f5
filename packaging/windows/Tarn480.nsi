; The Windows installer, built by `make windows` with makensis (scripts/make-installer.sh passes the
; defines). It installs, for every user of the machine:
;   the VST3 plug-in       Common Files\VST3\Tarn480.vst3 (the system VST3 folder)
;   the factory presets    ProgramData\VST3 Presets\ORBIS AUDIO\Tarn 480\*.vstpreset (hosts' preset menus)
;   the Standalone, the renderer, the licence, the manual and the uninstaller
;                          Program Files\Tarn 480\
;   Start-menu entries     Start Menu\Programs\Tarn 480\
; The uninstaller removes exactly these, and the folders they made when they are left empty.
;   defines: VERSION, STAGE (the staged files, as scripts/make-installer.sh lays them out), OUTFILE
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define PRODUCT "Tarn 480"
!define MAKER "ORBIS AUDIO"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarn480"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${STAGE}\program\Tarn480.ico"
!define MUI_UNICON "${STAGE}\program\Tarn480.ico"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\program\LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${MAKER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Tarn 480"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\program\*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  SetOutPath "$COMMONFILES64\VST3"
  File /r "${STAGE}\vst3\Tarn480.vst3"

  SetOutPath "$APPDATA\VST3 Presets\${MAKER}\${PRODUCT}"
  File "${STAGE}\presets\*.vstpreset"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\Tarn480.exe"
  ; The renderer is a command-line program: its entry opens a command prompt in which it has shown its help.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Renderer.lnk" "$SYSDIR\cmd.exe" '/k ""$INSTDIR\tarn480-render.exe" --help"' "$INSTDIR\tarn480-render.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Manual.lnk" "$INSTDIR\Manual\manual.html"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tarn480.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !include "${STAGE}\uninstall-list.nsh"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The system VST3 folder too, when no other plug-in is left in it.
  RMDir "$COMMONFILES64\VST3"

  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Renderer.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Manual.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  ; Only the preset folders' own files: presets a user saved there stay.
  RMDir "$APPDATA\VST3 Presets\${MAKER}\${PRODUCT}"
  RMDir "$APPDATA\VST3 Presets\${MAKER}"
  RMDir "$APPDATA\VST3 Presets"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
