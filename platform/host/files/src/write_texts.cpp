/*
 * Rewrites parts of a finished package whose text cannot stand as written. SetTextsRight drives
 * the pass: it takes each named part from `replace`, or else from the package, has its formula
 * texts tested by NeedsXmlEscapes and rewritten by XmlEscaped, and stores the result in `replace`.
 * Custom properties go another way, through a parsed document whose values are set and written out
 * again. Escaping is not repeatable, since an escape already in the text has its underscore
 * escaped in turn, so a part should pass through once.
 */
#include "write_texts.h"

#include <cctype>
#include <cstdint>

#include "package.h"
#include "platform/xml/document.h"

namespace platform::host::files {

namespace {

// The length of the UTF-8 sequence at `i` and its code, or 0 when the bytes are no character.
std::size_t Sequence(std::string_view s, std::size_t i, std::uint32_t& code) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  if (c < 0x80) {
    code = c;
    return 1;
  }
  // C0 and C1 could only start overlong two-byte forms, and F5 upward would lie past U+10FFFF, so
  // these and a stray continuation byte give 0.
  if (c >= 0xC2 && c <= 0xDF)
    n = 2, code = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3, code = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4, code = c & 0x07;
  else
    return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    code = code << 6 | (t & 0x3F);
  }
  // E0 80 80 spells code 0 in three bytes and is refused as overlong. A surrogate such as ED A0 80
  // passes with code 0xD800, which is how XmlEscaped can write it as _xD800_.
  if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF))) return 0;
  return n;
}

bool Allowed(std::uint32_t code) {
  if (code < 0x20) return code == '\t' || code == '\n' || code == '\r';
  return !(code >= 0xD800 && code < 0xE000) && code != 0xFFFE && code != 0xFFFF;
}

bool EscapeAt(std::string_view s, std::size_t i) {
  // An escape is seven bytes long, so the length is tested before the fixed offsets are read.
  if (s[i] != '_' || i + 7 > s.size() || s[i + 1] != 'x' || s[i + 6] != '_') return false;
  for (std::size_t k = i + 2; k < i + 6; ++k)
    if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
  return true;
}

void AppendEscape(std::string& out, std::uint32_t code) {
  static const char hex[] = "0123456789ABCDEF";
  out += "_x";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(code >> shift) & 15];
  out += '_';
}

}  // namespace

bool NeedsXmlEscapes(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80) {
      if (c == '_' && EscapeAt(text, i)) return true;
      ++i;
      continue;
    }
    std::uint32_t code = 0;
    const std::size_t n = Sequence(text, i, code);
    if (n == 0 || !Allowed(code)) return true;
    i += n;
  }
  return false;
}

std::string XmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (EscapeAt(text, i)) {
      out += "_x005F_";
      // Steps past the underscore alone; later turns copy the rest, so _x0041_ becomes
      // _x005F_x0041_ and its last underscore is still tested as the start of another escape.
      ++i;
      continue;
    }
    std::uint32_t code = 0;
    const std::size_t n = Sequence(text, i, code);
    if (n == 0) {
      AppendEscape(out, 0xFFFD);
      // Moves on by one byte to find the next character start; a cut-off E2 82 therefore gives
      // _xFFFD_ twice.
      ++i;
      continue;
    }
    if (!Allowed(code) && code <= 0xFFFF) {
      AppendEscape(out, code);
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string FormulaTextsEscaped(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  std::size_t copied = 0;
  for (std::size_t lt = part.find('<'); lt != std::string_view::npos; lt = part.find('<', lt + 1)) {
    // The library writes these elements unprefixed, their contents as text without markup.
    std::string_view close;
    if (part.compare(lt, 3, "<f>") == 0 || part.compare(lt, 3, "<f ") == 0)
      close = "</f>";
    else if (part.compare(lt, 13, "<definedName ") == 0)
      close = "</definedName>";
    else
      continue;
    const std::size_t gt = part.find('>', lt);
    if (gt == std::string_view::npos) break;
    // An element closed in its own tag has no contents, and a search for its end tag would run
    // into a later element.
    if (part[gt - 1] == '/') continue;
    const std::size_t end = part.find(close, gt);
    if (end == std::string_view::npos) break;
    const std::string_view text = part.substr(gt + 1, end - gt - 1);
    if (NeedsXmlEscapes(text)) {
      out.append(part.substr(copied, gt + 1 - copied));
      out += XmlEscaped(text);
      // The closing tag is left for the next append, so unchanged stretches are copied in one
      // piece.
      copied = end;
    }
    lt = end;
  }
  out.append(part.substr(copied));
  return out;
}

std::string PropertiesWhole(std::string_view part, const std::map<std::string, std::string>& texts) {
  platform::xml::Document doc;
  if (!doc.LoadText(part, platform::xml::BlankText::KeepValues) || !doc.DocumentElement())
    throw PackageError("the written custom properties cannot be read back");
  std::size_t done = 0;
  for (auto p : doc.DocumentElement().ChildNodes()) {
    if (p.Kind() != platform::xml::NodeKind::Element) continue;
    const auto it = texts.find(p.GetAttribute("name").Value());
    if (it == texts.end()) continue;
    for (auto v : p.ChildNodes()) {
      if (v.Kind() != platform::xml::NodeKind::Element) continue;
      v.SetText(it->second);
      ++done;
      break;
    }
  }
  if (done != texts.size()) throw PackageError("the written custom properties lack a property");
  return doc.ToString();
}

void SetTextsRight(PackageReader& written, const std::set<std::string>& escaped,
                   const std::map<std::string, std::string>& longProperties,
                   std::map<std::string, std::string>& replace) {
  auto text = [&](const std::string& name) {
    if (auto it = replace.find(name); it != replace.end()) return it->second;
    const auto part = written.Read(name);
    if (!part) throw PackageError("the written package has no part " + name);
    return *part;
  };
  // Assignment evaluates its right side first, so text() looks in `replace` before the subscript
  // creates an empty entry there. Splitting this line the other way round would escape an empty
  // text.
  for (const std::string& name : escaped) replace[name] = FormulaTextsEscaped(text(name));
  if (!longProperties.empty())
    replace["docProps/custom.xml"] = PropertiesWhole(text("docProps/custom.xml"), longProperties);
}

}  // namespace platform::host::files
