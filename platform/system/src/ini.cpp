/*
 * Reads and writes INI files through functions shaped like the Windows private profile calls. A
 * call loads the whole file afresh into an IniText, a list of lines that keep their own text and
 * line ends, then finds a section header and searches the lines below it. Reads copy the result
 * into the caller's buffer or turn it into a number. A write edits the list, joins it back into
 * text and swaps the file through a temporary, so comments and lines it does not touch survive.
 * Nothing is cached, so two calls share only the file itself.
 */
#include "platform/system/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/system/last_error.h"
#include "platform/system/paths.h"
#include "platform/system/save_temporary.h"

namespace platform::system {
namespace {

// Only narrows the view, so the result still points into the caller's text. Just space and tab
// count as blanks: a stray CR inside a line stays part of it.
std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds only ASCII letters, so the result does not depend on the locale: "Key" matches "KEY",
// while any other byte has to be equal.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Takes off one matching pair of quotes and keeps blanks inside it. A single quote character alone
// stays, because the size test stops it from serving as both ends.
std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

enum class LineKind { Blank, Comment, Section, Entry };

// The two views go stale when text changes and also when a Line moves, since a short string keeps
// its characters inside the object. Classify has to run again before they are read after either.
struct Line {
  Line(std::string lineText, std::string lineEnding)
      : text(std::move(lineText)), ending(std::move(lineEnding)) {}

  std::string text;    // without its line end
  std::string ending;  // "\r\n", "\n"; for the last line also "\r" or "" (none)
  LineKind kind = LineKind::Blank;
  std::string_view name;   // section name, or entry key (views into text)
  std::string_view value;  // entry value
  bool hasValue = false;

