// What a page will cost the parser, found in one pass before the parser sees it. The parser's
// scope checks scan its open elements, and its list of formatting elements is scanned (and its
// closed entries reopened) at many tags, so a page of 1 MB can take seconds or minutes: nested
// tens of thousands of levels deep, or with thousands of formatting elements a block closed and
// the parser reopens at every run of text. The pass follows the tree-building rules far enough
// that it never counts a page cheaper than the parser builds it (save the few elements the
// parser adds itself), and counts sloppy but real pages (unclosed cells, list items, paragraphs
// and inline elements, end tags out of place) about as the parser builds them.
#include "nesting.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::html::detail {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// What the tree builder does with an element.
enum Kind : std::uint16_t {
  kVoid = 1 << 0,             // holds nothing
  kRawText = 1 << 1,          // its content is text up to its own end tag
  kClosesParagraph = 1 << 2,  // its start tag closes an open paragraph
  kSpecial = 1 << 3,          // bounds the search of an end tag of an ordinary element
  kScope = 1 << 4,            // where an element's scope ends
  kTableScope = 1 << 5,       // where the scope of a table part ends
  kBreakout = 1 << 6,         // ends foreign (SVG, MathML) content
  kIntegration = 1 << 7,      // an element of foreign content whose content is HTML again
  kFormatting = 1 << 8,       // kept in the list of formatting elements, reopened when closed early
  kMarker = 1 << 9,           // starts a new part of that list (cells, captions, objects)
  kNoReconstruct = 1 << 10,   // its start tag does not reopen formatting elements
  kHeading = 1 << 11,
  kTablePart = 1 << 12,
  kIgnored = 1 << 13,    // a start tag that adds no element (the document's own)
  kItemBound = 1 << 14,  // special, but not address, div or p: where a list item's search ends
  kTableOnly = 1 << 15,  // a start tag taken only inside a table
};

constexpr std::array kVoidNames = {"area",  "base",  "basefont", "bgsound", "br",    "col",    "embed",
                                   "frame", "hr",    "image",    "img",     "input", "keygen", "link",
                                   "meta",  "param", "source",   "track",   "wbr"};
constexpr std::array kRawTextNames = {"script", "style",   "textarea", "title",    "xmp",
                                      "iframe", "noembed", "noframes", "plaintext"};
constexpr std::array kClosesParagraphNames = {
    "address", "article",  "aside",      "blockquote", "center", "details", "dialog", "dir",      "div",
    "dl",      "fieldset", "figcaption", "figure",     "footer", "form",    "header", "hgroup",   "hr",
    "listing", "main",     "menu",       "nav",        "ol",     "p",       "pre",    "search",   "section",
    "summary", "table",    "ul",         "xmp",        "li",     "dd",      "dt",     "plaintext"};
// The special elements other than address, div and p (a list item or definition is closed by
// a new one up to the first of these); those three are special too.
constexpr std::array kSpecialOthers = {"address", "div", "p"};
constexpr std::array kSpecialNames = {
    "applet",  "area",     "article",  "aside",    "base",       "basefont", "bgsound",   "blockquote",
    "body",    "br",       "button",   "caption",  "center",     "col",      "colgroup",  "details",
    "dir",     "dl",       "embed",    "fieldset", "figcaption", "figure",   "footer",    "form",
    "frame",   "frameset", "h1",       "h2",       "h3",         "h4",       "h5",        "h6",
    "head",    "header",   "hgroup",   "hr",       "html",       "iframe",   "img",       "input",
    "keygen",  "link",     "listing",  "main",     "marquee",    "menu",     "meta",      "nav",
    "noembed", "noframes", "noscript", "object",   "ol",         "param",    "plaintext", "pre",
    "script",  "search",   "section",  "select",   "source",     "style",    "summary",   "table",
    "tbody",   "td",       "template", "textarea", "tfoot",      "th",       "thead",     "title",
    "tr",      "track",    "ul",       "wbr",      "xmp",        "svg",      "math"};
constexpr std::array kScopeNames = {"applet", "caption",       "html",   "table",    "td",
                                    "th",     "marquee",       "object", "template", "svg",
                                    "math",   "foreignobject", "desc"};
