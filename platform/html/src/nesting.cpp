// How deep a page nests its elements, found in one pass before the parser sees it: the parser's
// scope checks scan its open elements, so its time grows with depth times size, and a page
// tens of thousands of levels deep takes seconds. The pass follows the tree-building rules far
// enough that it never counts a page shallower than the parser builds it (save the few elements
// the parser adds itself), and counts sloppy but real pages (unclosed cells, list items and
// paragraphs, end tags out of place) about as the parser nests them.
#include "nesting.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::html::detail {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

template <std::size_t N>
bool OneOf(const std::string& name, const std::array<const char*, N>& names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// Elements that hold nothing.
constexpr std::array kVoid = {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image",
                              "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};
// Elements whose content is text up to their own end tag.
constexpr std::array kRawText = {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes",
                                 "plaintext"};
// Start tags that close an open paragraph.
constexpr std::array kClosesParagraph = {
    "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl", "fieldset",
    "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr",
    "listing", "main", "menu", "nav", "ol", "p", "pre", "search", "section", "summary", "table", "ul", "xmp",
    "li", "dd", "dt", "plaintext"};
// The special elements: a list item or definition is closed by a new one only up to the
// first of these (other than address, div and p).
constexpr std::array kSpecial = {
    "applet", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote", "body", "br", "button",
    "caption", "center", "col", "colgroup", "details", "dir", "dl", "embed", "fieldset", "figcaption", "figure",
    "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hgroup", "hr",
    "html", "iframe", "img", "input", "keygen", "link", "listing", "main", "marquee", "menu", "meta", "nav",
    "noembed", "noframes", "noscript", "object", "ol", "param", "plaintext", "pre", "script", "search", "section",
    "select", "source", "style", "summary", "table", "tbody", "td", "template", "textarea", "tfoot", "th", "thead",
    "title", "tr", "track", "ul", "wbr", "xmp", "svg", "math"};
// Where an element's scope ends.
constexpr std::array kScope = {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template",
                               "svg", "math", "foreignobject", "desc"};
constexpr std::array kTableScope = {"html", "table", "template"};
// HTML elements that end foreign (SVG, MathML) content.
constexpr std::array kBreakout = {"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl",
                                  "dt", "em", "embed", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i",
                                  "img", "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s",
                                  "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul", "var"};
// Elements of foreign content whose own content is HTML again.
constexpr std::array kIntegration = {"foreignobject", "desc", "title", "mi", "mo", "mn", "ms", "mtext",
                                     "annotation-xml"};

struct Open {
  std::string name;
  bool foreign;  // its content is SVG or MathML
};

class Stack {
 public:
  std::size_t Size() const { return open_.size(); }
  bool Foreign() const { return !open_.empty() && open_.back().foreign; }
  const std::string* Top() const { return open_.empty() ? nullptr : &open_.back().name; }

  void Push(const std::string& name, bool foreign) {
    positions_[name].push_back(open_.size());
    open_.push_back({name, foreign});
  }
  // Pops every element from the top down to the one at `index`, that one included.
  void PopTo(std::size_t index) {
    while (open_.size() > index) {
      positions_[open_.back().name].pop_back();
      open_.pop_back();
    }
  }
  // The position of the topmost open element named `name`, or -1.
  std::int64_t Topmost(const std::string& name) const {
    const auto it = positions_.find(name);
    return it == positions_.end() || it->second.empty() ? -1 : static_cast<std::int64_t>(it->second.back());
  }
  template <std::size_t N>
  std::int64_t Topmost(const std::array<const char*, N>& names) const {
    std::int64_t best = -1;
    for (const char* n : names) best = std::max(best, Topmost(std::string(n)));
    return best;
  }
  // Closes the topmost element of `names` when no element of `bounds` is open above it.
  template <std::size_t N, std::size_t M>
  void CloseInScope(const std::array<const char*, N>& names, const std::array<const char*, M>& bounds) {
    const std::int64_t at = Topmost(names);
    if (at >= 0 && Topmost(bounds) <= at) PopTo(static_cast<std::size_t>(at));
  }
  // The topmost open element that is HTML, i.e. below which foreign content began.
  void LeaveForeign() {
    while (!open_.empty() && open_.back().foreign) PopTo(open_.size() - 1);
  }

 private:
  std::vector<Open> open_;
  std::unordered_map<std::string, std::vector<std::size_t>> positions_;
};

// Where the tag that starts at `at` (on its '<') ends: after its '>', or the end of the text.
// Quoted attribute values may hold '>'.
std::size_t TagEnd(std::string_view text, std::size_t at, bool& self_closing) {
  self_closing = false;
  std::size_t i = at + 1;
  bool after_equals = false;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '>') {
      self_closing = text[i - 1] == '/';
      return i + 1;
    }
    if (c == '=') {
      after_equals = true;
    } else if (after_equals && (c == '"' || c == '\'')) {
      const std::size_t close = text.find(c, i + 1);
      if (close == std::string_view::npos) return text.size();
      i = close;
      after_equals = false;
    } else if (!IsSpace(c)) {
      after_equals = false;
    }
    ++i;
  }
  return text.size();
}

