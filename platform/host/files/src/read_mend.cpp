// Mending a package before liborcus reads it: what it would misread is written as it reads it.
#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "package.h"
#include "platform/xml/document.h"
#include "read_internal.h"

namespace platform::host::files::reading {

namespace {

// A target written as an absolute path in the package ("/xl/worksheets/sheet1.xml") as a path
// relative to the folder of the part whose relationships `rels` holds ("worksheets/sheet1.xml").
std::string RelativeTarget(const std::string& rels, std::string_view target) {
  target.remove_prefix(1);
  // "xl/_rels/workbook.xml.rels" describes "xl/workbook.xml", whose folder is "xl/".
  const auto marker = rels.rfind("_rels/");
  const std::string folder = marker == std::string::npos ? std::string() : rels.substr(0, marker);
  if (target.substr(0, folder.size()) == folder) return std::string(target.substr(folder.size()));
  std::string up;
  for (char c : folder)
    if (c == '/') up += "../";
  return up + std::string(target);
}

// Phonetic runs (<rPh>) taken out of a part's text: they are readings of the text beside it,
// which liborcus would take for the text itself.
// The text with each character reference to a carriage return (&#13;, &#xD; ...) as the escape
// _x000D_, which the reading of texts decodes: liborcus drops the character from the text.
std::string CarriageReturnsAsEscapes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t at = text.find("&#"); at != std::string::npos; at = text.find("&#", at + 2)) {
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    unsigned long code = 0;
    while (i < text.size() && i - digits < 8 &&
           (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                : std::isdigit(static_cast<unsigned char>(text[i])))) {
      code = code * (hex ? 16 : 10) +
             static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(text[i]))
                                            ? text[i] - '0'
                                            : std::tolower(static_cast<unsigned char>(text[i])) - 'a' + 10);
      ++i;
    }
    if (i == digits || i >= text.size() || text[i] != ';' || code != 13) continue;
    out.append(text, pos, at - pos);
    out += "_x000D_";
    pos = i + 1;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// The text with its line ends as XML reads them: CR LF and CR alone as LF (liborcus keeps
// them as written). A carriage return written as a reference is no line end and stays.
std::string LineEndsAsRead(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

std::string WithoutPhoneticRuns(std::string text) {
  for (std::size_t pos = 0;;) {
    const std::size_t hit = text.find("rPh", pos);
    if (hit == std::string::npos) return text;
    pos = hit + 3;
    const std::size_t open = text.rfind('<', hit);
    if (open == std::string::npos || pos >= text.size() ||
        (text[pos] != ' ' && text[pos] != '>' && text[pos] != '/'))
      continue;
    const std::string prefix = text.substr(open + 1, hit - open - 1);
    if (!prefix.empty() && (prefix.back() != ':' || prefix.find_first_of("/<> \t\r\n") != std::string::npos))
      continue;
    const std::size_t gt = text.find('>', pos);
    if (gt == std::string::npos) return text;
    std::size_t end = gt + 1;
    if (text[gt - 1] != '/') {
      const std::string close = "</" + prefix + "rPh>";
      const std::size_t at = text.find(close, gt);
      if (at == std::string::npos) return text;
      end = at + close.size();
    }
    text.erase(open, end - open);
    pos = open;
  }
}

// The part's text with the namespace declarations of each start tag before its other
// attributes: liborcus resolves a prefixed attribute (r:id) by the declarations it has met, so
// `r:id` written before `xmlns:r` on the same element reads as no id. Empty when nothing moves.
std::string DeclarationsFirst(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t lt = text.find('<'); lt != std::string_view::npos; lt = text.find('<', lt + 1)) {
    if (lt + 1 >= text.size() || text[lt + 1] == '/' || text[lt + 1] == '?' || text[lt + 1] == '!') continue;
    // The attributes of the tag, as spans of its text.
    std::vector<std::pair<std::size_t, std::size_t>> attrs;
    std::size_t i = lt + 1;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '>' &&
           text[i] != '/')
      ++i;
    bool moved = false, other = false;
    // Where the tag's text ends at the latest; an attribute's name never reaches past it, so no
    // search below runs beyond the tag it reads.
    std::size_t stop = text.find_first_of("<>", i);
    for (;;) {
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i >= text.size() || text[i] == '>' || text[i] == '/') break;
      if (stop != std::string_view::npos && stop < i) stop = text.find_first_of("<>", i);
      const std::size_t start = i;
      const std::size_t eq = text.substr(0, stop == std::string_view::npos ? text.size() : stop).find('=', i);
      if (eq == std::string_view::npos) {
        if (stop == std::string_view::npos) return {};
        break;
      }
      std::size_t q = eq + 1;
      while (q < text.size() && std::isspace(static_cast<unsigned char>(text[q]))) ++q;
      if (q >= text.size() || (text[q] != '"' && text[q] != '\'')) return {};
      const std::size_t end = text.find(text[q], q + 1);
      if (end == std::string_view::npos) return {};
      const bool declaration = text.substr(start, 5) == "xmlns";
      if (declaration && other) moved = true;
      if (!declaration) other = true;
      attrs.emplace_back(start, end + 1);
      i = end + 1;
    }
    lt = i - 1;  // the next tag starts after this one's attributes
    if (!moved) continue;
    out.append(text.substr(copied, attrs.front().first - copied));
    std::string list;
    for (const bool declarations : {true, false})
      for (const auto& [a, b] : attrs)
        if ((text.substr(a, 5) == "xmlns") == declarations) {
          if (!list.empty()) list += ' ';
          list.append(text.substr(a, b - a));
        }
    out += list;
    copied = attrs.back().second;
  }
  if (copied == 0) return {};
  out.append(text.substr(copied));
  return out;
}

}  // namespace