constexpr std::array kTableScopeNames = {"html", "table", "template"};
constexpr std::array kBreakoutNames = {
    "b",     "big",   "blockquote", "body",   "br",   "center", "code",  "dd", "div",  "dl",   "dt",
    "em",    "embed", "h1",         "h2",     "h3",   "h4",     "h5",    "h6", "head", "hr",   "i",
    "img",   "li",    "listing",    "menu",   "meta", "nobr",   "ol",    "p",  "pre",  "ruby", "s",
    "small", "span",  "strong",     "strike", "sub",  "sup",    "table", "tt", "u",    "ul",   "var"};
constexpr std::array kIntegrationNames = {"foreignobject", "desc",          "title", "mi", "mo", "mn", "ms",
                                          "mtext",         "annotation-xml"};
constexpr std::array kFormattingNames = {"a",    "b", "big",   "code",   "em",     "font", "i",
                                         "nobr", "s", "small", "strike", "strong", "tt",   "u"};
constexpr std::array kMarkerNames = {"td", "th", "caption", "marquee", "object", "applet", "template"};
constexpr std::array kNoReconstructNames = {
    "h1",       "h2",    "h3",    "h4",     "h5",      "h6",       "table",    "tbody",   "thead",
    "tfoot",    "tr",    "td",    "th",     "caption", "col",      "colgroup", "base",    "basefont",
    "bgsound",  "link",  "meta",  "script", "style",   "title",    "head",     "body",    "html",
    "frameset", "frame", "param", "source", "track",   "textarea", "iframe",   "noembed", "noframes",
    "noscript", "rb",    "rp",    "rt",     "rtc",     "template", "hr"};
constexpr std::array kHeadingNames = {"h1", "h2", "h3", "h4", "h5", "h6"};
constexpr std::array kTablePartNames = {"table", "tbody", "thead", "tfoot", "tr", "td", "th"};
constexpr std::array kIgnoredNames = {"html", "head", "body", "frameset"};
constexpr std::array kTableOnlyNames = {"caption", "col", "colgroup"};
// The names the parser chooses its insertion mode by when it resets it, looking at the open
// elements without their namespace.
constexpr std::array kModeNames = {"select",   "td",    "th",      "tr",       "tbody",
                                   "thead",    "tfoot", "caption", "colgroup", "table",
                                   "template", "head",  "body",    "frameset", "html"};

// Tag names as small numbers: the parser's own for the tags it knows, numbers after those for
// any other name on the page.
class Names {
 public:
  Names() : kinds_(GUMBO_TAG_LAST, 0) {
    Mark(kVoidNames, kVoid);
    Mark(kRawTextNames, kRawText);
    Mark(kClosesParagraphNames, kClosesParagraph);
    Mark(kSpecialNames, kSpecial | kItemBound);
    Mark(kSpecialOthers, kSpecial);
    Mark(kScopeNames, kScope);
    Mark(kTableScopeNames, kTableScope);
    Mark(kBreakoutNames, kBreakout);
    Mark(kIntegrationNames, kIntegration);
    Mark(kFormattingNames, kFormatting);
    Mark(kMarkerNames, kMarker);
    Mark(kNoReconstructNames, kNoReconstruct);
    Mark(kHeadingNames, kHeading);
    Mark(kTablePartNames, kTablePart);
    Mark(kIgnoredNames, kIgnored);
    Mark(kTableOnlyNames, kTableOnly);
    for (std::size_t h = 0; h < kHeadingNames.size(); ++h) headings_[h] = Id(kHeadingNames[h]);
  }
  // The number of a lower-case name.
  std::uint32_t Id(std::string_view name) {
    const GumboTag tag = gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size()));
    if (tag != GUMBO_TAG_UNKNOWN) return static_cast<std::uint32_t>(tag);
    const auto [it, added] =
        others_.try_emplace(std::string(name), static_cast<std::uint32_t>(kinds_.size()));
    if (added) kinds_.push_back(0);
    return it->second;
  }
  std::uint16_t Kinds(std::uint32_t id) const { return kinds_[id]; }
  std::size_t Count() const { return kinds_.size(); }
  const std::array<std::uint32_t, 6>& Headings() const { return headings_; }

 private:
  template <std::size_t N>
  void Mark(const std::array<const char*, N>& names, int kind) {
    for (const char* name : names) {
      const std::uint32_t id = Id(name);
      kinds_[id] = static_cast<std::uint16_t>(kinds_[id] | kind);
    }
  }
  std::vector<std::uint16_t> kinds_;
  std::unordered_map<std::string, std::uint32_t> others_;
  std::array<std::uint32_t, 6> headings_{};
};

