// HTML documents: a page's text parsed at once (HTML5 rules, over gumbo) into an element tree
// that is inert: no script runs, nothing is fetched, no style is applied.
//
//   platform::html::Document page(reply);
//   const platform::html::Collection tables = page.All().Tags("table");
//   const platform::html::Element stock = tables.Item(33);          // null when absent
//   const std::string price = stock.Cells().Item(7).InnerText();     // "" for a null cell
//
// Element and Collection are light handles that share the document's tree: they stay valid
// after the Document object is gone. A null Element answers every read with an empty result.
//
// Nothing here recurses on the page's depth, and listing, reading text and releasing the tree
// take time linear in its size, whatever its shape: pages come from anywhere. The parser's own
// scope checks scan its open elements, and its list of formatting elements is scanned and
// reopened at many tags, so its time grows with size times depth: a page nested deeper than any
// real one (kMaxDepth), or whose tags would make the parser scan more than kMaxWork elements in
// all, is refused before it is parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::html {

namespace detail {
struct Tree;
}  // namespace detail

class Collection;

class Element {
 public:
  Element() noexcept = default;
  explicit operator bool() const noexcept { return node_ != nullptr; }
  bool operator==(const Element& other) const noexcept { return node_ == other.node_; }

  // The tag name in upper case ("TABLE", "TD"; an unknown tag as written, upper-cased); "" for
  // a null element.
  std::string TagName() const;
  // The element's rendered text: character references decoded, every run of ASCII white space
  // (blank, tab, CR, LF, FF) as one blank, each <br> as a line feed, the text of <script> and
  // <style> and all comments left out. Nothing is trimmed, and U+00A0 (&nbsp;) stays as it is.
  std::string InnerText() const;
  // For a TABLE: the TD and TH cells of the table's own rows (rows directly in the table or in
  // its THEAD, TBODY and TFOOT), in document order; cells of tables nested in a cell are not
  // among them. Empty for any other element.
  Collection Cells() const;

 private:
  friend class Collection;
  friend class Document;
  Element(std::shared_ptr<const detail::Tree> tree, const void* node) noexcept
      : tree_(std::move(tree)), node_(node) {}
  std::shared_ptr<const detail::Tree> tree_;
  const void* node_ = nullptr;  // the parser's node
};

// Elements in document order.
class Collection {
 public:
  Collection() = default;
  std::size_t Length() const noexcept { return nodes_.size(); }
  // The element at `index` (from 0), in constant time; a null element at or past the end.
  Element Item(std::size_t index) const;
  // The elements whose tag name is `name` (any letter case), in this collection's order.
  Collection Tags(std::string_view name) const;

 private:
  friend class Element;
  friend class Document;
  std::shared_ptr<const detail::Tree> tree_;
  std::vector<const void*> nodes_;
};

class Document {
 public:
  // Parses `text` (UTF-8; invalid bytes read as U+FFFD). Any text gives a document: a page
  // that is no HTML at all still has its HTML, HEAD and BODY elements.
  // A page nested more than kMaxDepth elements deep, or costing the parser more than kMaxWork,
  // is not parsed: the document is that of an empty text (HTML, HEAD and BODY alone) and
  // Refused() tells so. So is a page with SVG or MathML content that holds a table part,
  // select, template, html or frameset start tag (no real page does): the parser misreads
  // such elements as HTML and stops the process.
  explicit Document(std::string_view text);

  // Real pages nest a few dozen levels; browsers stop nesting at 512.
  static constexpr std::size_t kMaxDepth = 2000;
  // Open elements the parser scans, summed over the page's tags (an element it reopens counts
  // as 64). A real page of 1 MB (60,000 tags a few dozen levels deep) needs a few million; the
  // scans of a page at the limit take the parser about a tenth of a second.
  static constexpr std::uint64_t kMaxWork = 50'000'000;
  bool Refused() const noexcept { return refused_; }

  // Every element of the document in document order (HTML first), tables nested in tables
  // included.
  Collection All() const;
  // The rendered text of the whole document, as InnerText of its HTML element.
  std::string Text() const;

 private:
  std::shared_ptr<const detail::Tree> tree_;
  bool refused_ = false;
};

}  // namespace platform::html
