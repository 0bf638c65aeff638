#include "XScreenSaverList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <span>
#include <string_view>
#include <vector>

#include "interfaces/FileSystem.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The lines of the text; joined with "\n" they give the text back byte for byte.
Lines SplitLines(const std::string& text) {
  Lines lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string JoinLines(const Lines& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

bool IsBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A line ending in a backslash goes on in the next one.
bool IsContinued(std::string_view line) { return line.ends_with('\\'); }

bool IsComment(std::string_view line) {
  const std::string_view s = TrimLeft(line);
  return s.starts_with('#') || s.starts_with('!');
}

// Where the value begins when the line starts the resource `name` ("name:" or, as in the
// system-wide defaults, "*name:"); nothing otherwise.
std::optional<size_t> ValueStart(std::string_view line, std::string_view name) {
  const std::string_view s = TrimLeft(line);
  std::string_view rest = s.starts_with('*') ? s.substr(1) : s;
  if (!rest.starts_with(name)) return std::nullopt;
  rest = TrimLeft(rest.substr(name.size()));
  if (!rest.starts_with(':')) return std::nullopt;
  return line.size() - rest.size() + 1;
}

// The first line that starts the resource, skipping comments and continued values.
std::optional<size_t> FindResource(const Lines& lines, std::string_view name) {
  bool continued = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!continued && ValueStart(lines[i], name)) return i;
    const bool comment = !continued && IsComment(lines[i]);
    continued = !comment && IsContinued(lines[i]);
  }
  return std::nullopt;
}

// The `programs:` value: its first line (the key's) and its last (the first that does not
// go on).
struct ProgramsValue {
  size_t keyLine = 0;
  size_t valueStart = 0;  // in the key's line
  size_t lastLine = 0;

  // A line's part of the value, without the key and without the backslash that continues it.
  std::string_view Content(const Lines& lines, size_t i) const {
    std::string_view s = lines[i];
    if (i == keyLine) s.remove_prefix(valueStart);
    if (IsContinued(s)) s.remove_suffix(1);
    return s;
  }
};

std::optional<ProgramsValue> FindProgramsValue(const Lines& lines) {
  const std::optional<size_t> key = FindResource(lines, "programs");
  if (!key) return std::nullopt;
  ProgramsValue value{*key, *ValueStart(lines[*key], "programs"), *key};
  while (IsContinued(lines[value.lastLine]) && value.lastLine + 1 < lines.size()) ++value.lastLine;
  return value;
}

// One entry of the list: its text and the lines it lies on. It owns its lines when no
// other entry and no key shares them, so that taking them out takes out the entry alone.
struct Entry {
  std::string text;
  size_t firstLine = 0;
  size_t lastLine = 0;
  bool ownsLines = false;
};

// The entries that hold more than blanks, in order: the ones `selected:` counts. An entry
// that begins a line also owns the blank lines before it (XScreenSaver's settings program
// starts a long command with one).
std::vector<Entry> ParseEntries(const Lines& lines, const ProgramsValue& value) {
  std::vector<Entry> entries;
  std::optional<Entry> current;
  bool cleanStart = false;
  constexpr size_t kNoLine = std::string::npos;
  size_t nextStart = value.keyLine + 1;  // where an entry that begins a line begins, if one can
  for (size_t i = value.keyLine; i <= value.lastLine; ++i) {
    const std::string_view content = value.Content(lines, i);
    for (size_t pos = 0;;) {
      const size_t end = content.find("\\n", pos);
      const std::string_view piece = content.substr(pos, end == std::string_view::npos ? end : end - pos);
      if (!current && !IsBlank(piece)) {
        const size_t textStart = pos + (piece.size() - TrimLeft(piece).size());
        cleanStart = i != value.keyLine && nextStart != kNoLine && IsBlank(content.substr(0, textStart));
        current = Entry{"", cleanStart ? nextStart : i, i, false};
      }
      if (current) {
        current->text += piece;
        if (!IsBlank(piece)) current->lastLine = i;
      }
      if (end == std::string_view::npos) break;
      const bool lineEnds = IsBlank(content.substr(end + 2));
      if (current) {
        current->lastLine = i;
        current->ownsLines = cleanStart && lineEnds;
        entries.push_back(std::move(*current));
        current.reset();
      }
      nextStart = lineEnds ? i + 1 : kNoLine;
      pos = end + 2;
    }
  }
  if (current) {  // the last entry may go without "\n": the value's end ends it
    current->ownsLines = cleanStart && current->lastLine == value.lastLine;
    entries.push_back(std::move(*current));
  }
  return entries;
}

