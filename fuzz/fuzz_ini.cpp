// INI files: reading any file content gives results within the caller's buffer; a key written
// reads back as written (trimmed, one pair of quotes dropped) unless the write is refused, and
// writing a new section leaves every other line of the file as it was.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/system/ini.h"

namespace {

namespace ps = platform::system;

const char kFile[] = "fuzz.ini";

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

bool HasAny(std::string_view text, std::string_view bytes) {
  return text.find_first_of(bytes) != std::string_view::npos;
}

bool LowerContains(std::string_view text, std::string_view part) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// A name the file format can hold as it stands: no line break, no blanks around it, and
// nothing that would make the line read as something else.
bool PlainSection(std::string_view s) {
  return !s.empty() && !HasAny(s, std::string_view("\r\n\0]", 4)) && TrimBlanks(s) == s;
}
bool PlainKey(std::string_view k) {
  return !k.empty() && !HasAny(k, std::string_view("\r\n\0=", 4)) && TrimBlanks(k) == k && k.front() != ';' &&
         k.front() != '[';
}

// The value of a key through a buffer of `size` bytes; checks what the call reports.
std::string Get(const char* section, const char* key, std::uint32_t size) {
  std::vector<char> buffer(size + 1, '\x7F');
  const ps::DWORD n = ps::GetPrivateProfileString(section, key, "dflt", buffer.data(), size, kFile);
  FUZZ_CHECK(buffer[size] == '\x7F', "wrote past the buffer");
  if (size == 0) {
    FUZZ_CHECK(n == 0, "a result without a buffer");
    return {};
  }
  if (section && key) {
    FUZZ_CHECK(n <= size - 1 && buffer[n] == '\0', "a value not ended in the buffer");
  } else {
    // Names each ended by a zero and one more zero; a list cut short ends in two zeros.
    FUZZ_CHECK(n <= size - 1 && buffer[n] == '\0' &&
                   (n == 0 || buffer[n - 1] == '\0' || (n + 2 == size && buffer[n + 1] == '\0')),
               "a list not ended by two zeros in the buffer");
  }
  return std::string(buffer.data(), n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PrivateHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint32_t small = in.Byte() % 24;
  const std::string section(in.Until('\x01'));
  const std::string key(in.Until('\x01'));
  const std::string value(in.Until('\x01'));
  const std::string content(in.Rest());

  const std::string path = ps::IniFilePath(kFile);
  WriteAll(path, content);

  // Reading whatever the file holds, through a small buffer and a large one.
  for (const std::uint32_t n : {small, 1u << 16}) {
    const std::string sections = Get(nullptr, nullptr, n);
    const std::string first = sections.substr(0, sections.find('\0'));
    Get(first.c_str(), nullptr, n);
    Get(first.c_str(), key.c_str(), n);
    std::vector<char> buffer(n + 1, '\x7F');
    const ps::DWORD got = ps::GetPrivateProfileSection(first, buffer.data(), n, kFile);
    FUZZ_CHECK(buffer[n] == '\x7F' && (n == 0 || got <= n - 1), "a section past the buffer");
  }
  ps::GetPrivateProfileInt(section, key, 7, kFile);

  if (!PlainSection(section) || !PlainKey(key) || value.find('\0') != std::string::npos) return 0;
  const bool fresh = !LowerContains(content, section);
  const bool written = ps::WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), kFile);
  if (HasAny(value, "\r\n")) FUZZ_CHECK(!written, "a value with a line break was written", "value", value);
  if (!written) {
    FUZZ_CHECK(ReadAll(path) == content, "a refused write changed the file");
    return 0;
  }
  const std::string expected(Unquoted(TrimBlanks(value)));
  const std::string back = Get(section.c_str(), key.c_str(), 1u << 16);
  FUZZ_CHECK(back == expected, "a value reads back as another", "section", section, "key", key, "written",
             value, "read", back);

  if (fresh) {
    // A new section goes at the end, in the file's line ends; the rest stays byte for byte.
    const bool lf_only = content.find("\r\n") == std::string::npos && content.find('\n') != std::string::npos;
    const std::string newline = lf_only ? "\n" : "\r\n";
    std::string after = content;
    // A bare CR ending the last line is completed to the file's line end.
    if (!after.empty() && after.back() == '\r')
      after.pop_back(), after += newline;
    else if (!after.empty() && after.back() != '\n')
      after += newline;
    after += "[" + section + "]" + newline + key + "=" + value + newline;
    FUZZ_CHECK(ReadAll(path) == after, "writing a new section changed other lines", "before", content,
               "after", ReadAll(path));
  }
  return 0;
}
