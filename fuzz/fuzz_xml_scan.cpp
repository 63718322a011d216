// The one-pass check of a part's XML: whatever it lets through, a tree parser reads too, with
// the same elements in the same order, so the pass is never more lenient than the tree the
// reader once built for the check.
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "xml_scan.h"

namespace {

struct Names : platform::host::files::XmlHandler {
  std::string seen;
  void Start(std::string_view name, const std::vector<platform::host::files::XmlAttribute>& attributes) {
    seen += "<" + std::string(name) + " " + std::to_string(attributes.size());
  }
  void End(std::string_view name) { seen += "</" + std::string(name); }
};

void Walk(const pugi::xml_node& n, std::string& out) {
  std::size_t attributes = 0;
  for (auto a = n.first_attribute(); a; a = a.next_attribute()) ++attributes;
  out += "<" + std::string(n.name()) + " " + std::to_string(attributes);
  for (auto c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) Walk(c, out);
  out += "</" + std::string(n.name());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Names names;
  if (!platform::host::files::ScanXml(text, names)) return 0;
  // A document type's internal subset is skipped here, read in full by the tree parser.
  if (text.find("<!DOCTYPE") != std::string::npos) return 0;
  pugi::xml_document doc;
  const auto parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_minimal | pugi::parse_escapes,
                                      pugi::encoding_utf8);
  FUZZ_CHECK(parsed, "a part passed the check that the tree parser refuses", "text", text, "error",
             parsed.description());
  std::string tree;
  Walk(doc.document_element(), tree);
  FUZZ_CHECK(tree == names.seen, "the check saw other elements than the tree holds", "text", text, "check",
             names.seen, "tree", tree);
  return 0;
}
