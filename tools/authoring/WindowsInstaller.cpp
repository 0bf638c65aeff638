/*
 * Judges whether a name can belong to a saver in the Windows system folder, and turns one saver's
 * data into the text of its NSIS script. NsisScript escapes the name and the registry key, builds
 * the parts that vary from saver to saver (the tests for its own files, the optional registry
 * values, the file steps) and has Filled put them into kScript. It does not check the name: the
 * caller must have asked WindowsSaverNameProblem first. The name rules and the script's .onInit
 * serve one end: the uninstaller deletes by the pattern NAME.*, so no foreign file may match it.
 */
#include "WindowsInstaller.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "BaInstall.h"
#include "SaverInstall.h"
#include "SaverRemoval.h"
#include "data/SaverSettings.h"
#include "rtl/SysUtils.h"

// The names in a standard system folder, one a line (StandardSystemFiles.cpp, made from
// windows-system-files.txt).
extern const char kStandardSystemFiles[];

namespace {

// The devices that Windows opens for these names, whatever extension follows.
constexpr std::array kDeviceNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "COM1", "COM2", "COM3",
                                     "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                     "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// Compares the whole name, in upper case: "con" is a device, "Console" is not.
// WindowsSaverNameProblem calls it after refusing letters outside ASCII, so the change of case
// meets ASCII letters alone.
bool IsDeviceName(const std::string& name) {
  const std::string upper = UpperCase(name);
  for (const char* device : kDeviceNames) {
    if (upper == device) return true;
  }
  return false;
}

// The text inside an NSIS string's quotes.
std::string NsisEscaped(std::string_view utf8) {
  // Backslashes and bytes from 0x80 up go out unchanged, so a registry key keeps its separators
  // and a UTF-8 letter of several bytes stays whole. The result fits between double quotes; the
  // other NSIS quotes, ' and `, are not escaped.
  std::string out;
  for (const char c : utf8) {
    switch (c) {
      case '$': out += "$$"; break;
      case '"': out += "$\\\""; break;
      case '\n': out += "$\\n"; break;
      case '\r': out += "$\\r"; break;
      case '\t': out += "$\\t"; break;
      default:
        // The cast matters where char is signed: byte 0xC3 is negative there, would count as below
        // 0x20 and tear a UTF-8 letter apart. Byte 0x01 becomes ${U+1}; the longest result, such
        // as ${U+7F}, has seven characters and fits the buffer.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char code[16];
          std::snprintf(code, sizeof code, "${U+%X}", static_cast<unsigned>(c));
          out += code;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Ampersands doubled, for the window captions that would underline the next letter.
std::string DoubledAmpersands(std::string_view text) {
  // "Ocean & Sky" gives "Ocean && Sky". The script uses this form just for the second text of
  // Name; the registry and the pages get the single ampersand.
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

// The template with each {{KEY}} replaced, in one pass: replacements are not read again.
std::string Filled(std::string_view text, const std::map<std::string, std::string>& values) {
  // Copies the text between placeholders and looks each key up in values. Since at moves past the
  // placeholder in the template and never into the replacement, a display name that holds
  // "{{KEY}}" itself comes out as it was typed.
  std::string out;
  size_t at = 0;
  while (true) {
    const size_t open = text.find("{{", at);
    if (open == std::string_view::npos) break;
    const size_t close = text.find("}}", open);
    out.append(text.substr(at, open - at));
    // at() throws std::out_of_range for a key that the map lacks, so a placeholder added to
    // kScript without its value in NsisScript stops the work instead of leaving a gap in the
    // script.
    out += values.at(std::string(text.substr(open + 2, close - open - 2)));
    at = close + 2;
  }
  out.append(text.substr(at));
  return out;
}

// The installer. The files go into the folder where Windows finds savers, the 32-bit
// system folder, which is SysWOW64 on 64-bit Windows: the saver and its uninstaller are
// 32-bit programs, which see that folder under the name System32 and would find nothing
// of theirs in the real System32. The entry and the current saver name the folder by its
// own name, as the 64-bit parts of Windows that start the programs see it. The uninstall
// entry lies in the registry view of 32-bit programs, where the 32-bit uninstaller
// deletes it, and which the list of installed programs shows too.
constexpr char kScript[] = R"nsis(; The installer of the screen saver {{NAME}}, made by saverpack installer for makensis.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
AllowSkipFiles off
XPStyle on
Name "{{DISPLAY}}" "{{DISPLAY_AMP}}"
BrandingText "{{DISPLAY}}"
OutFile "{{OUTPUT}}"
ShowInstDetails show

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

; A first page that names the saver and its author, with Install (the page before the
; files' page gets that button) and Cancel; the files; a last page that says what a
; reinstall keeps. A silent install (/S) shows none of them.
!define MUI_ICON "{{ICON}}"
!define MUI_UNICON "{{ICON}}"  ; no uninstaller: else its default icon would join the group
!define MUI_WELCOMEFINISHPAGE_BITMAP "{{SIDE}}"
!define MUI_WELCOMEPAGE_TITLE "$(WelcomeTitle)"
!define MUI_WELCOMEPAGE_TITLE_3LINES  ; room for a long name
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"
LangString WelcomeTitle ${LANG_ENGLISH} "Install the screen saver {{DISPLAY}}"
LangString WelcomeText ${LANG_ENGLISH} {{WELCOME_TEXT}}
LangString FinishText ${LANG_ENGLISH} "{{DISPLAY}} is installed: choose it in the screen saver settings.$\r$\n$\r$\nInstalling it again keeps the settings you chose for it."

Var Folder     ; the 32-bit system folder, by its own name
Var Uninstall  ; the command of the uninstall entry
Var Choices    ; the user's choices in the installed settings file, two hex digits a byte

Function .onInit
  System::Call 'kernel32::GetSystemWow64DirectoryW(w .r0, i ${NSIS_MAX_STRLEN}) i .r1'
  ${If} $1 = 0
    StrCpy $Folder $SYSDIR
  ${Else}
    StrCpy $Folder $0
  ${EndIf}
  StrCpy $Uninstall "$\"$Folder\{{REMOVE}}$\" $\"{{NAME}}$\""
  ; The uninstaller deletes every {{NAME}}.* in the system folder (the files it finds by
  ; their short names too): each must be one that an earlier install of this saver left.
  ReadRegStr $R2 HKLM "{{KEY}}" "UninstallString"
  FindFirst $R0 $R1 "$Folder\{{NAME}}.*"
  ${DoWhile} $R1 != ""
    Call RefuseForeignFile
    FindNext $R0 $R1
  ${Loop}
  FindClose $R0
FunctionEnd

; Ends the installer unless the file $R1 is one of the saver's and the uninstall entry
; ($R2, its command) says that this saver is installed.
Function RefuseForeignFile
  ${If} $R2 == $Uninstall
{{OWN_FILE_TESTS}}
      Return
    ${EndIf}
  ${EndIf}
  FindClose $R0
  MessageBox MB_OK|MB_ICONSTOP "Cannot install $\"{{NAME}}$\": the system folder $Folder holds $R1, which removing this screen saver would delete too." /SD IDOK
  SetErrorLevel 2
  Quit
FunctionEnd

; Makes it the user's screen saver, as the display settings store it (by its short path),
; with /CURRENT on the command line or when the user says yes: a silent install asks not.
Function OfferToMakeCurrent
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/CURRENT" $1
  ${If} ${Errors}
    MessageBox MB_YESNO|MB_ICONQUESTION "Make $\"{{DISPLAY}}$\" your screen saver now?" /SD IDNO IDYES current
    Return
  ${EndIf}
current:
  GetFullPathName /SHORT $0 "$Folder\{{NAME}}.scr"
  ${If} $0 == ""
    StrCpy $0 "$Folder\{{NAME}}.scr"
  ${EndIf}
  WriteRegStr HKCU "Control Panel\Desktop" "SCRNSAVE.EXE" $0
  ; Screen saving on (SPI_SETSCREENSAVEACTIVE), kept in the profile and announced.
  System::Call 'user32::SystemParametersInfoW(i 17, i 1, p 0, i 3)'
  DetailPrint "The screen saver is now $0."
FunctionEnd

; What the user chose in the settings dialog of an installed saver whose settings file is
; a whole record, before the new file replaces it: the run from FitToScreen to the last
; transition, then SoundOn when that saver has a sound (HasSound goes with the new sound).
Function ReadChoices
  StrCpy $Choices ""
  ClearErrors
  FileOpen $0 "$Folder\{{NAME}}.epc" r
  ${If} ${Errors}
    Return
  ${EndIf}
  FileSeek $0 0 END $1
  ${If} $1 = {{RECORD_SIZE}}
    FileSeek $0 {{CHOICES_OFFSET}} SET
    ${For} $2 1 {{CHOICES_SIZE}}
      FileReadByte $0 $1
      IntFmt $1 "%02X" $1
      StrCpy $Choices "$Choices$1"
    ${Next}
    FileSeek $0 {{HAS_SOUND_OFFSET}} SET
    FileReadByte $0 $1
    ${If} $1 <> 0
      FileSeek $0 {{SOUND_ON_OFFSET}} SET
      FileReadByte $0 $1
      IntFmt $1 "%02X" $1
      StrCpy $Choices "$Choices$1"
    ${EndIf}
  ${EndIf}
  FileClose $0
FunctionEnd

; Puts the choices that ReadChoices found into the new settings file, when it is a whole
; record too.
Function WriteChoices
  ${If} $Choices == ""
    Return
  ${EndIf}
  ClearErrors
  FileOpen $0 "$Folder\{{NAME}}.epc" a
  ${If} ${Errors}
    Return
  ${EndIf}
  FileSeek $0 0 END $1
  ${If} $1 = {{RECORD_SIZE}}
    FileSeek $0 {{CHOICES_OFFSET}} SET
    ${For} $2 0 {{CHOICES_LAST}}
      IntOp $3 $2 * 2
      StrCpy $1 $Choices 2 $3
      IntOp $1 0x$1 + 0
      FileWriteByte $0 $1
    ${Next}
    StrCpy $1 $Choices 2 {{SOUND_ON_DIGITS}}
    ${If} $1 != ""
      FileSeek $0 {{SOUND_ON_OFFSET}} SET
      IntOp $1 0x$1 + 0
      FileWriteByte $0 $1
    ${EndIf}
    DetailPrint "Kept the settings chosen for the earlier install."
  ${EndIf}
  FileClose $0
FunctionEnd

Section
  SetOutPath $Folder
  ; The uninstaller first, then the entry that starts it, then the saver: wherever the
  ; install stops, the entry removes what came.
  File "{{REMOVE}}"
  DeleteRegKey HKLM "{{KEY}}"
  ClearErrors
  WriteRegStr HKLM "{{KEY}}" "DisplayName" "{{DISPLAY}}"
  WriteRegStr HKLM "{{KEY}}" "UninstallString" $Uninstall
  WriteRegStr HKLM "{{KEY}}" "DisplayIcon" "$Folder\{{NAME}}.scr"
  WriteRegStr HKLM "{{KEY}}" "DisplayVersion" "{{VERSION}}"
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "{{KEY}}" "EstimatedSize" $0
{{OPTIONAL_VALUES}}  WriteRegDWORD HKLM "{{KEY}}" "NoModify" 1
  WriteRegDWORD HKLM "{{KEY}}" "NoRepair" 1
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Cannot write the uninstall entry HKLM\{{KEY}}." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
{{SAVER_FILES}}  Call OfferToMakeCurrent
SectionEnd
)nsis";

// The first page's text: the saver, who made it, and what the buttons do.
std::string WelcomeText(const WindowsSaver& saver) {
  // Builds plain text with real line breaks and quotes. NsisScript passes the whole to NsisString,
  // so nothing may be escaped here: a "$" doubled twice would show as two on the page.
  std::string text = "This installs the screen saver \"" + saver.displayName + "\"";
  if (!saver.publisher.empty()) text += " by " + saver.publisher;
  text += " on this computer.\r\n\r\n";
  for (const std::string* line : {&saver.copyright, &saver.url}) {
    if (!line->empty()) text += *line + "\r\n";
  }
  if (!saver.copyright.empty() || !saver.url.empty()) text += "\r\n";
  return text + "Click Install to install it, or Cancel to leave this computer as it is.";
}

}  // namespace

// The first rule that fails gives the reason, so the order decides which one the user reads. The
// search through the list of system files comes last, for names that passed the rest.
std::optional<std::string> WindowsSaverNameProblem(const std::string& name) {
  if (std::optional<std::string> problem = SaverNameProblem(name)) return problem;
  if (name.find_first_of("<>|") != std::string::npos) return "it holds <, > or |, which Windows takes in no file name";
  // The loop variable must be unsigned: as a signed char, a byte such as 0xC3 would be negative
  // and never reach 0x80.
  for (const unsigned char c : name) {
    if (c >= 0x80) {
      return "it holds a letter outside ASCII, which the system's ANSI code page, through which the programs find "
             "their files, may not have";
    }
  }
  // For example, LONGNA~1 can be the short name of a file whose long name begins with "longna";
  // the pattern LONGNA~1.* would then take that file too.
  if (name.find('~') != std::string::npos) {
    return "it holds a tilde: removing it would also delete the files whose short (8.3) names it matches";
  }
  if (IsDeviceName(name)) return "Windows opens a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9) for it";
  if (std::optional<std::string> file = StandardSystemFile(name)) {
    return "the Windows system folder holds " + *file + ", which removing the saver would delete too";
  }
  return std::nullopt;
}

std::optional<std::string> StandardSystemFile(std::string_view name) {
  // The view takes its length from the closing NUL of the array. The loop cuts the text at '\n'
  // alone, so a carriage return in the list would stay part of a file's name.
  const std::string_view files = kStandardSystemFiles;
  size_t at = 0;
  while (at < files.size()) {
    size_t end = files.find('\n', at);
    // The last line may lack its line break: it then ends with the text, and at = end + 1 passes
    // the size and ends the loop.
    if (end == std::string_view::npos) end = files.size();
    const std::string_view file = files.substr(at, end - at);
    // Empty lines are no files and are passed over. The first match is enough, as one file in the
    // way already rules the name out.
    if (!file.empty() && MatchesSaverName(file, name)) return std::string(file);
    at = end + 1;
  }
  return std::nullopt;
}

std::string NsisString(std::string_view utf8) {
  // Round brackets give one quote character; with braces the string would hold two characters, the
  // byte 1 and the quote. The text 5 $ "now" comes out as "5 $$ $\"now$\"".
  std::string quoted(1, '"');
  quoted += NsisEscaped(utf8);
  quoted += '"';
  return quoted;
}

std::string NsisScript(const WindowsSaver& saver) {
  // Filled does not read its replacements again, so the parts built below must hold the escaped
  // name and key themselves: a {{NAME}} inside them would reach makensis as it stands.
  const std::string name = NsisEscaped(saver.name);
  const std::string key = NsisEscaped(std::string(kUninstallKey) + saver.name);

  // Gives RefuseForeignFile one condition over several lines: ${If} for .scr, then ${OrIf} for
  // each further extension; the template closes it with ${EndIf}. The list must cover every
  // extension that the script installs under the saver's name, or .onInit would take the file of
  // an earlier install for a foreign one and refuse to install again.
  std::string ownFileTests;
  const char* test = "    ${If}";
  for (const std::string ext : {".scr", ".epc", ".epi", ".mp3", ".wav", ".mid", ".rmi"}) {
    ownFileTests += std::string(test) + " $R1 == \"" + name + ext + "\"\n";
    test = "    ${OrIf}";
  }
  // The template's line has its own line break after {{OWN_FILE_TESTS}}, so the last one here
  // goes.
  ownFileTests.pop_back();

  // Each value brings its line break along, because {{OPTIONAL_VALUES}} stands directly before the
  // next command on the same line. With neither publisher nor URL the text is empty and leaves
  // that command as it is.
  std::string optionalValues;
  if (!saver.publisher.empty()) {
    optionalValues += "  WriteRegStr HKLM \"" + key + "\" \"Publisher\" " + NsisString(saver.publisher) + "\n";
  }
  if (!saver.url.empty()) {
    optionalValues += "  WriteRegStr HKLM \"" + key + "\" \"URLInfoAbout\" " + NsisString(saver.url) + "\n";
  }

  // The order keeps the user's choices: ReadChoices must see the old .epc before File overwrites
  // it, and WriteChoices needs the new one in place. The names after /oname are those in the
  // system folder, the last argument is the file beside the script.
  std::string files = "  File \"/oname=" + name + ".scr\" \"" + kInstallerSaverProgram + "\"\n" +
                      "  Call ReadChoices\n" +
                      "  File \"/oname=" + name + ".epc\" \"" + kInstallerSettings + "\"\n" +
                      "  Call WriteChoices\n" +
                      "  File \"/oname=" + name + ".epi\" \"" + kInstallerPack + "\"\n";
  // A saver has one sound at most, so the files of the other extensions are deleted: going from
  // .mp3 to .wav would otherwise leave the old .mp3 beside the new sound. Without a sound, each
  // branch is a Delete.
  for (const std::string& ext : kSoundExtensions) {
    if (saver.soundExtension && LowerCase(*saver.soundExtension) == ext) {
      files += "  File \"/oname=" + name + ext + "\" \"" + kInstallerSoundBase + ext + "\"\n";
    } else {
      files += "  Delete \"$Folder\\" + name + ext + "\"  ; an earlier install's sound\n";
    }
  }

  // Sizes and offsets come from TSaverSettings as compiled here, so the script follows a change of
  // the record. ReadChoices stores two hex digits a byte: were the choices 10 bytes, they would
  // fill digits 0 to 19, CHOICES_LAST would be 9 and SoundOn would start at digit 20. When the old
  // saver had no sound, WriteChoices finds nothing at that place and leaves the new SoundOn alone.
  return Filled(kScript, {{"NAME", name},
                          {"WELCOME_TEXT", NsisString(WelcomeText(saver))},
                          {"VERSION", SAVER_VERSION},
                          {"RECORD_SIZE", std::to_string(sizeof(TSaverSettings))},
                          {"CHOICES_OFFSET", std::to_string(kUserChoicesOffset)},
                          {"CHOICES_SIZE", std::to_string(kUserChoicesSize)},
                          {"CHOICES_LAST", std::to_string(kUserChoicesSize - 1)},
                          {"SOUND_ON_DIGITS", std::to_string(2 * kUserChoicesSize)},
                          {"HAS_SOUND_OFFSET", std::to_string(offsetof(TSaverSettings, HasSound))},
                          {"SOUND_ON_OFFSET", std::to_string(offsetof(TSaverSettings, SoundOn))},
                          {"DISPLAY", NsisEscaped(saver.displayName)},
                          {"DISPLAY_AMP", NsisEscaped(DoubledAmpersands(saver.displayName))},
                          {"OUTPUT", kInstallerOutput},
                          {"ICON", kInstallerIcon},
                          {"SIDE", kInstallerSide},
                          {"REMOVE", kInstallerRemoveProgram},
                          {"KEY", key},
                          {"OWN_FILE_TESTS", ownFileTests},
                          {"OPTIONAL_VALUES", optionalValues},
                          {"SAVER_FILES", files}});
}