// The package as liborcus can read it, copied entry by entry: relationship targets written as
// absolute paths made relative (liborcus resolves only those), phonetic runs taken out of the
// shared texts.
std::string Mended(const std::string& bytes) {
  files::PackageReader pkg(bytes);
  std::map<std::string, std::string> replace;
  for (const std::string& name : pkg.Names()) {
    if (EndsWith(name, ".rels")) {
      const auto text = pkg.Read(name);
      if (!text ||
          (text->find("Target=\"/") == std::string::npos && text->find("Target='/") == std::string::npos))
        continue;
      platform::xml::Document doc;
      if (!doc.LoadText(*text) || !doc.DocumentElement()) continue;
      bool changed = false;
      for (auto r : doc.DocumentElement().SelectNodes("*[local-name()='Relationship']")) {
        const std::string target = r.GetAttribute("Target").Value();
        if (target.size() < 2 || target.front() != '/' || target[1] == '/' ||
            Attr(r, "TargetMode") == "External")
          continue;
        r.SetAttribute("Target", RelativeTarget(name, target));
        changed = true;
      }
      if (changed) replace[name] = doc.ToString();
    } else if (name == "xl/workbook.xml") {
      const auto text = pkg.Read(name);
      if (text) {
        std::string mended = DeclarationsFirst(*text);
        if (!mended.empty()) replace[name] = std::move(mended);
      }
    } else if (EndsWith(name, "sharedStrings.xml")) {
      auto text = pkg.Read(name);
      if (!text) continue;
      bool changed = false;
      if (text->find('\r') != std::string::npos) {
        text = LineEndsAsRead(*text);
        changed = true;
      }
      if (text->find("rPh") != std::string::npos) {
        text = WithoutPhoneticRuns(*text);
        changed = true;
      }
      if (text->find("&#") != std::string::npos) {
        std::string escaped = CarriageReturnsAsEscapes(*text);
        changed = changed || escaped != *text;
        text = std::move(escaped);
      }
      if (changed) replace[name] = std::move(*text);
    }
  }
  // Always a copy: liborcus has a zip reader of its own, which could find other entries in a
  // damaged archive than those checked here (and stops the process on some of them).
  return pkg.Rebuilt(replace);
}

}  // namespace platform::host::files::reading
