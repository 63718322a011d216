#include "platform/html/document.h"

#include <gumbo.h>

#include <cstddef>
#include <cstdlib>
#include <utility>

#include "nesting.h"

namespace platform::html {

namespace detail {

// The parser's memory: every block it holds is on one list, so that the whole tree is freed at
// once with the document, without the parser's own release, which walks the tree recursively
// and would run out of stack on a deeply nested page. Blocks the parser frees while it works
// are given back at once, so memory stays in use (and in the caches) as with plain malloc.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (Header* h = head_.next; h != &head_;) {
      Header* next = h->next;
      std::free(h);
      h = next;
    }
  }

  void* Allocate(std::size_t size) {
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    // The parser cannot take a failure; without memory there is nothing sensible to go on with.
    if (!h) std::abort();
    h->prev = &head_;
    h->next = head_.next;
    head_.next->prev = h;
    head_.next = h;
    return h + 1;
  }
  void Release(void* block) {
    if (!block) return;
    Header* h = static_cast<Header*>(block) - 1;
    h->prev->next = h->next;
    h->next->prev = h->prev;
    std::free(h);
  }

  static void* AllocateFor(void* arena, std::size_t size) {
    return static_cast<Arena*>(arena)->Allocate(size);
  }
  static void ReleaseFor(void* arena, void* block) { static_cast<Arena*>(arena)->Release(block); }

 private:
  // Two pointers keep the block that follows aligned for any type the parser stores.
  struct alignas(std::max_align_t) Header {
    Header* prev;
    Header* next;
  };
  Header head_{&head_, &head_};
};

struct Tree {
  std::string text;  // the parser's nodes point into it
  Arena arena;
  GumboOutput* output = nullptr;
  std::vector<const void*> all;  // every element, document order
};

}  // namespace detail

namespace {

using Node = GumboNode;

const Node* AsNode(const void* node) { return static_cast<const Node*>(node); }

bool IsElement(const Node* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool IsHtml(const Node* node, GumboTag tag) {
  return IsElement(node) && node->v.element.tag == tag &&
         node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

const GumboVector* Children(const Node* node) {
  if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
  if (IsElement(node)) return &node->v.element.children;
  return nullptr;
}

const Node* Child(const GumboVector* children, unsigned i) {
  return static_cast<const Node*>(children->data[i]);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// The name of an element the parser does not know, as the page wrote it.
std::string_view UnknownName(const Node* node) {
  GumboStringPiece piece = node->v.element.original_tag;
  if (!piece.data || piece.length == 0) return {};
  gumbo_tag_from_original_text(&piece);
  return {piece.data, piece.length};
}

// Visits every node below `top` in document order, without recursion. `visit` returns false
// to skip a node's children.
template <class Visit>
void Walk(const Node* top, Visit&& visit) {
  struct Frame {
    const GumboVector* children;
    unsigned next;
  };
  std::vector<Frame> stack;
  if (const GumboVector* children = Children(top)) stack.push_back({children, 0});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.children->length) {
      stack.pop_back();
      continue;
    }
    const Node* node = Child(frame.children, frame.next++);
    if (!visit(node)) continue;
    if (const GumboVector* children = Children(node); children && children->length > 0)
      stack.push_back({children, 0});
  }
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string RenderedText(const Node* top) {
  std::string out;
  bool blank = false;  // the last character written is a blank from white space
  Walk(top, [&](const Node* node) {
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE: {
        const char* text = node->v.text.text;
        for (const char* p = text; p && *p; ++p) {
          if (IsAsciiSpace(*p)) {
            if (!blank) out += ' ';
            blank = true;
          } else {
            out += *p;
            blank = false;
          }
        }
        return false;
      }
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        if (IsHtml(node, GUMBO_TAG_BR)) {
          out += '\n';
          blank = false;
          return false;
        }
        return !IsHtml(node, GUMBO_TAG_SCRIPT) && !IsHtml(node, GUMBO_TAG_STYLE);
      default:
        return false;  // comments
    }
  });
  return out;
}

}  // namespace

std::string Element::TagName() const {
  if (!node_) return {};
  const Node* node = AsNode(node_);
  std::string name;
  if (node->v.element.tag != GUMBO_TAG_UNKNOWN)
    name = gumbo_normalized_tagname(node->v.element.tag);
  else
    name = std::string(UnknownName(node));
  for (char& c : name) c = Upper(c);
  return name;
}

std::string Element::InnerText() const {
  if (!node_) return {};
  return RenderedText(AsNode(node_));
}

Collection Element::Cells() const {
  Collection cells;
  cells.tree_ = tree_;
  if (!node_ || !IsHtml(AsNode(node_), GUMBO_TAG_TABLE)) return cells;
  auto add_row = [&](const Node* row) {
    const GumboVector* children = Children(row);
    for (unsigned i = 0; i < children->length; ++i) {
      const Node* cell = Child(children, i);
      if (IsHtml(cell, GUMBO_TAG_TD) || IsHtml(cell, GUMBO_TAG_TH)) cells.nodes_.push_back(cell);
    }
  };
  const GumboVector* parts = Children(AsNode(node_));
  for (unsigned i = 0; i < parts->length; ++i) {
    const Node* part = Child(parts, i);
    if (IsHtml(part, GUMBO_TAG_TR)) {
      add_row(part);
    } else if (IsHtml(part, GUMBO_TAG_TBODY) || IsHtml(part, GUMBO_TAG_THEAD) ||
               IsHtml(part, GUMBO_TAG_TFOOT)) {
      const GumboVector* rows = Children(part);
      for (unsigned j = 0; j < rows->length; ++j)
        if (IsHtml(Child(rows, j), GUMBO_TAG_TR)) add_row(Child(rows, j));
    }
  }
  return cells;
}

Element Collection::Item(std::size_t index) const {
  if (index >= nodes_.size()) return {};
  return Element(tree_, nodes_[index]);
}

Collection Collection::Tags(std::string_view name) const {
  Collection out;
  out.tree_ = tree_;
  const GumboTag tag =
      name.empty() ? GUMBO_TAG_UNKNOWN : gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size()));
  for (const void* p : nodes_) {
    const Node* node = AsNode(p);
    const GumboTag own = node->v.element.tag;
    const bool match = tag != GUMBO_TAG_UNKNOWN
                           ? own == tag
                           : own == GUMBO_TAG_UNKNOWN && !name.empty() && SameNoCase(UnknownName(node), name);
    if (match) out.nodes_.push_back(p);
  }
  return out;
}

Document::Document(std::string_view text) {
  auto tree = std::make_shared<detail::Tree>();
  const detail::PageCost cost = detail::MeasurePage(text, kMaxDepth, kMaxWork);
  refused_ = cost.depth > kMaxDepth || cost.work > kMaxWork || cost.foreign_mode_name;
  if (!refused_) tree->text.assign(text);
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &detail::Arena::AllocateFor;
  options.deallocator = &detail::Arena::ReleaseFor;
  options.userdata = &tree->arena;
  options.max_errors = 0;  // parse errors are not reported; keeping them would only cost
  tree->output = gumbo_parse_with_options(&options, tree->text.data(), tree->text.size());
  Walk(tree->output->document, [&](const Node* node) {
    if (!IsElement(node)) return false;
    tree->all.push_back(node);
    return true;
  });
  tree_ = std::move(tree);
}

Collection Document::All() const {
  Collection all;
  all.tree_ = tree_;
  all.nodes_ = tree_->all;
  return all;
}

std::string Document::Text() const { return RenderedText(tree_->output->root); }

}  // namespace platform::html