// The words of a shell command, their quotes and backslashes taken away.
std::vector<std::string> ShellWords(std::string_view s) {
  std::vector<std::string> words;
  for (size_t i = 0; i < s.size();) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    std::string word;
    for (; i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])); ++i) {
      if (s[i] == '\'') {
        const size_t close = s.find('\'', i + 1);
        word.append(s.substr(i + 1, close == std::string_view::npos ? close : close - i - 1));
        i = close == std::string_view::npos ? s.size() - 1 : close;
      } else if (s[i] == '"') {
        for (++i; i < s.size() && s[i] != '"'; ++i) {
          if (s[i] == '\\' && i + 1 < s.size() && std::string_view("\"\\$`").find(s[i + 1]) != std::string_view::npos) ++i;
          word += s[i];
        }
      } else if (s[i] == '\\' && i + 1 < s.size()) {
        word += s[++i];
      } else {
        word += s[i];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

// The command of an entry: what follows the optional "-" (disabled), visual ("GL:") and
// quoted name, as words.
std::vector<std::string> EntryWords(std::string_view entry) {
  std::string_view s = TrimLeft(entry);
  if (s.starts_with('-')) s = TrimLeft(s.substr(1));
  const size_t word = std::find_if_not(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; }) - s.begin();
  if (word > 0 && word < s.size() && s[word] == ':') s = TrimLeft(s.substr(word + 1));
  if (s.starts_with('"')) {
    const size_t close = s.find('"', 1);
    s = close == std::string_view::npos ? std::string_view() : TrimLeft(s.substr(close + 1));
  }
  return ShellWords(s);
}

// The same file named two ways: the same path, or the same name in the same folder once
// the folders' links and dots are resolved.
bool SameProgram(const std::string& program, const std::string& saverPath) {
  const fs::path a(program), b(saverPath);
  if (!a.is_absolute()) return false;
  if (a.lexically_normal() == b.lexically_normal()) return true;
  std::error_code ea, eb;
  const fs::path folderA = fs::weakly_canonical(a.parent_path(), ea);
  const fs::path folderB = fs::weakly_canonical(b.parent_path(), eb);
  return !ea && !eb && folderA == folderB && a.filename() == b.filename();
}

// The saver named by the command's --saver option ("--saver PATH" or "--saver=PATH").
std::optional<std::string> SaverOption(const std::vector<std::string>& words) {
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "--saver" && i + 1 < words.size()) return words[i + 1];
    if (words[i].starts_with("--saver=")) return words[i].substr(8);
  }
  return std::nullopt;
}

bool RunsSaver(const Entry& entry, const std::string& saverPath) {
  const std::vector<std::string> words = EntryWords(entry.text);
  if (words.empty()) return false;
  const std::optional<std::string> named = SaverOption(words);
  return SameProgram(named ? *named : words[0], saverPath);
}

// The entry's line in XScreenSaver's own form: the entry from the fifth tab stop, "\n"
// at the 76th column, and a backslash when the value goes on.
std::string EntryLine(const std::string& entry, bool continued) {
  std::string line = "\t\t\t\t" + entry;
  size_t column = 32 + entry.size();
  do {
    line += '\t';
    column = (column / 8 + 1) * 8;
  } while (column < 72);
  return line + "    \\n" + (continued ? "\\" : "");
}

// A one-line resource value without the blanks around it, and where it stands in its
// line: replacing it leaves the rest of the line as it was.
struct SimpleValue {
  size_t line = 0;
  size_t start = 0;
  size_t size = 0;

  std::string_view Text(const Lines& lines) const { return std::string_view(lines[line]).substr(start, size); }
  void Replace(Lines& lines, const std::string& text) const { lines[line].replace(start, size, text); }
};

std::optional<SimpleValue> FindSimpleValue(const Lines& lines, std::string_view name) {
  const std::optional<size_t> line = FindResource(lines, name);
  if (!line || IsContinued(lines[*line])) return std::nullopt;
  const std::string_view value = TrimLeft(std::string_view(lines[*line]).substr(*ValueStart(lines[*line], name)));
  return SimpleValue{*line, lines[*line].size() - value.size(), TrimRight(value).size()};
}