// Finds the end tag "</name" (any case) from `from`; the text's end when there is none.
std::size_t FindEndTag(std::string_view text, std::size_t from, const std::string& name) {
  for (std::size_t i = text.find("</", from); i != std::string_view::npos; i = text.find("</", i + 2)) {
    std::size_t k = 0;
    while (k < name.size() && i + 2 + k < text.size() && LowerChar(text[i + 2 + k]) == name[k]) ++k;
    if (k == name.size()) return i;
  }
  return text.size();
}

void StartTag(Stack& stack, const std::string& name, bool self_closing) {
  if (stack.Foreign()) {
    if (!OneOf(name, kBreakout)) {
      if (!self_closing) stack.Push(name, !OneOf(name, kIntegration));
      return;
    }
    stack.LeaveForeign();
  }
  if (name == "li") {
    stack.CloseInScope(std::array{"li"}, kSpecial);
  } else if (name == "dd" || name == "dt") {
    stack.CloseInScope(std::array{"dd", "dt"}, kSpecial);
  } else if (name == "td" || name == "th" || name == "tr") {
    stack.CloseInScope(name == "tr" ? std::array{"tr", "tr"} : std::array{"td", "th"}, kTableScope);
  } else if (name == "tbody" || name == "thead" || name == "tfoot") {
    stack.CloseInScope(std::array{"tbody", "thead", "tfoot"}, kTableScope);
  } else if (name == "option" || name == "optgroup") {
    if (const std::string* top = stack.Top(); top && *top == "option") stack.PopTo(stack.Size() - 1);
  } else if (name == "rb" || name == "rt" || name == "rp" || name == "rtc") {
    while (const std::string* top = stack.Top()) {
      if (*top != "rb" && *top != "rt" && *top != "rp" && *top != "rtc") break;
      stack.PopTo(stack.Size() - 1);
    }
  }
  // A table row closes a cell above it, and a new cell the row of the one before.
  if (name == "tr") stack.CloseInScope(std::array{"td", "th"}, kTableScope);
  if (OneOf(name, kClosesParagraph)) stack.CloseInScope(std::array{"p"}, kScope);
  if (OneOf(name, kVoid)) return;
  stack.Push(name, name == "svg" || name == "math");
}

void EndTag(Stack& stack, const std::string& name) {
  const bool table_part = name == "table" || name == "tbody" || name == "thead" || name == "tfoot" || name == "tr" ||
                          name == "td" || name == "th";
  const std::int64_t at = stack.Topmost(name);
  if (at < 0) return;  // no such element open: the parser ignores it
  const std::int64_t bound = table_part ? stack.Topmost(kTableScope) : stack.Topmost(kScope);
  // The element itself may be the bound; one further up keeps it open.
  if (bound <= at) stack.PopTo(static_cast<std::size_t>(at));
}

}  // namespace

std::size_t NestingDepth(std::string_view text, std::size_t stop_after) {
  Stack stack;
  std::size_t deepest = 0;
  std::string name;
  std::size_t i = 0;
  while (deepest <= stop_after) {
    i = text.find('<', i);
    if (i == std::string_view::npos || i + 1 >= text.size()) break;
    const char next = text[i + 1];
    if (next == '!') {
      // A comment ends at "-->"; a doctype or other declaration at '>'.
      const bool comment = text.substr(i, 4) == "<!--";
      const std::size_t end = comment ? text.find("-->", i + 4) : text.find('>', i + 2);
      if (end == std::string_view::npos) break;
      i = end + 1;
      continue;
    }
    if (next == '?') {
      const std::size_t end = text.find('>', i + 2);
      if (end == std::string_view::npos) break;
      i = end + 1;
      continue;
    }
    const bool end_tag = next == '/';
    std::size_t k = i + (end_tag ? 2 : 1);
    if (k >= text.size() || !IsLetter(text[k])) {
      ++i;  // a '<' that starts no tag is text
      continue;
    }
    name.clear();
    while (k < text.size() && !IsSpace(text[k]) && text[k] != '/' && text[k] != '>') name.push_back(LowerChar(text[k++]));
    bool self_closing = false;
    i = TagEnd(text, i, self_closing);
    if (end_tag) {
      EndTag(stack, name);
      continue;
    }
    if (!stack.Foreign() && OneOf(name, kRawText)) {
      if (name == "plaintext") break;  // the rest is text
      i = FindEndTag(text, i, name);
      continue;
    }
    StartTag(stack, name, self_closing);
    deepest = std::max(deepest, stack.Size());
  }
  return deepest;
}

}  // namespace platform::html::detail