// The tree builder's state as far as its cost goes: the open elements and the list of
// formatting elements.
class Builder {
 public:
  Builder(Names& names, std::size_t max_depth, std::uint64_t max_work)
      : names_(names), max_depth_(max_depth), max_work_(max_work) {
    form_ = names_.Id("form");
    button_ = names_.Id("button");
    li_ = names_.Id("li");
    ol_ = names_.Id("ol");
    ul_ = names_.Id("ul");
    p_ = names_.Id("p");
    a_ = names_.Id("a");
    nobr_ = names_.Id("nobr");
    td_ = names_.Id("td");
    th_ = names_.Id("th");
    tr_ = names_.Id("tr");
    dd_ = names_.Id("dd");
    dt_ = names_.Id("dt");
    tbody_ = names_.Id("tbody");
    thead_ = names_.Id("thead");
    tfoot_ = names_.Id("tfoot");
    option_ = names_.Id("option");
    optgroup_ = names_.Id("optgroup");
    svg_ = names_.Id("svg");
    math_ = names_.Id("math");
    br_ = names_.Id("br");
    table_ = names_.Id("table");
    select_ = names_.Id("select");
    script_ = names_.Id("script");
    textarea_ = names_.Id("textarea");
    caption_ = names_.Id("caption");
    html_ = names_.Id("html");
    body_ = names_.Id("body");
    for (const char* ruby : {"rb", "rt", "rp", "rtc"}) ruby_.push_back(names_.Id(ruby));
    for (std::size_t k = 0; k < kModeNames.size(); ++k) mode_names_[k] = names_.Id(kModeNames[k]);
  }

  bool Done() const { return deepest_ > max_depth_ || work_ > max_work_ || foreign_mode_name_; }

  // The attributes of a start tag: the parser looks for each among those it already took for
  // the element, and those of html and body start tags all go to the one element of each.
  void Attributes(std::uint32_t id, std::uint64_t count) {
    std::uint64_t held = 0;
    if (id == html_ || id == body_) {
      std::uint64_t& merged = id == html_ ? html_attributes_ : body_attributes_;
      held = merged;
      merged += count;
    }
    work_ += count * held + count * (count + 1) / 2;
  }
  PageCost Cost() const { return {deepest_, work_, foreign_mode_name_}; }
  bool Foreign() const { return !open_.empty() && open_.back().foreign; }
  // Whether the parser surely reads the content of an element of this name as text: in HTML
  // content, and in a select only for a script or a textarea (it drops the others' start tags
  // there). Nowhere inside SVG or MathML, whose integration points this pass tells apart only
  // roughly: there the content is read as markup.
  // Whether an SVG or MathML element is open (the current node or one below it).
  bool InsideForeign() const { return Topmost(svg_) >= 0 || Topmost(math_) >= 0; }
  // The parser would misread the page (see PageCost::foreign_mode_name).
  void Misread() { foreign_mode_name_ = true; }
  bool TakesAsRawText(std::uint32_t id) const {
    if (!(names_.Kinds(id) & kRawText) || Foreign() || Topmost(svg_) >= 0 || Topmost(math_) >= 0)
      return false;
    return Topmost(select_) < 0 || id == script_ || id == textarea_;
  }

  // A run of text between tags.
  void Text(std::string_view text) {
    const bool blank = std::all_of(text.begin(), text.end(), IsSpace);
    if (blank && !open_.empty() && (names_.Kinds(open_.back().id) & kTablePart)) return;
    work_ += open_.size();  // text in a table is placed after a scan of the open elements
    if (!Foreign()) Reconstruct();
  }