std::optional<long> ParseIndex(std::string_view text) {
  long index = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, index);
  if (error != std::errc() || stop != end) return std::nullopt;
  return index;
}

bool IsOneSaverMode(std::string_view mode) {  // XScreenSaver reads the mode in any case
  return mode.size() == 3 && std::equal(mode.begin(), mode.end(), "one", [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Keeps `selected:` on the program it named: down by the entries removed before it. When
// the selected entry itself goes, nothing is selected: -1, XScreenSaver's own word for
// that (the same index would quietly select the next saver, or one past the list's end).
// In "Only One Screen Saver" mode XScreenSaver would then run savers at random; a blank
// screen is the nearest to the saver that is gone, so the mode becomes "blank".
void FollowSelected(Lines& lines, const std::vector<size_t>& removedIndices) {
  const std::optional<SimpleValue> value = FindSimpleValue(lines, "selected");
  if (!value) return;
  const std::optional<long> selected = ParseIndex(value->Text(lines));
  if (!selected) return;
  const auto removed = [&](size_t i) { return static_cast<long>(i) == *selected; };
  if (std::ranges::any_of(removedIndices, removed)) {
    value->Replace(lines, "-1");
    const std::optional<SimpleValue> mode = FindSimpleValue(lines, "mode");
    if (mode && IsOneSaverMode(mode->Text(lines))) mode->Replace(lines, "blank");
    return;
  }
  const long before = std::ranges::count_if(removedIndices, [&](size_t i) { return static_cast<long>(i) < *selected; });
  if (before > 0) value->Replace(lines, std::to_string(*selected - before));
}

bool IsShellSafe(unsigned char c) { return std::isalnum(c) || std::string_view("_@%+=:,./-").find(c) != std::string_view::npos; }

// Double quotes, with a backslash before what is special inside them: the shell that runs
// the command and XScreenSaver's own reading of it (when it fills its settings dialog)
// take the word back alike. Single quotes would not do: XScreenSaver ends a word at a
// quote, so that 'It'\''s' would fall apart.
std::string ShellQuote(const std::string& word) {
  if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return IsShellSafe(static_cast<unsigned char>(c)); })) return word;
  std::string quoted = "\"";
  for (char c : word) {
    if (std::string_view("\"\\$`").find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string HomeFile(const char* name) {
  const char* home = std::getenv("HOME");
  return home && *home ? (fs::path(home) / name).string() : std::string();
}

std::string ReadText(const std::string& file) {
  const std::vector<uint8_t> bytes = ReadWholeFile(file, ShareMode::DenyWrite);
  return {bytes.begin(), bytes.end()};
}

void WriteText(const std::string& file, const std::string& text) {
  WriteFileReplacing(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Replaces the file's text (through a link, to keep the link), the old text backed up first.
void ReplaceKeepingBackup(const std::string& file, const std::string& oldText, const std::string& newText) {
  WriteText(XScreenSaverBackupFile(), oldText);
  std::error_code ec;
  const std::string target = fs::is_symlink(file, ec) ? fs::canonical(file).string() : file;
  WriteText(target, newText);
}

// The real user id in a process's status file ("Uid:\treal\teffective..."); empty when
// it cannot be read (the process has ended).
std::string ProcessUser(const fs::path& process) {
  std::ifstream status(process / "status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Uid:")) {
      std::istringstream fields(line.substr(4));
      std::string uid;
      fields >> uid;
      return uid;
    }
  }
  return {};
}

// The process's program: its executable's name, or, when that cannot be read (or has been
// replaced on disk), the name it was started under.
std::string ProcessProgram(const fs::path& process) {
  std::error_code ec;
  const std::string exe = fs::read_symlink(process / "exe", ec).filename().string();
  if (!ec && !exe.ends_with(" (deleted)")) return exe;
  std::ifstream cmdline(process / "cmdline", std::ios::binary);
  std::string argv0;
  std::getline(cmdline, argv0, '\0');
  return fs::path(argv0).filename().string();
}

}  // namespace

std::optional<std::string> RunningXScreenSaverSettings(const std::string& processFolder) {
  const std::string user = ProcessUser(fs::path(processFolder) / "self");
  if (user.empty()) return std::nullopt;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(processFolder, ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
    if (ProcessUser(entry.path()) != user) continue;
    const std::string program = ProcessProgram(entry.path());
    if (program == "xscreensaver-settings" || program == "xscreensaver-demo") return program;
  }
  return std::nullopt;
}

std::string XScreenSaverEntry(const std::string& saverPath, const std::string& program) {
  const std::string name = fs::path(saverPath).filename().string();
  return "\"" + name + "\"  " + ShellQuote(program) + " --saver " + ShellQuote(saverPath) + " /s";
}

std::optional<std::string> AddToProgramsList(const std::string& text, const std::string& saverPath, const std::string& program) {
  Lines lines = SplitLines(text);
  const std::optional<ProgramsValue> value = FindProgramsValue(lines);
  if (!value) return std::nullopt;
  const std::vector<Entry> entries = ParseEntries(lines, *value);
  if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return RunsSaver(e, saverPath); })) return text;

  // After the last line that holds an entry (or the key's line, for an empty list). The
  // entry before must end in "\n", and the value must go on to our line.
  size_t last = value->keyLine;
  for (size_t i = value->keyLine; i <= value->lastLine; ++i) {
    if (!IsBlank(value->Content(lines, i))) last = i;
  }
  const std::string_view content = TrimRight(value->Content(lines, last));
  const bool unterminated = !content.empty() && !content.ends_with("\\n");
  const bool continued = IsContinued(lines[last]);
  if (continued) {
    if (unterminated) lines[last].insert(lines[last].size() - 1, "\\n");
  } else {
    lines[last] += unterminated ? " \\n\\" : "\\";
  }
  lines.insert(lines.begin() + static_cast<long>(last) + 1, EntryLine(XScreenSaverEntry(saverPath, program), continued));
  return JoinLines(lines);
}

