#include "platform/xml/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <pugixml.hpp>
#include <utility>

namespace platform::xml {

namespace {

constexpr unsigned kParseOptions = pugi::parse_default;  // no whitespace-only text, no comments

pugi::xml_node N(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

bool IsTextKind(pugi::xml_node_type t) { return t == pugi::node_pcdata || t == pugi::node_cdata; }

void CollectText(pugi::xml_node node, std::string& out) {
  if (IsTextKind(node.type())) {
    out += node.value();
    return;
  }
  for (pugi::xml_node child : node.children()) CollectText(child, out);
}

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

// pugixml accepts a few texts that are not well-formed XML; refuse them as other parsers do.
bool HasDuplicateAttributes(pugi::xml_node node) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
      if (std::string_view(a.name()) == b.name()) return true;
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && HasDuplicateAttributes(child)) return true;
  return false;
}

ParseResult CheckWellFormed(const pugi::xml_document& doc, ParseResult result) {
  if (!result) return result;
  int elements = 0;
  for (pugi::xml_node child : doc.children()) {
    if (child.type() == pugi::node_element) ++elements;
    if (IsTextKind(child.type())) elements = 2;  // text outside the root element
  }
  if (elements != 1) return ParseResult{false, "Only one top level element is allowed", 0};
  if (HasDuplicateAttributes(doc.document_element()))
    return ParseResult{false, "Duplicate attribute", 0};
  return result;
}

class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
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
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// --- Attribute -------------------------------------------------------------------------

std::string Attribute::Name() const { return pugi::xml_attribute(attr_).name(); }
std::string Attribute::Value() const { return pugi::xml_attribute(attr_).value(); }
void Attribute::SetValue(std::string_view value) {
  pugi::xml_attribute(attr_).set_value(std::string(value).c_str());
}

// --- Node ------------------------------------------------------------------------------

NodeKind Node::Kind() const {
  switch (N(node_).type()) {
    case pugi::node_null: return NodeKind::Null;
    case pugi::node_document: return NodeKind::Document;
    case pugi::node_element: return NodeKind::Element;
    case pugi::node_pcdata:
    case pugi::node_cdata: return NodeKind::Text;
    default: return NodeKind::Other;
  }
}

std::string Node::Name() const {
  const pugi::xml_node n = N(node_);
  switch (n.type()) {
    case pugi::node_null: return {};
    case pugi::node_document: return "#document";
    case pugi::node_pcdata:
    case pugi::node_cdata: return "#text";
    case pugi::node_comment: return "#comment";
    default: return n.name();
  }
}

std::string Node::Value() const {
  const pugi::xml_node n = N(node_);
  return IsTextKind(n.type()) ? std::string(n.value()) : std::string();
}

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
  if (n.type() != pugi::node_element) {
    SetValue(text);
    return;
  }
  while (pugi::xml_node child = n.first_child()) n.remove_child(child);
  if (!text.empty()) n.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

std::size_t Node::AttributeCount() const {
  std::size_t count = 0;
  for (pugi::xml_attribute a = N(node_).first_attribute(); a; a = a.next_attribute()) ++count;
  return count;
}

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

Attribute Node::GetAttribute(std::string_view name) const {
  for (pugi::xml_attribute a = N(node_).first_attribute(); a; a = a.next_attribute())
    if (name == a.name()) return Attribute(a.internal_object());
  return Attribute();
}

Attribute Node::SetAttribute(std::string_view name, std::string_view value) {
  Attribute a = GetAttribute(name);
  if (!a) {
    pugi::xml_node n = N(node_);
    if (n.type() != pugi::node_element) return Attribute();
    a = Attribute(n.append_attribute(std::string(name).c_str()).internal_object());
  }
  a.SetValue(value);
  return a;
}

bool Node::HasChildNodes() const { return static_cast<bool>(N(node_).first_child()); }

std::vector<Node> Node::ChildNodes() const {
  std::vector<Node> out;
  for (pugi::xml_node child : N(node_).children()) out.push_back(Node(child.internal_object()));
  return out;
}

Node Node::FirstChild() const { return Node(N(node_).first_child().internal_object()); }

Node Node::AppendElement(std::string_view name) {
  pugi::xml_node n = N(node_);
  if (n.type() != pugi::node_element && n.type() != pugi::node_document) return Node();
  return Node(n.append_child(std::string(name).c_str()).internal_object());
}

bool Node::RemoveChild(const Node& child) {
  pugi::xml_node c = N(child.node_);
  if (!c || c.parent() != N(node_)) return false;
  return N(node_).remove_child(c);
}

Node Node::SelectSingleNode(std::string_view query) const {
  const pugi::xpath_query compiled = Compile(query);
  if (!node_) return Node();
  try {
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
Document::Document(Document&& other) noexcept : doc_(std::exchange(other.doc_, new pugi::xml_document)) {}
Document& Document::operator=(Document&& other) noexcept {
  std::swap(doc_, other.doc_);
  return *this;
}

ParseResult Document::LoadFile(const std::string& path) {
  const ParseResult result =
      CheckWellFormed(*doc_, FromPugi(doc_->load_file(path.c_str(), kParseOptions)));
  if (!result) doc_->reset();
  return result;
}

ParseResult Document::LoadText(std::string_view text) {
  const ParseResult result =
      CheckWellFormed(*doc_, FromPugi(doc_->load_buffer(text.data(), text.size(), kParseOptions)));
  if (!result) doc_->reset();
  return result;
}

void Document::Reset() { doc_->reset(); }

Node Document::Root() const { return Node(doc_->internal_object()); }
Node Document::DocumentElement() const { return Node(doc_->document_element().internal_object()); }

std::string Document::ToString() const {
  std::string out;
  StringWriter writer(out);
  doc_->save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
  return out;
}

bool Document::Save(const std::string& path) const {
  if (path.empty()) return false;
  const std::string text = ToString();
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, NewFileMode(path)) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace platform::xml
