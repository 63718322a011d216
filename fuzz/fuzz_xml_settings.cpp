// XML settings: any text either loads or is refused as a parser error; a loaded document saved
// and loaded again holds the same sections, keys and values; a
// value stored under a section and key reads back as stored, before and after a reload. The
// XML layer beneath: a document written out and read again is the same tree.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cvdl/cxml_settings.h"
#include "fuzz_support.h"
#include "platform/automation/error.h"
#include "platform/xml/document.h"

namespace {

namespace pa = platform::automation;
namespace px = platform::xml;

const char kDefault[] = "<?xml version=\"1.0\"?>\r\n<sections name=\"XML settings file\">\r\n</sections>\r\n";

std::string ErrorText(const pa::Error& e) { return "error " + std::to_string(e.Number()); }

// Every section, its keys and their values, as the class reports them.
std::string Values(cvdl::CXMLSettings& s) {
  std::string out;
  std::vector<std::string> sections;
  s.EnumerateAllSections(sections);
  for (const std::string& section : sections) {
    out += "[" + section + "]\n";
    std::vector<std::string> keys;
    try {
      s.EnumerateAllKeys(section, keys);
    } catch (const pa::Error& e) {
      out += ErrorText(e) + "\n";
    }
    for (const std::string& key : keys) {
      out += key + "=";
      try {
        out += s.GetSetting(section, key, "<none>");
      } catch (const pa::Error& e) {
        out += ErrorText(e);
      }
      out += "\n";
    }
  }
  return out;
}

// The tree below a node, without recursion: kinds, names, attributes and text. Neighbouring
// text nodes count as one (instructions and comments that parted them are not read).
std::string Tree(const px::Node& top) {
  std::string out;
  std::vector<std::pair<px::Node, int>> stack{{top, 0}};
  int text_depth = -1;  // depth of the node just written when it is text
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    const bool text = node.Kind() == px::NodeKind::Text;
    // In this order a node right after a text node, at its depth, is its next sibling.
    if (text && depth == text_depth) {
      out.insert(out.size() - 2, node.Value());  // inside the previous text's quotes
      continue;
    }
    text_depth = text ? depth : -1;
    out += std::string(static_cast<std::size_t>(depth), ' ') + std::to_string(static_cast<int>(node.Kind())) +
           " " + node.Name() + " \"" + node.Value() + "\"";
    for (const px::Attribute& a : node.Attributes()) out += " " + a.Name() + "=\"" + a.Value() + "\"";
    out += "\n";
    const std::vector<px::Node> children = node.ChildNodes();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth + 1);
  }
  return out;
}

void DocumentRoundTrip(const std::string& text) {
  px::Document first;
  if (!first.LoadText(text)) return;
  const std::string saved = first.ToString();
  px::Document second;
  FUZZ_CHECK(second.LoadText(saved).ok, "a saved document does not load", "text", text, "saved", saved);
  FUZZ_CHECK(Tree(second.Root()) == Tree(first.Root()), "a saved document loads as another tree", "text",
             text, "first", Tree(first.Root()), "second", Tree(second.Root()));
  FUZZ_CHECK(second.ToString() == saved, "a document saves differently after a reload", "first", saved,
             "second", second.ToString());
}

void SettingsRoundTrip(const std::string& text) {
  cvdl::CXMLSettings s;
  try {
    s.XMLString(text);
  } catch (const pa::Error& e) {
    FUZZ_CHECK(e.Number() == cvdl::eErrXMLSettings_ParserError, "a text is refused with another error",
               "text", text, "error", ErrorText(e));
    return;
  }
  // Keys that hold elements, or more than one node (text beside CDATA, comments or processing
  // instructions), hold no plain value (only their first node is read): such documents are only
  // loaded.
  {
    px::Document d;
    if (d.LoadText(text) && !d.Root().SelectNodes("//key[* or count(node()) > 1]").empty()) return;
  }
  const std::string values = Values(s);
  std::string saved;
  try {
    saved = s.XMLString();
  } catch (const pa::Error& e) {
    FUZZ_CHECK(e.Number() == cvdl::eErrXMLSettings_ComponentFailure, "saving raised another error", "error",
               ErrorText(e));
    return;  // no root element
  }
  cvdl::CXMLSettings again;
  try {
    again.XMLString(saved);
  } catch (const pa::Error& e) {
    FUZZ_CHECK(false, "saved settings do not load", "text", text, "saved", saved);
  }
  FUZZ_CHECK(Values(again) == values, "saved settings load with other values", "text", text, "saved", saved,
             "before", values, "after", Values(again));
}

// Stores one value into the default document (or the loaded text) and reads it back.
void StoreAndRead(const std::string& text, const std::string& section, const std::string& key,
                  const std::string& value) {
  cvdl::CXMLSettings s;
  try {
    s.XMLString(text);
  } catch (const pa::Error&) {
    s.XMLString(kDefault);
  }
  if (section.empty() || key.empty()) return;  // stores nothing
  try {
    s.SaveSetting(section, key, value);
  } catch (const pa::Error& e) {
    // Refused: a name holding an apostrophe, a document without a root.
    return;
  }
  std::string read;
  try {
    read = s.GetSetting(section, key, "<none>");
  } catch (const pa::Error& e) {
    // A name holding an apostrophe or a NUL cannot be looked up.
    const std::string_view refused("'\0", 2);
    if (e.Number() == cvdl::eErrXMLSettings_ComponentFailure &&
        (section.find_first_of(refused) != std::string::npos ||
         key.find_first_of(refused) != std::string::npos))
      return;
    FUZZ_CHECK(false, "a stored value cannot be read", "section", section, "key", key, "error", ErrorText(e));
  }
  if (read == "<none>") return;  // the root is not <sections>: nothing is stored where we look
  // An empty value never replaces a stored one.
  if (value.empty()) return;
  FUZZ_CHECK(read == value, "a stored value reads back as another", "section", section, "key", key, "stored",
             value, "read", read);
  cvdl::CXMLSettings again;
  again.XMLString(s.XMLString());
  const std::string reloaded = again.GetSetting(section, key, "<none>");
  FUZZ_CHECK(reloaded == value, "a stored value reads back as another after a reload", "section", section,
             "key", key, "stored", value, "read", reloaded);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PrivateHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::string section(in.Until('\x01'));
  const std::string key(in.Until('\x01'));
  const std::string value(in.Until('\x01'));
  const std::string text(in.Rest());
  DocumentRoundTrip(text);
  SettingsRoundTrip(text);
  StoreAndRead(text, section, key, value);
  return 0;
}