std::string RemoveFromProgramsList(const std::string& text, const std::string& saverPath) {
  Lines lines = SplitLines(text);
  const std::optional<ProgramsValue> value = FindProgramsValue(lines);
  if (!value) return text;
  const std::vector<Entry> entries = ParseEntries(lines, *value);
  std::vector<size_t> removed;
  for (size_t i = entries.size(); i-- > 0;) {  // from the last, so that earlier lines keep their places
    const Entry& e = entries[i];
    if (!e.ownsLines || !RunsSaver(e, saverPath)) continue;
    // The value's last line goes: the line before it must no longer go on.
    if (!IsContinued(lines[e.lastLine]) && IsContinued(lines[e.firstLine - 1])) {
      lines[e.firstLine - 1].pop_back();
    }
    lines.erase(lines.begin() + static_cast<long>(e.firstLine), lines.begin() + static_cast<long>(e.lastLine) + 1);
    removed.push_back(i);
  }
  if (removed.empty()) return text;
  FollowSelected(lines, removed);
  return JoinLines(lines);
}

std::string XScreenSaverFile() { return HomeFile(".xscreensaver"); }

std::string XScreenSaverBackupFile() { return HomeFile(".xscreensaver.slidesaver.bak"); }

ListChange AddToXScreenSaverList(const std::string& saverPath, const std::string& program) {
  const std::string file = XScreenSaverFile();
  std::error_code ec;
  if (file.empty() || !fs::exists(file, ec)) return ListChange::NoFile;
  const std::string text = ReadText(file);
  const std::optional<std::string> changed = AddToProgramsList(text, saverPath, program);
  if (!changed) return ListChange::NoProgramsList;
  if (*changed == text) return ListChange::AlreadyListed;
  ReplaceKeepingBackup(file, text, *changed);
  return ListChange::Added;
}

ListChange RemoveFromXScreenSaverList(const std::string& saverPath) {
  const std::string file = XScreenSaverFile();
  std::error_code ec;
  if (file.empty() || !fs::exists(file, ec)) return ListChange::NoFile;
  const std::string text = ReadText(file);
  if (!FindProgramsValue(SplitLines(text))) return ListChange::NoProgramsList;
  const std::string changed = RemoveFromProgramsList(text, saverPath);
  if (changed == text) return ListChange::NotListed;
  ReplaceKeepingBackup(file, text, changed);
  return ListChange::Removed;
}
