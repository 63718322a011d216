// A small XML DOM over pugixml: documents loaded from files or text, element and text nodes,
// attributes in document order, XPath selections, and saving that replaces a file atomically.
//
// Node and Attribute are light handles into their Document; they stay valid while the node
// exists in that document. A null handle answers every read with an empty result.
//
// Nothing here recurses on the document's depth, and loading, walking, saving and removing
// take time linear in the document's size, whatever its shape: documents may come from
// anywhere.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
class xml_document;
}  // namespace pugi

namespace platform::xml {

// An XPath query that cannot be compiled or evaluated.
class XPathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The outcome of a load: `ok`, or a parser message and the byte offset it refers to.
struct ParseResult {
  bool ok = false;
  std::string description;
  std::ptrdiff_t offset = 0;
  explicit operator bool() const noexcept { return ok; }
};

enum class NodeKind { Null, Document, Element, Text, Other };

// What a load does with text made only of white space. Drop: it is read nowhere (neither the
// indentation between elements nor a value of blanks). KeepValues: it is kept where it is an
// element's only content (`<key> </key>` holds " "), and dropped between elements.
enum class BlankText { Drop, KeepValues };

// Appends `text` escaped for element content (`attribute` false) or for an attribute value in
// double quotes, so that a parser reads back exactly `text`: & < > (and " in attributes) as
// entities; CR, and in attributes also LF and TAB, as character references, since a parser
// would normalise them; other control characters as character references.
void AppendEscaped(std::string& out, std::string_view text, bool attribute);

class Attribute {
 public:
  Attribute() noexcept = default;
  explicit operator bool() const noexcept { return attr_ != nullptr; }
  std::string Name() const;
  std::string Value() const;
  void SetValue(std::string_view value);

 private:
  friend class Node;
  explicit Attribute(pugi::xml_attribute_struct* a) noexcept : attr_(a) {}
  pugi::xml_attribute_struct* attr_ = nullptr;
};

class Node {
 public:
  Node() noexcept = default;
  explicit operator bool() const noexcept { return node_ != nullptr; }
  bool operator==(const Node& other) const noexcept { return node_ == other.node_; }

  NodeKind Kind() const;
  // The element's name; "#text" for text and character-data nodes, "#document" for the
  // document, "" for a null handle.
  std::string Name() const;
  // A text node's characters; "" for other nodes.
  std::string Value() const;
  void SetValue(std::string_view value);
  // The text of all descendant text nodes, in order (a text node: its value).
  std::string Text() const;
  // Replaces the element's children by one text node (none when `text` is empty).
  void SetText(std::string_view text);

  std::size_t AttributeCount() const;
  // In document order; a null handle past the end.
  Attribute AttributeAt(std::size_t index) const;
  std::vector<Attribute> Attributes() const;
  // By exact name; null when missing.
  Attribute GetAttribute(std::string_view name) const;
  // Sets the attribute, appending it when missing.
  Attribute SetAttribute(std::string_view name, std::string_view value);

  bool HasChildNodes() const;
  std::vector<Node> ChildNodes() const;
  Node FirstChild() const;
  Node NextSibling() const;
  // The element or document that holds this node; null for the document itself.
  Node Parent() const;
  // Creates an element and appends it as the last child.
  Node AppendElement(std::string_view name);
  // Removes a direct child with everything below it; false when it is not a child.
  bool RemoveChild(const Node& child);

  // XPath relative to this node. Raise XPathError when the query is not valid.
  Node SelectSingleNode(std::string_view query) const;
  std::vector<Node> SelectNodes(std::string_view query) const;

 private:
  friend class Document;
  explicit Node(pugi::xml_node_struct* n) noexcept : node_(n) {}
  pugi::xml_node_struct* node_ = nullptr;
};

class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Parses a file (a Linux path) or a text. Whitespace-only text is dropped or kept as
  // `blanks` says; comments and processing instructions are not read. Line ends in the text
  // read as LF; a character reference (&#13;) keeps its character. A text that is not
  // well-formed (also: two attributes of one name, not exactly one top element) fails, and
  // the document is then empty.
  ParseResult LoadFile(const std::string& path, BlankText blanks = BlankText::Drop);
  ParseResult LoadText(std::string_view text, BlankText blanks = BlankText::Drop);
  // Empties the document.
  void Reset();

  Node Root() const;             // the document node
  Node DocumentElement() const;  // null when there is none

  // Writes the document (declaration, elements, UTF-8, no byte-order mark, LF line ends) to a
  // temporary file "<path>.XXXXXX" and renames it over `path`, so a failed save leaves the old
  // file untouched; a successful save also removes the temporaries that interrupted saves of
  // `path` left behind. False when the file cannot be written. A shared file takes the mode of
  // the file it replaces (0666 less the umask for a new one); a private one, a program's own
  // state, is this user's alone (0600) whatever the umask or the old file's mode.
  enum class Access { Shared, Private };
  bool Save(const std::string& path, Access access = Access::Shared) const;
  // The same text as Save writes. Layout goes only between elements of element-only content
  // (one per line, indented by a tab per level up to kMaxIndent levels); an element holding
  // text is written on one line exactly as it is, so every text reads back unchanged.
  std::string ToString() const;
  static constexpr int kMaxIndent = 32;

 private:
  pugi::xml_document* doc_;
};

}  // namespace platform::xml