  // Derives all the other fields from text, so it can be run again at will. For example, "a = b =
  // c" becomes an entry named "a" with the value "b = c", and " [Main] x" a section named "Main".
  void Classify() {
    const std::string_view trimmed = TrimBlanks(text);
    name = value = {};
    hasValue = false;
    if (trimmed.empty()) {
      kind = LineKind::Blank;
    } else if (trimmed.front() == ';') {
      kind = LineKind::Comment;
    } else if (trimmed.front() == '[') {
      kind = LineKind::Section;
      std::string_view inner = trimmed.substr(1);
      const std::size_t close = inner.find(']');
      // A header without its closing bracket still opens a section, named by the rest of the line.
      name = TrimBlanks(close == std::string_view::npos ? inner : inner.substr(0, close));
    } else {
      kind = LineKind::Entry;
      const std::size_t eq = trimmed.find('=');
      if (eq == std::string_view::npos) {
        // Both "key" and "key=" have an empty value; hasValue alone tells them apart.
        name = trimmed;
      } else {
        name = TrimBlanks(trimmed.substr(0, eq));
        value = TrimBlanks(trimmed.substr(eq + 1));
        hasValue = true;
      }
    }
  }
};

struct IniText {
  bool exists = false;
  std::vector<Line> lines;
  // The default also serves new files and files without any LF. The view may only be given string
  // literals, as it owns no characters.
  std::string_view newline = "\r\n";  // the file's line end, for lines we add
};

// The views of a classified line point into its own text: they are read only before lines are
// inserted or erased.
void AddLine(IniText& ini, std::string text, std::string ending) {
  ini.lines.emplace_back(std::move(text), std::move(ending));
}

// Gives a last line the file's line end before a line is added after it; a bare CR is
// completed so that it does not join the new line's end.
void EndLine(const IniText& ini, Line& line) {
  if (line.ending.empty() || line.ending == "\r") line.ending = ini.newline;
}

// Runs after the last line is added, because growth of the vector moves the lines and would leave
// earlier views dangling.
void ClassifyAll(IniText& ini) {
  for (auto& line : ini.lines) line.Classify();
}

// A missing file is a success with empty content, which lets a write start a new one. False means
// that the file could not be opened or read for some other reason, and content may then hold only
// a part.
bool ReadFile(const std::string& path, std::string& content, bool& exists) {
  content.clear();
  exists = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  exists = true;
  char chunk[8192];
  while (true) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      // A signal broke the call off before it read anything, so the read is simply repeated.
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    content.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

// Cuts the content at each LF without losing a byte: "a=1\r\nb=2" gives "a=1" ending in CR LF and
// "b=2" with no ending.
bool Load(const std::string& path, IniText& ini) {
  std::string content;
  if (!ReadFile(path, content, ini.exists)) return false;
  bool sawLf = false, sawCrLf = false;
  std::size_t pos = 0;
  while (pos < content.size()) {
    const std::size_t lf = content.find('\n', pos);
    if (lf == std::string::npos) {
      // A CR closing the text is the last line's end (a CR LF cut short), not part of it.
      const bool cr = content.back() == '\r';
      AddLine(ini, content.substr(pos, content.size() - pos - (cr ? 1 : 0)), cr ? "\r" : "");
      break;
    }
    // The first test keeps lf - 1 inside the current line; for an LF at the very start of the
    // content it would wrap below zero.
    const bool crlf = lf > pos && content[lf - 1] == '\r';
    (crlf ? sawCrLf : sawLf) = true;
    const std::size_t end = crlf ? lf - 1 : lf;
    AddLine(ini, content.substr(pos, end - pos), crlf ? "\r\n" : "\n");
    pos = lf + 1;
  }
  // Lines we add end in a bare LF only if no CR LF was seen; a file that mixes both gets CR LF.
  if (sawLf && !sawCrLf) ini.newline = "\n";
  ClassifyAll(ini);
  return true;
}

// Index of the first header of `section`, or nullopt.
std::optional<std::size_t> FindSection(const IniText& ini, std::string_view section) {
  // The first match wins, so keys under a later header of the same name are not found.
  for (std::size_t i = 0; i < ini.lines.size(); ++i)
    if (ini.lines[i].kind == LineKind::Section && SameName(ini.lines[i].name, section)) return i;
  return std::nullopt;
}

// One past the last line of the section whose header is at `header`.
std::size_t SectionEnd(const IniText& ini, std::size_t header) {
  // For a header directly followed by another one this gives header + 1, an empty range for the
  // callers' loops.
  std::size_t i = header + 1;
  while (i < ini.lines.size() && ini.lines[i].kind != LineKind::Section) ++i;
  return i;
}

// Looks no further than the next header, and of duplicate keys returns the first.
std::optional<std::size_t> FindKey(const IniText& ini, std::size_t header, std::string_view key) {
  const std::size_t end = SectionEnd(ini, header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (ini.lines[i].kind == LineKind::Entry && SameName(ini.lines[i].name, key)) return i;
  return std::nullopt;
}

// Returns the length without the closing zero. "hello" in a buffer of 4 becomes "hel" with the
// result 3, the same result a value of exactly three characters gives.
DWORD CopyText(std::string_view text, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  if (n > 0) std::memcpy(buffer, text.data(), n);  // an empty view may have no data at all
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// Copies names each followed by a zero, then a final zero, cutting as the Windows calls do.
DWORD CopyList(const std::vector<std::string>& items, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // An empty list is still ended by two zeros for callers that look for them.
  if (items.empty()) {
    buffer[0] = '\0';
    if (size > 1) buffer[1] = '\0';
    return 0;
  }
  std::string list;
  for (const auto& item : items) {
    list += item;
    list += '\0';
  }
  list += '\0';
  // The result leaves out the final zero but counts the one after each name: "ab" and "c" take 6
  // bytes and return 5.
  if (list.size() <= size) {
    std::memcpy(buffer, list.data(), list.size());
    return static_cast<DWORD>(list.size() - 1);
  }
  // One byte has no room for two zeros, and size - 2 below would wrap around.
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  // The cut may fall inside a name. With "ab" and "c" in a buffer of 4, "ab" is copied, two zeros
  // follow and the result is 2.
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// "app.ini" is bare, while "./app.ini" and "C:app.ini" are not.
bool IsBareName(std::string_view name) {
  return name.find_first_of("/\\") == std::string_view::npos && !(name.size() >= 2 && name[1] == ':');
}

// One write may take fewer bytes than asked for, so this goes on from where the last one stopped.
bool WriteAll(int fd, const std::string& data) {
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Replaces the file with `content` through a temporary file in the same folder.
bool Replace(const std::string& path, const std::string& content) {
  std::string target = path;
  struct stat info {};
  bool existed = false;
  if (::lstat(path.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      // Write through a link to its file, keeping the link.
      std::error_code error;
      // Resolving needs the file to exist, so a link that leads nowhere makes the write fail and
      // is left as it was.
      const auto resolved = std::filesystem::canonical(path, error);
      if (error) return false;
      target = resolved.string();
      // Until here info describes the link itself; the mode copied to the new file has to be that
      // of the file behind it.
      if (::stat(target.c_str(), &info) != 0) return false;
    }
    existed = true;
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  // For "/data/app.ini" the prefix is "/data/.app.ini.". Without a slash, npos + 1 wraps to 0 and
  // the whole target is taken as the name.
  const std::string prefix = folder + "/." + target.substr(slash + 1) + ".";
  std::string temp;
  // The order of the steps that follow matters: the content is flushed to disk before the
  // temporary takes the target's name, so a crash does not leave a half-written file under that
  // name.
  const int fd = CreateSaveTemporary(prefix, temp);
  if (fd < 0) return false;
  // Set with fchmod, which the umask does not narrow, so an existing file keeps its exact
  // permission bits.
  const mode_t mode = existed ? (info.st_mode & 07777) : 0644;
  // Renamed while still open, so that the temporary stays locked until it is the file.
  const bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0 &&
                  CommitSaveTemporary(temp, target);
  if (!ok) DiscardSaveTemporary(temp);
  ::close(fd);
  if (!ok) return false;
  // Flushing the folder makes the rename itself last through a crash. The new content is already
  // in place, so a failure here does not fail the write.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  RemoveStaleSaveTemporaries(prefix);
  return true;
}

// Uses only text and ending, so an edit has to change those; stale name and value views do no harm
// here.
std::string Render(const IniText& ini) {
  std::string content;
  for (const auto& line : ini.lines) {
    content += line.text;
    content += line.ending;
  }
  return content;
}

// Reads a key's raw value (trimmed, quotes kept); nullopt when file, section or key is absent.
std::optional<std::string> RawValue(std::string_view section, std::string_view key,
                                    std::string_view fileName) {
  IniText ini;
  if (!Load(IniFilePath(fileName), ini)) return std::nullopt;
  const auto header = FindSection(ini, section);
  if (!header) return std::nullopt;
  const auto line = FindKey(ini, *header, key);
  if (!line) return std::nullopt;
  // Copied because the view points into ini, which ends with this function. A key without "="
  // gives an empty string, not nullopt.
  return std::string(ini.lines[*line].value);
}

}  // namespace

// A bare name goes to the Windows folder, any other through MapPath. An exact spelling wins over
// one that differs in case, and when neither exists the exact path is returned, so a write can
// create it.
std::string IniFilePath(std::string_view fileName) {
  if (!IsBareName(fileName)) return MapPath(fileName);
  // The Windows folder is ours alone: names in it compare without case, as on Windows.
  const std::string folder = WindowsFolder();
  std::string exact = folder + "/";
  exact += fileName;
  std::error_code error;
  if (std::filesystem::exists(exact, error)) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (SameName(entry.path().filename().string(), fileName)) return entry.path().string();
  return exact;
}

// A null section asks for the list of section names and a null key for the keys of one section. A
// file that cannot be loaded is treated like one without sections, so the default or an empty list
// comes back.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, std::string_view fileName) {
  IniText ini;
  const bool loaded = Load(IniFilePath(fileName), ini);
  if (!section) {
    std::vector<std::string> names;
    if (loaded)
      for (const auto& line : ini.lines)
        if (line.kind == LineKind::Section) names.emplace_back(line.name);
    return CopyList(names, buffer, size);
  }
  const auto header = loaded ? FindSection(ini, section) : std::nullopt;
  if (!key) {
    std::vector<std::string> names;
    if (header) {
      const std::size_t end = SectionEnd(ini, *header);
      for (std::size_t i = *header + 1; i < end; ++i)
        if (ini.lines[i].kind == LineKind::Entry) names.emplace_back(ini.lines[i].name);
    }
    return CopyList(names, buffer, size);
  }
  if (header) {
    if (const auto line = FindKey(ini, *header, key))
      return CopyText(Unquoted(ini.lines[*line].value), buffer, size);
  }
  // The default loses its trailing spaces but keeps tabs, leading blanks and quotes, unlike a
  // value from the file.
  std::string_view fallback = defaultValue ? defaultValue : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return CopyText(fallback, buffer, size);
}

// An absent or empty value gives the default, but text without leading digits gives 0: "12abc" is
// 12 and "abc" is 0. A negative number comes back as its unsigned bit pattern, so "-1" is
// 4294967295.
UINT GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                          std::string_view fileName) {
  const auto raw = RawValue(section, key, fileName);
  if (!raw) return static_cast<UINT>(defaultValue);
  std::string_view text = Unquoted(*raw);
  if (text.empty()) return static_cast<UINT>(defaultValue);
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Held at 2147483648, one above INT_MAX, so that long digit runs cannot overflow and
    // -2147483648 can still be reached; the clamp below brings a positive one down to 2147483647.
    number = std::min<std::int64_t>(number * 10 + (c - '0'), std::int64_t{INT_MAX} + 1);
  }
  if (negative) number = -number;
  number = std::clamp<std::int64_t>(number, INT_MIN, INT_MAX);
  return static_cast<UINT>(static_cast<std::int32_t>(number));
}

// Rebuilds each entry from its trimmed parts, so ' Name = "x" ' comes back as 'Name="x"' with its
// quotes. Comments and blank lines are left out.
DWORD GetPrivateProfileSection(std::string_view section, char* buffer, DWORD size,
                               std::string_view fileName) {
  IniText ini;
  std::vector<std::string> entries;
  if (Load(IniFilePath(fileName), ini)) {
    if (const auto header = FindSection(ini, section)) {
      const std::size_t end = SectionEnd(ini, *header);
      for (std::size_t i = *header + 1; i < end; ++i) {
        const Line& line = ini.lines[i];
        if (line.kind != LineKind::Entry) continue;
        std::string entry(line.name);
        if (line.hasValue) {
          entry += '=';
          entry += line.value;
        }
        entries.push_back(std::move(entry));
      }
    }
  }
  return CopyList(entries, buffer, size);
}

// A null value deletes the key and a null key the whole section. Deleting what is not there
// succeeds without touching the file.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               std::string_view fileName) {
  // A line break would end the line early and start new keys or sections of the caller's text.
  for (const char* text : {section, key, value}) {
    if (text && std::strpbrk(text, "\r\n")) {
      SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      return false;
    }
  }
  // Without a section there is nothing to write; this succeeds only when key and value are null
  // too.
  if (!section) return !key && !value;
  const std::string path = IniFilePath(fileName);
  IniText ini;
  // Going on after a failed read would replace the file's content with little more than this one
  // key.
  if (!Load(path, ini)) return false;
  const auto header = FindSection(ini, section);
  if (!key || !value) {
    if (!header) return true;
    if (!key) {
      // The range runs up to the next header, so comments and blank lines in between go as well.
      const std::size_t end = SectionEnd(ini, *header);
      ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*header),
                      ini.lines.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      const auto line = FindKey(ini, *header, key);
      if (!line) return true;
      ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*line));
    }
  } else if (header) {
    if (const auto line = FindKey(ini, *header, key)) {
      Line& entry = ini.lines[*line];
      // The new string is complete before it is assigned, so name can still be read from the old
      // text. The key keeps the file's spelling, and the line its ending.
      entry.text = std::string(entry.name) + "=" + value;
    } else {
      // After the section's last entry (or its header when it has none).
      std::size_t at = *header + 1;
      // Blank lines and comments after the last entry stay below the new one: with the header at
      // 0, entries at 1 and 2 and a blank at 3, at becomes 3.
      const std::size_t end = SectionEnd(ini, *header);
      for (std::size_t i = *header + 1; i < end; ++i)
        if (ini.lines[i].kind == LineKind::Entry) at = i + 1;
      EndLine(ini, ini.lines[at - 1]);
      ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at),
                       Line(std::string(key) + "=" + value, std::string(ini.newline)));
    }
  } else {
    // A new file has no lines, and back() needs one.
    if (!ini.lines.empty()) EndLine(ini, ini.lines.back());
    ini.lines.push_back(Line("[" + std::string(section) + "]", std::string(ini.newline)));
    ini.lines.push_back(Line(std::string(key) + "=" + value, std::string(ini.newline)));
  }
  // MakeDataFolder comes first because it gives a new data folder mode 0700; create_directories
  // would make it with the wider default mode.
  if (IsBareName(fileName)) {
    std::error_code ignored;
    MakeDataFolder();
    std::filesystem::create_directories(WindowsFolder(), ignored);
  }
  return Replace(path, Render(ini));
}

}  // namespace platform::system
