// A small XML DOM over pugixml: documents loaded from files or text, element and text nodes,
// attributes in document order, XPath selections, and saving that replaces a file atomically.
//
// Node and Attribute are light handles into their Document; they stay valid while the node
// exists in that document. A null handle answers every read with an empty result.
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

  // Parses a file (a Linux path) or a text. Whitespace-only text between elements is dropped;
  // comments and processing instructions are not read. On failure the document is empty.
  ParseResult LoadFile(const std::string& path);
  ParseResult LoadText(std::string_view text);
  // Empties the document.
  void Reset();

  Node Root() const;             // the document node
  Node DocumentElement() const;  // null when there is none

  // Writes the document (declaration, tab-indented elements, UTF-8, no byte-order mark) to a
  // temporary file beside `path` and renames it over `path`, so a failed save leaves the old
  // file untouched. False when the file cannot be written.
  bool Save(const std::string& path) const;
  // The same text as Save writes.
  std::string ToString() const;

 private:
  pugi::xml_document* doc_;
};

}  // namespace platform::xml