  void StartTag(std::uint32_t id, std::uint64_t attributes, bool self_closing) {
    work_ += open_.size();
    const std::uint16_t kinds = names_.Kinds(id);
    // Inside SVG or MathML, HTML again or not (this pass tells their integration points apart
    // only roughly), such a name is taken as that of a foreign element.
    if (!(kinds & kBreakout) && (Topmost(svg_) >= 0 || Topmost(math_) >= 0) &&
        std::find(mode_names_.begin(), mode_names_.end(), id) != mode_names_.end()) {
      foreign_mode_name_ = true;
      return;
    }
    if (Foreign()) {
      if (!(kinds & kBreakout)) {
        if (!self_closing) Push(id, !(kinds & kIntegration));
        return;
      }
      LeaveForeign();
    }
    if (kinds & kIgnored) return;
    if (id == form_ && form_open_) return;  // a form in a form is left out
    // Parts of a table outside any table are left out.
    if ((kinds & (kTablePart | kTableOnly)) && id != table_ && Topmost(table_) < 0) return;
    if (id == select_ && Topmost(select_) >= 0) {  // a select in a select closes it
      PopTo(static_cast<std::size_t>(Topmost(select_)));
      return;
    }
    // A table straight in a table (not in one of its cells) closes that one.
    if (id == table_ && Topmost(table_) > std::max({Topmost(td_), Topmost(th_), Topmost(caption_)}))
      PopTo(static_cast<std::size_t>(Topmost(table_)));
    if (id == li_) {
      CloseInScope({li_}, kItemBound);
    } else if (id == dd_ || id == dt_) {
      CloseInScope({dd_, dt_}, kItemBound);
    } else if (id == td_ || id == th_ || id == tr_) {
      if (id == tr_)
        CloseInScope({tr_}, kTableScope);
      else
        CloseInScope({td_, th_}, kTableScope);
    } else if (id == tbody_ || id == thead_ || id == tfoot_) {
      CloseInScope({tbody_, thead_, tfoot_}, kTableScope);
    } else if (id == option_ || id == optgroup_) {
      if (!open_.empty() && open_.back().id == option_) PopTo(open_.size() - 1);
    } else if (std::find(ruby_.begin(), ruby_.end(), id) != ruby_.end()) {
      while (!open_.empty() && std::find(ruby_.begin(), ruby_.end(), open_.back().id) != ruby_.end())
        PopTo(open_.size() - 1);
    } else if (id == button_) {
      CloseInScope({button_}, kScope);
    } else if (id == a_) {
      // A link in a link: the first one is closed, and leaves the list in any case.
      if (Entry(a_) >= 0) FormattingEnd(a_);
      if (const std::int64_t left = Entry(a_); left >= 0) list_.erase(list_.begin() + left);
    } else if (id == nobr_) {
      const std::int64_t at = Topmost(nobr_);
      if (at >= 0 && TopmostOf(kScope) <= at) FormattingEnd(nobr_);
    }
    // A table row closes a cell above it, and a new cell the row of the one before.
    if (id == tr_) CloseInScope({td_, th_}, kTableScope);
    // Rows go into a body of the table, cells into a row, the parser adding those left out.
    if ((id == tr_ || id == td_ || id == th_) && !open_.empty() && open_.back().id == table_)
      Push(tbody_, false);
    if ((id == td_ || id == th_) && !open_.empty() &&
        (open_.back().id == tbody_ || open_.back().id == thead_ || open_.back().id == tfoot_))
      Push(tr_, false);
    if (kinds & (kClosesParagraph | kHeading)) {
      const std::int64_t at = Topmost(p_);
      if (at >= 0 && std::max(TopmostOf(kScope), Topmost(button_)) <= at) PopTo(static_cast<std::size_t>(at));
    }
    if ((kinds & kHeading) && !open_.empty() && (names_.Kinds(open_.back().id) & kHeading))
      PopTo(open_.size() - 1);
    if (!(kinds & (kNoReconstruct | kClosesParagraph))) Reconstruct();
    if (kinds & kVoid) return;
    // A form in a table is closed as soon as it is made.
    if (id == form_ && !open_.empty() && (names_.Kinds(open_.back().id) & kTablePart)) return;
    if ((id == svg_ || id == math_) && self_closing) return;  // "<svg/>" holds nothing
    Push(id, id == svg_ || id == math_);
    if (id == form_) form_open_ = true;
    if (id == svg_ || id == math_) return;
    if (kinds & kFormatting) AddFormatting(id, attributes);
    if (kinds & kMarker) {
      markers_.push_back(list_.size());
      list_.push_back({kMarkerEntry, 0, -1});
    }
  }

