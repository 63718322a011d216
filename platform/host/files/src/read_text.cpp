// Helpers for the texts of a package's parts, as the workbook reader reads them.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "read_internal.h"

namespace platform::host::files::reading {

void Damaged(std::string reason) { throw ReadFailure{std::move(reason)}; }

std::string LocalName(const std::string& name) {
  const auto colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::vector<platform::xml::Node> Children(const platform::xml::Node& n, std::string_view local) {
  std::vector<platform::xml::Node> out;
  for (const auto& c : n.ChildNodes())
    if (c.Kind() == platform::xml::NodeKind::Element && LocalName(c.Name()) == local) out.push_back(c);
  return out;
}

platform::xml::Node Child(const platform::xml::Node& n, std::string_view local) {
  for (const auto& c : n.ChildNodes())
    if (c.Kind() == platform::xml::NodeKind::Element && LocalName(c.Name()) == local) return c;
  return {};
}

std::string Attr(const platform::xml::Node& n, std::string_view local) {
  for (const auto& a : n.Attributes())
    if (LocalName(a.Name()) == local) return a.Value();
  return {};
}

bool Load(platform::xml::Document& doc, const std::optional<std::string>& text) {
  return text && doc.LoadText(*text) && doc.DocumentElement();
}

// Character data as it stands in the XML text, its entity and character references replaced.
std::string XmlText(std::string_view s) {
  if (s.find_first_of("&\r") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '\r') {
      // A line end written as CR LF or CR alone is read as LF, as every XML reader reads it;
      // a carriage return stands in the text as a reference (&#13;) or an escape.
      out += '\n';
      i += i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
      continue;
    }
    const std::size_t semi = s[i] == '&' ? s.find(';', i) : std::string_view::npos;
    if (semi == std::string_view::npos || semi - i > 10) {
      out += s[i++];
      continue;
    }
    const std::string_view ref = s.substr(i + 1, semi - i - 1);
    unsigned long code = 0;
    if (ref == "amp")
      code = '&';
    else if (ref == "lt")
      code = '<';
    else if (ref == "gt")
      code = '>';
    else if (ref == "quot")
      code = '"';
    else if (ref == "apos")
      code = '\'';
    else if (ref.size() > 1 && ref[0] == '#')
      code = ref[1] == 'x' ? std::strtoul(std::string(ref.substr(2)).c_str(), nullptr, 16)
                           : std::strtoul(std::string(ref.substr(1)).c_str(), nullptr, 10);
    if (code == 0 || code > 0x10FFFF) {
      out += s[i++];
      continue;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    i = semi + 1;
  }
  return out;
}

// A text as the package writes it, with characters XML cannot hold escaped as _xHHHH_ (and an
// underscore that would start such an escape written _x005F_).
std::string DecodeEscapes(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '_' && i + 7 <= s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
        std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i) + 2,
                    s.begin() + static_cast<std::ptrdiff_t>(i) + 6,
                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
      const auto code =
          static_cast<unsigned>(std::strtoul(std::string(s.substr(i + 2, 4)).c_str(), nullptr, 16));
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else if (code >= 0xD800 && code < 0xE000) {
        out += "\xEF\xBF\xBD";  // half of a surrogate pair: no character of its own
      } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
      i += 7;
      continue;
    }
    out += s[i++];
  }
  return out;
}

// The text cut after `most` characters (UTF-8 sequences); true when it was longer.
bool CutToCharacters(std::string& s, std::size_t most) {
  if (s.size() <= most) return false;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (characters++ == most) {
      s.resize(i);
      return true;
    }
  }
  return false;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace platform::host::files::reading
