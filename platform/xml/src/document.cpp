/*
 * Loads XML through pugixml, hands out its nodes and attributes as thin pointer handles, and
 * writes the tree back with a serialiser of its own. A load parses, applies stricter
 * well-formedness checks, then drops empty CDATA sections; a failure at either of the first two
 * steps resets the document. Handles keep no state besides the pointer, so an edit through one is
 * seen through the others. Subtree walks, removal and writing follow parent and sibling links in
 * loops, so deep nesting does not use up the stack. Save builds the whole text in memory before it
 * touches the disk, then goes through a temporary file and a rename.
 */
#include "platform/xml/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <pugixml.hpp>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/system/save_temporary.h"

namespace platform::xml {

namespace {

// No whitespace-only text (or, for values, none between elements), no comments, no PIs.
unsigned ParseOptions(BlankText blanks) {
  // The single flag keeps a blank text only where it is the sole child of its element, so the line
  // breaks between elements are dropped in both modes.
  return blanks == BlankText::KeepValues ? pugi::parse_default | pugi::parse_ws_pcdata_single
                                         : pugi::parse_default;
}

// A null pointer becomes a null pugixml node, which answers reads with empty results; the null
// handles of Node rely on this.
pugi::xml_node N(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

bool IsTextKind(pugi::xml_node_type t) { return t == pugi::node_pcdata || t == pugi::node_cdata; }

// The node after `node` in document order within the subtree of `top` (null past its end);
// `descend` false skips the children of `node`.
pugi::xml_node NextInSubtree(pugi::xml_node node, pugi::xml_node top, bool descend = true) {
  if (descend && node.first_child()) return node.first_child();
  // Climbs until an ancestor has a next sibling, and stops at `top` so that the walk never leaves
  // the subtree. For a(b(c), d) with top a, the order is a, b, c, d, then null.
  while (node && node != top) {
    if (node.next_sibling()) return node.next_sibling();
    node = node.parent();
  }
  return pugi::xml_node();
}

// Starts at `top` itself, so a text node yields its own value.
void CollectText(pugi::xml_node top, std::string& out) {
  for (pugi::xml_node n = top; n; n = NextInSubtree(n, top))
    if (IsTextKind(n.type())) out += n.value();
}

// Removes everything below `top`, leaves first: pugixml frees a removed node's subtree
// recursively, so it is only ever handed nodes without children.
void RemoveDescendants(pugi::xml_node top) {
  // Goes down to a first leaf, removes it, and resumes at its parent, which then offers its next
  // child or has become a leaf itself. Each node is entered and removed once, so the time stays
  // linear; `top` remains, with its attributes.
  pugi::xml_node n = top;
  while (true) {
    if (pugi::xml_node child = n.first_child()) {
      n = child;
      continue;
    }
    if (n == top) return;
    pugi::xml_node parent = n.parent();
    parent.remove_child(n);
    n = parent;
  }
}

// A bad query shows up as an exception or as a failed result, depending on how pugixml is built;
// both leave here as XPathError. The copy supplies the terminating zero that pugixml needs.
pugi::xpath_query Compile(std::string_view query) {
  const std::string text(query);
  try {
    pugi::xpath_query compiled(text.c_str());
    if (!compiled.result()) throw XPathError(compiled.result().description());
    return compiled;
  } catch (const pugi::xpath_exception& e) {
    throw XPathError(e.what());
  }
}

ParseResult FromPugi(const pugi::xml_parse_result& r) {
  ParseResult result;
  result.ok = static_cast<bool>(r);
  if (!result.ok) {
    result.description = r.description();
    result.offset = r.offset;
  }
  return result;
}

// `seen` belongs to the caller so that one set serves the whole walk. It holds views of names
// inside the document, which must not change meanwhile. Elements with fewer than two attributes
// return before touching it.
bool HasDuplicateAttribute(pugi::xml_node element, std::unordered_set<std::string_view>& seen) {
  pugi::xml_attribute first = element.first_attribute();
  if (!first || !first.next_attribute()) return false;
  seen.clear();
  for (pugi::xml_attribute a = first; a; a = a.next_attribute())
    if (!seen.insert(a.name()).second) return true;
  return false;
}

// pugixml accepts a few texts that are not well-formed XML; refuse them as other parsers do.
ParseResult CheckWellFormed(const pugi::xml_document& doc, ParseResult result) {
  if (!result) return result;
  int elements = 0;
  for (pugi::xml_node child : doc.children()) {
    if (child.type() == pugi::node_element) ++elements;
    // Setting 2 forces a refusal whatever the order: an element followed by text goes 1, 2, and
    // text followed by an element goes 2, 3. Neither ends at 1.
    if (IsTextKind(child.type())) elements = 2;  // text outside the root element
  }
  if (elements != 1) return ParseResult{false, "Only one top level element is allowed", 0};
  std::unordered_set<std::string_view> seen;
  const pugi::xml_node root = doc.document_element();
  for (pugi::xml_node n = root; n; n = NextInSubtree(n, root))
    if (n.type() == pugi::node_element && HasDuplicateAttribute(n, seen))
      return ParseResult{false, "Duplicate attribute", 0};
  return result;
}

// An empty CDATA section holds no characters and is written as nothing: it is no node of the
// tree, so that a document saved and read again is the tree it was.
void DropEmptyCData(pugi::xml_document& doc) {
  // Collected first and removed afterwards, because the walk needs the sibling and parent links of
  // the node it stands on.
  std::vector<pugi::xml_node> empty;
  const pugi::xml_node root = doc.document_element();
  for (pugi::xml_node n = root; n; n = NextInSubtree(n, root))
    if (n.type() == pugi::node_cdata && *n.value() == '\0') empty.push_back(n);
  for (pugi::xml_node n : empty) n.parent().remove_child(n);
}

// --- writing ---------------------------------------------------------------------------

void Indent(std::string& out, int depth) {
  // Depth 40 still gives 32 tabs. Without the limit, a chain of nested elements would produce tabs
  // in proportion to the square of its depth.
  out.append(static_cast<std::size_t>(std::min(depth, Document::kMaxIndent)), '\t');
}

// Leaves the tag open, so that the caller can end it with ">" or " />" once it knows whether there
// is content.
void StartTag(std::string& out, pugi::xml_node element) {
  out += '<';
  out += element.name();
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    out += ' ';
    out += a.name();
    out += "=\"";
    AppendEscaped(out, a.value(), true);
    out += '"';
  }
}

void EndTag(std::string& out, pugi::xml_node element) {
  out += "</";
  out += element.name();
  out += '>';
}

enum class Content { Empty, Text, Elements, Mixed };

// A child that is not text counts as an element. Layout may be added only for Elements, as added
// white space would become part of the value in Text or Mixed.
Content ContentOf(pugi::xml_node element) {
  bool text = false, elements = false;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    (IsTextKind(child.type()) ? text : elements) = true;
  if (text && elements) return Content::Mixed;
  if (elements) return Content::Elements;
  return text ? Content::Text : Content::Empty;
}

// A CDATA section of blanks only: written as text, it would read back as layout and be
// dropped, so it stays a CDATA section. (A carriage return would read back as a line feed
// there; such a section is written as text, with the return as a reference.)
bool IsBlankCData(pugi::xml_node n) {
  // An empty section has to be excluded here, since the loop below would find nothing to object to
  // and call it blank.
  if (n.type() != pugi::node_cdata || *n.value() == '\0') return false;
  for (const char* c = n.value(); *c; ++c)
    if (*c != ' ' && *c != '\t' && *c != '\n') return false;
  return true;
}

// The element with all it holds on one line, nothing added between its nodes.
void WriteInline(std::string& out, pugi::xml_node top) {
  // Start tags are written on the way down and end tags on the climb back. For <a>x<b/>y</a>:
  // "<a>", "x", "<b />", "y", and then the climb from y writes "</a>".
  pugi::xml_node n = top;
  while (n) {
    bool descend = false;
    if (IsBlankCData(n)) {
      out += "<![CDATA[";
      out += n.value();
      out += "]]>";
    } else if (IsTextKind(n.type())) {
      AppendEscaped(out, n.value(), false);
    } else if (n.type() == pugi::node_element) {
      StartTag(out, n);
      if (n.first_child()) {
        out += '>';
        descend = true;
      } else {
        out += " />";
      }
    }
    if (descend) {
      n = n.first_child();
      continue;
    }
    // Close the elements this node ends.
    while (n != top && !n.next_sibling()) {
      n = n.parent();
      EndTag(out, n);
    }
    // Being at `top` means the element is finished, even when `top` has siblings of its own; those
    // are left to the caller.
    n = n == top ? pugi::xml_node() : n.next_sibling();
  }
}

// Each top-level element on its lines: element-only content indented a level deeper, any
// element holding text on one line.
void WriteDocument(std::string& out, const pugi::xml_document& doc) {
  out += "<?xml version=\"1.0\"?>\n";
  for (pugi::xml_node top = doc.first_child(); top; top = top.next_sibling()) {
    if (top.type() != pugi::node_element) continue;
    pugi::xml_node n = top;
    int depth = 0;
    while (n) {
      bool descend = false;
      if (n.type() == pugi::node_element) {
        Indent(out, depth);
        // Elements also guarantees a first child, which the descent below depends on. Other
        // elements are written whole by WriteInline, so this loop does not enter them.
        if (ContentOf(n) == Content::Elements) {
          StartTag(out, n);
          out += ">\n";
          descend = true;
        } else {
          WriteInline(out, n);
          out += '\n';
        }
      }
      if (descend) {
        n = n.first_child();
        ++depth;
        continue;
      }
      // Each step up closes one element at its own depth, so `depth` is back at 0 when `top`
      // closes. For <a><b>x</b><c/></a> the lines are <a>, tab <b>x</b>, tab <c />, </a>.
      while (n != top && !n.next_sibling()) {
        n = n.parent();
        --depth;
        Indent(out, depth);
        EndTag(out, n);
        out += '\n';
      }
      n = n == top ? pugi::xml_node() : n.next_sibling();
    }
  }
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the data: if 4096 of 10000 bytes go out, the next call starts
    // at 4096 with 5904 left. An interrupted call is repeated; other errors end the save.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

mode_t NewFileMode(const std::string& path) {
  struct stat st {};
  // Keeps the permission bits together with set-user-ID, set-group-ID and sticky, and masks off
  // the file type.
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  // The mask can be read only by setting it, so it is put back at once. With a mask of 022 a new
  // file gets 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (const char ch : text) {
    // Bytes of multi-byte UTF-8 characters can be negative as plain char and would then pass the
    // control character test below; as unsigned they are 0x80 or more and are copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&':
        out += "&amp;";
        // `continue` moves on to the next character, while a `break` from the switch leads to the
        // control character test below.
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        if (attribute) {
          out += "&quot;";
          continue;
        }
        break;
      case '\n':
      case '\t':
        if (!attribute) {
          out += ch;
          continue;
        }
        break;
      default:
        break;
    }
    if (c < 0x20) {
      out += "&#";
      // Two digits are enough, as c is below 32: a TAB in an attribute becomes "&#9;", a line feed
      // "&#10;".
      if (c >= 10) out += static_cast<char>('0' + c / 10);
      out += static_cast<char>('0' + c % 10);
      out += ';';
    } else {
      out += ch;
    }
  }
}

// --- Attribute -------------------------------------------------------------------------

std::string Attribute::Name() const { return pugi::xml_attribute(attr_).name(); }
std::string Attribute::Value() const { return pugi::xml_attribute(attr_).value(); }
// pugixml takes a zero-terminated string here, so the value ends at its first zero byte. On a null
// handle nothing happens.
void Attribute::SetValue(std::string_view value) {
  pugi::xml_attribute(attr_).set_value(std::string(value).c_str());
}

// --- Node ------------------------------------------------------------------------------

NodeKind Node::Kind() const {
  switch (N(node_).type()) {
    case pugi::node_null:
      return NodeKind::Null;
    case pugi::node_document:
      return NodeKind::Document;
    case pugi::node_element:
      return NodeKind::Element;
    case pugi::node_pcdata:
    case pugi::node_cdata:
      return NodeKind::Text;
    default:
      return NodeKind::Other;
  }
}

// Text and CDATA share one name, just as Kind reports both as Text, so callers need not tell them
// apart.
std::string Node::Name() const {
  const pugi::xml_node n = N(node_);
  switch (n.type()) {
    case pugi::node_null:
      return {};
    case pugi::node_document:
      return "#document";
    case pugi::node_pcdata:
    case pugi::node_cdata:
      return "#text";
    case pugi::node_comment:
      return "#comment";
    default:
      return n.name();
  }
}

std::string Node::Value() const {
  const pugi::xml_node n = N(node_);
  return IsTextKind(n.type()) ? std::string(n.value()) : std::string();
}

// Nodes other than text are left as they are; the text of an element is replaced through SetText.
void Node::SetValue(std::string_view value) {
  pugi::xml_node n = N(node_);
  if (IsTextKind(n.type())) n.set_value(std::string(value).c_str());
}

std::string Node::Text() const {
  std::string out;
  if (node_) CollectText(N(node_), out);
  return out;
}

void Node::SetText(std::string_view text) {
  pugi::xml_node n = N(node_);
  // A text node gets the new value itself; for the document node or a null handle SetValue does
  // nothing.
  if (n.type() != pugi::node_element) {
    SetValue(text);
    return;
  }
  // Handles to the old descendants are invalid from here on. The attributes of the element are
  // kept.
  RemoveDescendants(n);
  if (!text.empty()) n.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

std::size_t Node::AttributeCount() const {
  std::size_t count = 0;
  for (pugi::xml_attribute a = N(node_).first_attribute(); a; a = a.next_attribute()) ++count;
  return count;
}

// Walks from the first attribute on each call, so Attributes() is the cheaper way to visit them
// all. With two attributes, index 5 runs off the list and gives a null handle.
Attribute Node::AttributeAt(std::size_t index) const {
  pugi::xml_attribute a = N(node_).first_attribute();
  for (; a && index > 0; --index) a = a.next_attribute();
  return Attribute(a.internal_object());
}

std::vector<Attribute> Node::Attributes() const {
  std::vector<Attribute> out;
  for (pugi::xml_attribute a = N(node_).first_attribute(); a; a = a.next_attribute())
    out.push_back(Attribute(a.internal_object()));
  return out;
}

// Compares byte for byte, so case matters.
Attribute Node::GetAttribute(std::string_view name) const {
  for (pugi::xml_attribute a = N(node_).first_attribute(); a; a = a.next_attribute())
    if (name == a.name()) return Attribute(a.internal_object());
  return Attribute();
}

// An existing attribute keeps its place in the order and changes only its value.
Attribute Node::SetAttribute(std::string_view name, std::string_view value) {
  Attribute a = GetAttribute(name);
  if (!a) {
    pugi::xml_node n = N(node_);
    // Only elements carry attributes: on other nodes, and on a null handle, nothing is changed and
    // the result is null.
    if (n.type() != pugi::node_element) return Attribute();
    a = Attribute(n.append_attribute(std::string(name).c_str()).internal_object());
  }
  a.SetValue(value);
  return a;
}

bool Node::HasChildNodes() const { return static_cast<bool>(N(node_).first_child()); }

// The list is a snapshot, so a caller can remove the child at hand without losing its place in the
// loop.
std::vector<Node> Node::ChildNodes() const {
  std::vector<Node> out;
  for (pugi::xml_node child : N(node_).children()) out.push_back(Node(child.internal_object()));
  return out;
}

Node Node::FirstChild() const { return Node(N(node_).first_child().internal_object()); }
Node Node::NextSibling() const { return Node(N(node_).next_sibling().internal_object()); }
Node Node::Parent() const { return Node(N(node_).parent().internal_object()); }

// Text nodes and null handles cannot hold children and give a null handle back.
Node Node::AppendElement(std::string_view name) {
  pugi::xml_node n = N(node_);
  if (n.type() != pugi::node_element && n.type() != pugi::node_document) return Node();
  return Node(n.append_child(std::string(name).c_str()).internal_object());
}

bool Node::RemoveChild(const Node& child) {
  pugi::xml_node c = N(child.node_);
  // A grandchild is refused, because only the direct parent can unlink a node. The null test comes
  // first: a null child has a null parent, which would match a null handle.
  if (!c || c.parent() != N(node_)) return false;
  // Empties the child first, so that the call below frees a single node and does not recurse.
  // `child` and handles below it are invalid afterwards.
  RemoveDescendants(c);
  return N(node_).remove_child(c);
}

Node Node::SelectSingleNode(std::string_view query) const {
  // Compiled before the null test, so a malformed query raises even on a null handle.
  const pugi::xpath_query compiled = Compile(query);
  if (!node_) return Node();
  try {
    // A query such as count(item) compiles but yields a number, which pugixml reports only on
    // evaluation; hence the second catch. If the match is an attribute, the result is a null
    // handle.
    return Node(N(node_).select_node(compiled).node().internal_object());
  } catch (const pugi::xpath_exception& e) {
    throw XPathError(e.what());
  }
}

std::vector<Node> Node::SelectNodes(std::string_view query) const {
  const pugi::xpath_query compiled = Compile(query);
  std::vector<Node> out;
  if (!node_) return out;
  try {
    // Attribute matches have no node and are left out, so the list can be shorter than the set the
    // query selected.
    for (const pugi::xpath_node& x : N(node_).select_nodes(compiled))
      if (x.node()) out.push_back(Node(x.node().internal_object()));
  } catch (const pugi::xpath_exception& e) {
    throw XPathError(e.what());
  }
  return out;
}

// --- Document --------------------------------------------------------------------------

Document::Document() : doc_(new pugi::xml_document) {}
Document::~Document() { delete doc_; }
// The moved-from document stays a usable empty one; out of memory there ends the program, as a
// move may not throw.
// NOLINTNEXTLINE(bugprone-unhandled-exception-at-new)
Document::Document(Document&& other) noexcept : doc_(std::exchange(other.doc_, new pugi::xml_document)) {}
// Swapping allocates nothing and leaves `other` with the former content of this document, which
// lives until `other` is destroyed, reset or loaded again.
Document& Document::operator=(Document&& other) noexcept {
  std::swap(doc_, other.doc_);
  return *this;
}

ParseResult Document::LoadFile(const std::string& path, BlankText blanks) {
  // Loading discards the previous tree, so older handles into this document become invalid,
  // whether or not the load succeeds.
  ParseResult result = CheckWellFormed(*doc_, FromPugi(doc_->load_file(path.c_str(), ParseOptions(blanks))));
  // A failed parse can leave a partial tree, and a failed check leaves a complete one; the reset
  // removes both.
  if (!result)
    doc_->reset();
  else
    DropEmptyCData(*doc_);
  return result;
}

ParseResult Document::LoadText(std::string_view text, BlankText blanks) {
  ParseResult result =
      CheckWellFormed(*doc_, FromPugi(doc_->load_buffer(text.data(), text.size(), ParseOptions(blanks))));
  if (!result)
    doc_->reset();
  else
    DropEmptyCData(*doc_);
  return result;
}

void Document::Reset() { doc_->reset(); }

Node Document::Root() const { return Node(doc_->internal_object()); }
Node Document::DocumentElement() const { return Node(doc_->document_element().internal_object()); }

std::string Document::ToString() const {
  std::string out;
  WriteDocument(out, *doc_);
  return out;
}

bool Document::Save(const std::string& path, Access access) const {
  if (path.empty()) return false;
  const std::string text = ToString();
  const std::string prefix = path + ".";
  std::string temp;
  // Fills `temp` with the name it created, which the commit or the discard below needs.
  const int fd = platform::system::CreateSaveTemporary(prefix, temp);
  if (fd < 0) return false;
  // Renamed while still open, so that the temporary stays locked until it is the file.
  const mode_t mode = access == Access::Private ? 0600 : NewFileMode(path);
  // The order matters: the mode is set before any data goes in, and the data is flushed to disk
  // before the rename, so a crash cannot leave `path` naming a half-written file. The first step
  // that fails skips the rest, and the old file stays in place.
  const bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0 &&
                  platform::system::CommitSaveTemporary(temp, path);
  if (!ok) platform::system::DiscardSaveTemporary(temp);
  ::close(fd);
  if (ok) platform::system::RemoveStaleSaveTemporaries(prefix);
  return ok;
}

}  // namespace platform::xml