  void EndTag(std::uint32_t id) {
    work_ += open_.size();
    const std::uint16_t kinds = names_.Kinds(id);
    if (id == br_) {  // read as <br>
      Reconstruct();
      return;
    }
    if ((kinds & kFormatting) && !Foreign()) {
      FormattingEnd(id);
      return;
    }
    std::int64_t at = -1;
    if (kinds & kHeading) {
      for (const std::uint32_t h : names_.Headings()) at = std::max(at, Topmost(h));
    } else {
      at = Topmost(id);
    }
    if (at < 0) return;  // no such element open: the parser ignores it
    if (id == form_) {
      // Only the form itself leaves the open elements (kept here when others are above it).
      form_open_ = false;
      if (static_cast<std::size_t>(at) + 1 == open_.size()) PopTo(static_cast<std::size_t>(at));
      return;
    }
    std::int64_t bound;
    if (kinds & kTablePart)
      bound = TopmostOf(kTableScope);
    else if (id == li_)
      bound = std::max({TopmostOf(kScope), Topmost(ol_), Topmost(ul_)});
    else if (id == p_)
      bound = std::max(TopmostOf(kScope), Topmost(button_));
    else if (kinds & (kSpecial | kHeading | kClosesParagraph))
      bound = TopmostOf(kScope);
    else
      bound = TopmostOf(kSpecial);  // an ordinary element is looked for only up to a special one
    // The element itself may be the bound; one further up keeps it open.
    if (bound <= at) PopTo(static_cast<std::size_t>(at));
  }

 private:
  static constexpr std::uint32_t kMarkerEntry = 0xFFFFFFFF;
  // An element the parser makes costs it about as much as scanning this many open elements.
  static constexpr std::uint64_t kElementWork = 64;
  struct Open {
    std::uint32_t id;
    std::uint16_t kinds;  // as it counts here (an element of foreign content counts as none)
    bool foreign;
  };
  struct Formatting {
    std::uint32_t id;
    std::uint64_t attributes;
    std::int64_t element;  // its place among the open elements; -1 once closed
  };

  void Push(std::uint32_t id, bool foreign) {
    std::uint16_t kinds = names_.Kinds(id);
    // In foreign content only svg and math themselves and the integration points bound a scope.
    if (id == svg_ || id == math_)
      kinds = static_cast<std::uint16_t>(kinds & (kScope | kSpecial | kItemBound));
    else if (foreign)
      kinds = (kinds & kIntegration) ? kScope : 0;
    if (positions_.size() < names_.Count()) positions_.resize(names_.Count());
    RawPush({id, kinds, foreign});
  }

  // Pops every element from the top down to the one at `index`, that one included.
  void PopTo(std::size_t index) {
    while (open_.size() > index) {
      const Open top = open_.back();
      if (!top.foreign) {
        if (top.kinds & kFormatting) CloseEntry(open_.size() - 1);
        if ((top.kinds & kMarker) && !markers_.empty()) {
          list_.resize(markers_.back());
          markers_.pop_back();
        }
      }
      RawPopTo(open_.size() - 1);
    }
  }

  std::int64_t Topmost(std::uint32_t id) const {
    if (id >= positions_.size() || positions_[id].empty()) return -1;
    return positions_[id].back();
  }
  std::int64_t TopmostOf(std::uint16_t category) const {
    for (std::size_t k = 0; k < kCategories.size(); ++k)
      if (kCategories[k] == category)
        return categories_[k].empty() ? -1 : static_cast<std::int64_t>(categories_[k].back());
    return -1;
  }
  // Closes the topmost of `ids` when no element of `bound` is open above it.
  void CloseInScope(std::initializer_list<std::uint32_t> ids, std::uint16_t bound) {
    std::int64_t at = -1;
    for (const std::uint32_t id : ids) at = std::max(at, Topmost(id));
    if (at >= 0 && TopmostOf(bound) <= at) PopTo(static_cast<std::size_t>(at));
  }
  void LeaveForeign() {
    while (!open_.empty() && open_.back().foreign) PopTo(open_.size() - 1);
  }

