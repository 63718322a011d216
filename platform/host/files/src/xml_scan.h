// One pass over a part's XML text that checks it is XML as liborcus needs it (one root element,
// no text beside it, every element closed by its own name, no attribute twice on an element,
// comments, processing instructions and CDATA sections closed) and hands its elements and
// texts to a handler on the way, without building a tree: a sheet of a million cells is read
// in place. Character and entity references are left as written; the handler decodes what it
// keeps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform::host::files {

struct XmlAttribute {
  std::string_view name;   // as written, with its prefix
  std::string_view value;  // between the quotes, references not replaced
};

// What ScanXml calls; a handler overrides what it needs (no virtual calls: ScanXml is a
// template over the handler).
struct XmlHandler {
  void Start(std::string_view /*name*/, const std::vector<XmlAttribute>& /*attributes*/) {}
  void End(std::string_view /*name*/) {}
  // Character data inside an element, as written (`cdata`: the inside of a CDATA section).
  void Text(std::string_view /*text*/, bool /*cdata*/) {}
};

namespace xml_scan_detail {

inline bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline bool NameStart(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

inline bool NameChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return NameStart(ch) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The first `what` at or after `from`, or null.
inline const char* Find(const char* from, const char* end, std::string_view what) {
  while (from + what.size() <= end) {
    from = static_cast<const char*>(std::memchr(from, what[0], static_cast<std::size_t>(end - from)));
    if (!from || from + what.size() > end) return nullptr;
    if (std::memcmp(from, what.data(), what.size()) == 0) return from;
    ++from;
  }
  return nullptr;
}

// A name at `p`, moved past; empty when none starts there.
inline std::string_view Name(const char*& p, const char* end) {
  if (p == end || !NameStart(*p)) return {};
  const char* start = p++;
  while (p < end && NameChar(*p)) ++p;
  return {start, static_cast<std::size_t>(p - start)};
}

inline bool Repeated(std::vector<XmlAttribute>& attributes) {
  const std::size_t n = attributes.size();
  if (n < 2) return false;
  // Pairwise for the few attributes of a usual element, sorted for many.
  if (n <= 16) {
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        if (attributes[i].name == attributes[j].name) return true;
    return false;
  }
  std::vector<std::string_view> names;
  names.reserve(n);
  for (const auto& a : attributes) names.push_back(a.name);
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

}  // namespace xml_scan_detail

// Whether `text` is XML as liborcus needs it; the handler sees each start tag (with its
// attributes), end tag (an empty element's too) and text inside the root, in order, until the
// first fault. The handler may throw to stop the scan.
template <class Handler>
bool ScanXml(std::string_view text, Handler& handler) {
  using namespace xml_scan_detail;
  const char* p = text.data();
  const char* const end = p + text.size();
  // No XML text holds a NUL; a reader may take it for the end of the text.
  if (std::memchr(p, '\0', text.size())) return false;
  if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
  std::vector<std::string_view> open;  // the names of the elements open, outermost first
  open.reserve(16);
  std::vector<XmlAttribute> attributes;
  bool root = false;
  while (p < end) {
    const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
    const char* stop = lt ? lt : end;
    if (stop > p) {
      if (open.empty()) {
        for (const char* q = p; q < stop; ++q)
          if (!Space(*q)) return false;  // text beside the root element
      } else {
        handler.Text(std::string_view(p, static_cast<std::size_t>(stop - p)), false);
      }
    }
    if (!lt) break;
    p = lt + 1;
    if (p == end) return false;
    if (*p == '?') {
      const char* target = p + 1;
      if (Name(target, end).empty()) return false;  // a processing instruction names its target
      const char* close = Find(target, end, "?>");
      if (!close) return false;
      p = close + 2;
      continue;
    }
    if (*p == '!') {
      const std::string_view rest(p, static_cast<std::size_t>(end - p));
      if (rest.substr(0, 3) == "!--") {
        const char* close = Find(p + 3, end, "-->");
        if (!close) return false;
        p = close + 3;
      } else if (rest.substr(0, 8) == "![CDATA[") {
        if (open.empty()) return false;
        const char* close = Find(p + 8, end, "]]>");
        if (!close) return false;
        handler.Text(std::string_view(p + 8, static_cast<std::size_t>(close - p - 8)), true);
        p = close + 3;
      } else if (rest.substr(0, 8) == "!DOCTYPE") {
        // Before the root only; its internal subset may hold brackets and quoted texts.
        if (root) return false;
        int depth = 0;
        char quote = 0;
        for (++p;; ++p) {
          if (p == end) return false;
          if (quote) {
            if (*p == quote) quote = 0;
          } else if (*p == '"' || *p == '\'') {
            quote = *p;
          } else if (*p == '[') {
            ++depth;
          } else if (*p == ']') {
            --depth;
          } else if (*p == '>' && depth <= 0) {
            break;
          }
        }
        ++p;
      } else {
        return false;
      }
      continue;
    }
    if (*p == '/') {
      ++p;
      const std::string_view name = Name(p, end);
      if (name.empty()) return false;
      while (p < end && Space(*p)) ++p;
      if (p == end || *p != '>') return false;
      ++p;
      if (open.empty() || open.back() != name) return false;
      open.pop_back();
      handler.End(name);
      continue;
    }
    const std::string_view name = Name(p, end);
    if (name.empty()) return false;
    if (open.empty()) {
      if (root) return false;  // a second root element
      root = true;
    }
    attributes.clear();
    for (;;) {
      const char* before = p;
      while (p < end && Space(*p)) ++p;
      if (p == end) return false;
      if (*p == '>' || *p == '/') {
        const bool empty = *p == '/';
        if (empty && (p + 1 == end || p[1] != '>')) return false;
        p += empty ? 2 : 1;
        if (Repeated(attributes)) return false;
        handler.Start(name, attributes);
        if (empty)
          handler.End(name);
        else
          open.push_back(name);
        break;
      }
      if (p == before) return false;  // attributes stand apart by white space
      const std::string_view attribute = Name(p, end);
      if (attribute.empty()) return false;
      while (p < end && Space(*p)) ++p;
      if (p == end || *p != '=') return false;
      ++p;
      while (p < end && Space(*p)) ++p;
      if (p == end || (*p != '"' && *p != '\'')) return false;
      const char quote = *p++;
      const char* close = static_cast<const char*>(std::memchr(p, quote, static_cast<std::size_t>(end - p)));
      if (!close) return false;
      attributes.push_back({attribute, std::string_view(p, static_cast<std::size_t>(close - p))});
      p = close + 1;
    }
  }
  return root && open.empty();
}

}  // namespace platform::host::files