  std::size_t AfterMarker() const { return markers_.empty() ? 0 : markers_.back() + 1; }
  // The last entry for `id` since the last marker, or -1.
  std::int64_t Entry(std::uint32_t id) {
    for (std::size_t k = list_.size(); k > AfterMarker(); --k) {
      ++work_;
      if (list_[k - 1].id == id) return static_cast<std::int64_t>(k - 1);
    }
    return -1;
  }
  void CloseEntry(std::size_t element) {
    for (std::size_t k = list_.size(); k > AfterMarker(); --k) {
      ++work_;
      if (list_[k - 1].element == static_cast<std::int64_t>(element)) {
        list_[k - 1].element = -1;
        return;
      }
    }
  }
  // A new formatting element: at most three alike (same name and attributes) since the last
  // marker, the earliest of them dropped.
  void AddFormatting(std::uint32_t id, std::uint64_t attributes) {
    std::size_t alike = 0;
    std::size_t earliest = 0;
    for (std::size_t k = AfterMarker(); k < list_.size(); ++k) {
      ++work_;
      if (list_[k].id == id && list_[k].attributes == attributes && alike++ == 0) earliest = k;
    }
    if (alike >= 3) list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(earliest));
    list_.push_back({id, attributes, static_cast<std::int64_t>(open_.size() - 1)});
  }
  // The formatting elements closed early are opened again, in order, before text and most
  // elements.
  void Reconstruct() {
    std::size_t k = list_.size();
    const std::size_t first = AfterMarker();
    while (k > first && list_[k - 1].element < 0) --k;
    for (; k < list_.size(); ++k) {
      work_ += kElementWork;
      Push(list_[k].id, false);
      list_[k].element = static_cast<std::int64_t>(open_.size() - 1);
    }
  }
  // The end tag of a formatting element. Where a block was opened inside it, the parser moves
  // that block out and opens the element again inside it: the nesting stays as deep, and so it
  // is counted here.
  void FormattingEnd(std::uint32_t id) {
    const std::int64_t entry = Entry(id);
    if (entry < 0) {
      const std::int64_t at = Topmost(id);
      if (at >= 0 && TopmostOf(kSpecial) <= at) PopTo(static_cast<std::size_t>(at));
      return;
    }
    const std::int64_t at = list_[static_cast<std::size_t>(entry)].element;
    if (at < 0) {
      list_.erase(list_.begin() + entry);
      return;
    }
    if (TopmostOf(kScope) > at) return;  // not in scope: ignored
    list_.erase(list_.begin() + entry);
    if (TopmostOf(kSpecial) > at)
      LeaveForBlock(static_cast<std::size_t>(at));
    else
      PopTo(static_cast<std::size_t>(at));
  }
  // A formatting element with a block (a special element) opened inside it: the parser moves
  // the block's content into a copy of the element inside the block, and the element and the
  // ordinary elements between the two leave the open elements; the block stays open.
  void LeaveForBlock(std::size_t at) {
    const std::vector<Open> above(open_.begin() + static_cast<std::ptrdiff_t>(at), open_.end());
    std::vector<std::int64_t> moved(above.size(), -1);  // the new place of each, from `at` up
    RawPopTo(at);
    bool block = false;
    for (std::size_t k = 1; k < above.size(); ++k) {
      block = block || (above[k].kinds & kSpecial);
      if (!block && !(above[k].kinds & kFormatting)) continue;
      moved[k] = static_cast<std::int64_t>(open_.size());
      RawPush(above[k]);
    }
    work_ += above.size();
    for (std::size_t k = AfterMarker(); k < list_.size(); ++k) {
      ++work_;
      const std::int64_t element = list_[k].element;
      if (element >= static_cast<std::int64_t>(at))
        list_[k].element = moved[static_cast<std::size_t>(element) - at];
    }
  }
  // The open elements changed without the list of formatting elements.
  void RawPopTo(std::size_t index) {
    while (open_.size() > index) {
      const Open& top = open_.back();
      positions_[top.id].pop_back();
      for (std::size_t k = 0; k < kCategories.size(); ++k)
        if (top.kinds & kCategories[k]) categories_[k].pop_back();
      open_.pop_back();
    }
  }
  void RawPush(const Open& element) {
    const auto index = static_cast<std::uint32_t>(open_.size());
    positions_[element.id].push_back(index);
    for (std::size_t k = 0; k < kCategories.size(); ++k)
      if (element.kinds & kCategories[k]) categories_[k].push_back(index);
    open_.push_back(element);
    deepest_ = std::max(deepest_, open_.size());
  }

  static constexpr std::array<std::uint16_t, 4> kCategories = {kSpecial, kScope, kTableScope, kItemBound};

  Names& names_;
  std::size_t max_depth_;
  std::uint64_t max_work_;
  std::vector<Open> open_;
  std::vector<std::vector<std::uint32_t>> positions_;  // by name: where it is open, bottom up
  std::array<std::vector<std::uint32_t>, 4> categories_;
  std::vector<Formatting> list_;
  std::vector<std::size_t> markers_;  // places of the markers in list_
  std::size_t deepest_ = 0;
  std::uint64_t work_ = 0;
  std::uint32_t form_, button_, li_, ol_, ul_, p_, a_, nobr_, td_, th_, tr_, dd_, dt_, tbody_, thead_, tfoot_,
      option_, optgroup_, svg_, math_, br_, table_, select_, caption_, script_, textarea_;
  bool form_open_ = false;
  std::vector<std::uint32_t> ruby_;
  std::array<std::uint32_t, kModeNames.size()> mode_names_{};
  bool foreign_mode_name_ = false;
  std::uint32_t html_ = 0, body_ = 0;
  std::uint64_t html_attributes_ = 0, body_attributes_ = 0;
};

// Where the tag that starts at `at` (on its '<') ends: after its '>', or the end of the text.
// Where the tag that starts at `at` ends (past its '>'; the text's end when it has none), read
// as the tokenizer reads a tag: quotes open a value only right after '=', and the tag closes
// itself only when "/>" ends it outside any value. Texts the pass would take for a tag and the
// parser not, or the other way round, would hide from the pass what the parser builds.
std::size_t TagEnd(std::string_view text, std::size_t at, bool& self_closing) {
  self_closing = false;
  enum class State {
    kName,
    kBeforeAttribute,
    kAttribute,
    kAfterAttribute,
    kBeforeValue,
    kUnquoted,
    kAfterQuoted
  };
  State state = State::kName;
  std::size_t i = at + 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '>') return i + 1;
    // Outside a value a '/' closes the tag itself when '>' follows, else it only ends a name.
    if (c == '/' && state != State::kUnquoted && state != State::kBeforeValue) {
      if (i + 1 < text.size() && text[i + 1] == '>') {
        self_closing = true;
        return i + 2;
      }
      state = State::kBeforeAttribute;
      ++i;
      continue;
    }
    switch (state) {
      case State::kName:
      case State::kAttribute:
      case State::kUnquoted:
        if (IsSpace(c)) {
          state = state == State::kAttribute ? State::kAfterAttribute : State::kBeforeAttribute;
        } else if (c == '=' && state == State::kAttribute) {
          state = State::kBeforeValue;
        }
        break;
      case State::kBeforeAttribute:
      case State::kAfterAttribute:
      case State::kAfterQuoted:
        if (IsSpace(c)) {
          if (state == State::kAfterQuoted) state = State::kBeforeAttribute;
        } else if (c == '=' && state == State::kAfterAttribute) {
          state = State::kBeforeValue;
        } else {
          state = State::kAttribute;  // a '=' before any name starts a name too
        }
        break;
      case State::kBeforeValue:
        if (c == '"' || c == '\'') {
          const std::size_t close = text.find(c, i + 1);
          if (close == std::string_view::npos) return text.size();
          i = close;
          state = State::kAfterQuoted;
        } else if (!IsSpace(c)) {
          state = State::kUnquoted;
        }
        break;
    }
    ++i;
  }
  return text.size();
}

// Where a comment that starts at `at` ("<!--") ends, as the tokenizer ends one: at "-->" (more
// dashes before it allowed) or "--!>", or at once for "<!-->" and "<!--->".
std::size_t CommentEnd(std::string_view text, std::size_t at) {
  std::size_t i = at + 4;
  if (i < text.size() && text[i] == '>') return i + 1;
  if (i + 1 < text.size() && text[i] == '-' && text[i + 1] == '>') return i + 2;
  for (std::size_t p = text.find("--", i); p != std::string_view::npos; p = text.find("--", p + 1)) {
    std::size_t q = p + 2;
    while (q < text.size() && text[q] == '-') ++q;
    if (q < text.size() && text[q] == '>') return q + 1;
    if (q + 1 < text.size() && text[q] == '!' && text[q + 1] == '>') return q + 2;
  }
  return text.size();
}

// The attributes in a start tag's text after its name: names, each with or without a value.
std::uint64_t CountAttributes(std::string_view tag) {
  std::uint64_t count = 0;
  std::size_t i = 0;
  while (i < tag.size()) {
    const char c = tag[i];
    if (IsSpace(c) || c == '/' || c == '>') {
      ++i;
      continue;
    }
    ++count;
    while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '/' && tag[i] != '>' && tag[i] != '=') ++i;
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
      const std::size_t close = tag.find(tag[i], i + 1);
      i = close == std::string_view::npos ? tag.size() : close + 1;
    } else {
      while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '>') ++i;
    }
  }
  return count;
}

// Finds the end tag "</name" (any case) from `from`; the text's end when there is none.
std::size_t FindEndTag(std::string_view text, std::size_t from, std::string_view name) {
  for (std::size_t i = text.find("</", from); i != std::string_view::npos; i = text.find("</", i + 2)) {
    std::size_t k = 0;
    while (k < name.size() && i + 2 + k < text.size() && LowerChar(text[i + 2 + k]) == name[k]) ++k;
    if (k == name.size()) return i;
  }
  return text.size();
}

}  // namespace

PageCost MeasurePage(std::string_view text, std::size_t max_depth, std::uint64_t max_work) {
  Names names;
  Builder builder(names, max_depth, max_work);
  std::string name;
  std::size_t i = 0;
  std::size_t text_from = 0;  // where the text since the last tag starts
  while (!builder.Done()) {
    i = text.find('<', i);
    if (i == std::string_view::npos || i + 1 >= text.size()) {
      if (text_from < text.size()) builder.Text(text.substr(text_from));
      break;
    }
    const char next = text[i + 1];
    std::size_t end = 0;
    if (next == '!') {
      // A comment; a doctype or other declaration ends at '>'.
      if (text.substr(i, 4) == "<!--") {
        end = CommentEnd(text, i);
      } else if (builder.InsideForeign() && text.substr(i, 9) == "<![CDATA[") {
        // Text up to "]]>" where SVG or MathML is the current node, else a comment up to '>'.
        // Where the two readings differ on what is markup, the page is taken as one the
        // parser cannot read.
        const std::size_t gt = text.find('>', i + 9);
        std::size_t close = text.find("]]>", i + 9);
        close = close == std::string_view::npos ? text.size() : close + 3;
        if (gt != std::string_view::npos && gt + 1 < close &&
            text.substr(gt + 1, close - gt - 1).find('<') != std::string_view::npos) {
          builder.Misread();
          break;
        }
        end = close;
      } else {
        end = text.find('>', i + 2);
        end = end == std::string_view::npos ? text.size() : end + 1;
      }
      if (end >= text.size()) break;
    } else if (next == '/' && (i + 2 >= text.size() || !IsLetter(text[i + 2]))) {
      // "</>" is dropped, "</" before anything else but a letter starts a comment up to '>'.
      if (i + 2 >= text.size()) {
        builder.Text(text.substr(text_from));
        break;
      }
      end = text.find('>', i + 2);
      if (end == std::string_view::npos) break;
      ++end;
    } else if (next == '?') {
      end = text.find('>', i + 2);
      if (end == std::string_view::npos) break;
      ++end;
    } else {
      const bool end_tag = next == '/';
      std::size_t k = i + (end_tag ? 2 : 1);
      if (k >= text.size() || !IsLetter(text[k])) {
        ++i;  // a '<' that starts no tag is text
        continue;
      }
      if (i > text_from) builder.Text(text.substr(text_from, i - text_from));
      name.clear();
      while (k < text.size() && !IsSpace(text[k]) && text[k] != '/' && text[k] != '>')
        name.push_back(LowerChar(text[k++]));
      bool self_closing = false;
      end = TagEnd(text, i, self_closing);
      const std::uint32_t id = names.Id(name);
      if (!end_tag) builder.Attributes(id, CountAttributes(text.substr(k, end - k)));
      if (end_tag) {
        builder.EndTag(id);
      } else if (builder.TakesAsRawText(id)) {
        builder.StartTag(id, 0, true);   // a leaf: its text is no markup
        if (name == "plaintext") break;  // the rest is text
        end = FindEndTag(text, end, name);
      } else {
        // Alike formatting elements have the same attributes; told apart here by their text.
        std::string_view attributes = text.substr(k, end - k);
        while (!attributes.empty() &&
               (IsSpace(attributes.back()) || attributes.back() == '>' || attributes.back() == '/'))
          attributes.remove_suffix(1);
        builder.StartTag(id, std::hash<std::string_view>{}(attributes), self_closing);
      }
      i = text_from = end;
      continue;
    }
    if (i > text_from) builder.Text(text.substr(text_from, i - text_from));
    i = text_from = end;
  }
  return builder.Cost();
}

}  // namespace platform::html::detail
