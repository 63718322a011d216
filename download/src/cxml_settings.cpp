#include "cvdl/cxml_settings.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/automation/error.h"
#include "platform/runtime/strings.h"
#include "platform/system/files.h"
#include "platform/system/paths.h"

namespace cvdl {

namespace {

using platform::automation::Error;
using platform::xml::Node;

constexpr const char* kSource = "CVDL33.CXMLSettings";
constexpr const char* kDefaultText =
    "<?xml version=\"1.0\"?>\r\n<sections name=\"XML settings file\">\r\n</sections>\r\n";

const char* Description(std::int32_t number) {
  switch (number) {
    case eErrXMLSettings_NotInitialized:
      return "Object not properly initialized";
    case eErrXMLSettings_InvalidFileName:
      return "Invalid file name";
    case eErrXMLSettings_InvalidFileFormat:
      return "Invalid file format";
    case eErrXMLSettings_ParserError:
      return "XML parser error";
    case eErrXMLSettings_UnableToSaveFile:
      return "Unable to save the file";
    default:
      return "CXMLSettings component failure";
  }
}

[[noreturn]] void Raise(std::int32_t number, const std::string& source = kSource) {
  throw Error(number, Description(number), source);
}

bool IsOwnError(std::int32_t number) {
  return number >= eErrXMLSettings_NotInitialized && number <= eErrXMLSettings_ComponentFailure;
}

// Runs an operation; the class's own errors pass, any other failure becomes ComponentFailure.
template <class F>
auto Guarded(F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const Error& e) {
    if (IsOwnError(e.Number())) throw;
  } catch (const std::exception&) {
  }
  Raise(eErrXMLSettings_ComponentFailure);
}

// A name is placed between apostrophes in the query; one holding an apostrophe would end the
// literal and change what the query selects, so it is refused, as is one holding a NUL, which
// the document cannot carry.
void CheckName(const std::string& name) {
  if (name.find_first_of(std::string_view("'\0", 2)) != std::string::npos)
    Raise(eErrXMLSettings_ComponentFailure);
}

std::string SectionQuery(const std::string& section) { return "sections/section[@name='" + section + "']"; }

// Deep enough for any real settings file; deeper levels keep this indentation, so rendering
// stays linear in the document's size.
constexpr int kMaxIndent = 32;

void Indent(std::string& out, int depth) {
  out.append(static_cast<std::size_t>(std::min(depth, kMaxIndent)), '\t');
}

bool IsElement(const Node& node) { return node.Kind() == platform::xml::NodeKind::Element; }

// Only the name attribute is shown, wherever it stands among the attributes; the others are
// not settings.
void StartTag(const Node& element, std::string& out) {
  out += "<" + element.Name();
  const platform::xml::Attribute named = element.GetAttribute("name");
  if (named) {
    out += " name=\"";
    platform::xml::AppendEscaped(out, named.Value(), true);
    out += "\"";
  }
  out += ">";
}

void EndTag(const Node& element, std::string& out) { out += "</" + element.Name() + ">"; }

// True when the element holds elements and no text: its children then go on lines of their
// own, and the layout between them is no part of any value.
bool HoldsOnlyElements(const Node& element) {
  bool elements = false;
  for (Node child = element.FirstChild(); child; child = child.NextSibling()) {
    if (!IsElement(child)) return false;
    elements = true;
  }
  return elements;
}

// The element and all it holds on one line, exactly as it is.
void RenderInline(const Node& top, std::string& out) {
  Node node = top;
  while (node) {
    if (IsElement(node)) {
      StartTag(node, out);
      if (const Node child = node.FirstChild()) {
        node = child;
        continue;
      }
      EndTag(node, out);
    } else {
      platform::xml::AppendEscaped(out, node.Value(), false);
    }
    while (node != top && !node.NextSibling()) {
      node = node.Parent();
      EndTag(node, out);
    }
    node = node == top ? Node() : node.NextSibling();
  }
}

// One element per line, tab-indented by level, where an element holds only elements; any
// element holding text (a key's value) stays on one line, so the text reads back as it is.
void Render(const Node& top, std::string& out) {
  Node node = top;
  int depth = 0;
  while (node) {
    Indent(out, depth);
    if (HoldsOnlyElements(node)) {
      StartTag(node, out);
      out += "\r\n";
      node = node.FirstChild();
      ++depth;
      continue;
    }
    RenderInline(node, out);
    out += "\r\n";
    while (node != top && !node.NextSibling()) {
      node = node.Parent();
      --depth;
      Indent(out, depth);
      EndTag(node, out);
      out += "\r\n";
    }
    node = node == top ? Node() : node.NextSibling();
  }
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// The root and its sections hold only elements: white space alone in them is layout (the
// line break of the default text, or of an emptied section), not a value.
void DropLayoutText(const Node& root) {
  const auto drop_lone_blank = [](Node element) {
    const Node only = element.FirstChild();
    if (only && !only.NextSibling() && only.Kind() == platform::xml::NodeKind::Text && IsBlank(only.Value()))
      element.RemoveChild(only);
  };
  if (!root) return;
  drop_lone_blank(root);
  for (Node child = root.FirstChild(); child; child = child.NextSibling())
    if (IsElement(child) && child.Name() == "section") drop_lone_blank(child);
}

}  // namespace

CXMLSettings::CXMLSettings() = default;

CXMLSettings::~CXMLSettings() {
  try {
    SaveFile();
  } catch (...) {
    // A failed save on the way out has nobody to report to.
  }
}

void CXMLSettings::FileName(const std::string& name) {
  if (name.empty()) Raise(eErrXMLSettings_InvalidFileName);
  file_name_ = name;
}

void CXMLSettings::XMLString(const std::string& text) {
  Guarded([&] {
    loaded_ = false;
    changed_ = false;
    if (!document_.LoadText(text, platform::xml::BlankText::KeepValues)) Raise(eErrXMLSettings_ParserError);
    DropLayoutText(document_.DocumentElement());
    loaded_ = true;
  });
}

std::string CXMLSettings::XMLString() const {
  return Guarded([&] {
    const Node root = document_.DocumentElement();
    if (!root) Raise(eErrXMLSettings_ComponentFailure);
    std::string out = "<?xml version=\"1.0\"?>";
    Render(root, out);
    return out;
  });
}

Node CXMLSettings::FindSection(const std::string& section) const {
  CheckName(section);
  return document_.Root().SelectSingleNode(SectionQuery(section));
}

Node CXMLSettings::FindKey(const std::string& section, const std::string& key) const {
  CheckName(section);
  CheckName(key);
  return document_.Root().SelectSingleNode(SectionQuery(section) + "/key[@name='" + key + "']");
}

void CXMLSettings::DeleteKey(std::string Section, std::string Key) {
  Guarded([&] {
    Section = platform::runtime::LCase(Section);
    Key = platform::runtime::LCase(Key);
    Node section = FindSection(Section);
    if (!section || Key.empty()) return;
    const Node key = FindKey(Section, Key);
    if (key && section.RemoveChild(key)) changed_ = true;
  });
}

void CXMLSettings::DeleteSection(const std::string& Section) {
  Guarded([&] {
    const Node section = FindSection(platform::runtime::LCase(Section));
    if (!section) return;
    Node root = document_.DocumentElement();
    if (root.RemoveChild(section)) changed_ = true;
  });
}

std::int32_t CXMLSettings::EnumerateAllKeys(const std::string& Section, std::vector<std::string>& Keys) {
  if (!loaded_) Raise(eErrXMLSettings_NotInitialized, "CXMLSettings.EnumerateAllKeys");
  return Guarded([&] {
    Keys.clear();
    const Node section = FindSection(platform::runtime::LCase(Section));
    if (!section || !section.HasChildNodes()) return std::int32_t{0};
    for (const Node& key : section.SelectNodes("key")) Keys.push_back(key.GetAttribute("name").Value());
    return static_cast<std::int32_t>(Keys.size());
  });
}

std::int32_t CXMLSettings::EnumerateAllSections(std::vector<std::string>& Sections) {
  if (!loaded_) Raise(eErrXMLSettings_NotInitialized, "CXMLSettings.EnumerateAllSections");
  return Guarded([&] {
    Sections.clear();
    for (const Node& section : document_.Root().SelectNodes("sections/section"))
      Sections.push_back(section.GetAttribute("name").Value());
    return static_cast<std::int32_t>(Sections.size());
  });
}

std::string CXMLSettings::GetSetting(const std::string& Section, const std::string& Key,
                                     const std::string& Default) {
  if (!loaded_) Raise(eErrXMLSettings_NotInitialized, "CXMLSettings.GetSetting");
  return Guarded([&] {
    const std::string key_name = platform::runtime::LCase(Key);
    const std::string section_name = platform::runtime::LCase(Section);
    if (key_name.empty()) {  // a section holds keys, not a value
      CheckName(section_name);
      return Default;
    }
    const Node key = FindKey(section_name, key_name);
    if (!key || !key.HasChildNodes()) return Default;
    return key.FirstChild().Text();
  });
}

void CXMLSettings::SaveSetting(std::string Section, std::string Key, const std::string& Value) {
  if (!loaded_) Raise(eErrXMLSettings_NotInitialized, "CXMLSettings.SaveSetting");
  Guarded([&] {
    // XML cannot carry a NUL: such a value would be cut short, so it is not stored at all.
    if (Value.find('\0') != std::string::npos) Raise(eErrXMLSettings_ComponentFailure);
    if (Section.empty()) return;
    Section = platform::runtime::LCase(Section);
    Key = platform::runtime::LCase(Key);
    Node section = FindSection(Section);
    if (!section) {
      Node root = document_.DocumentElement();
      if (!root) Raise(eErrXMLSettings_ComponentFailure);
      root.AppendElement("section").SetAttribute("name", Section);
      section = FindSection(Section);  // a foreign root does not hold it where we look
    }
    if (!section || Key.empty()) return;
    Node key = FindKey(Section, Key);
    if (!key) {
      key = section.AppendElement("key");
      key.SetAttribute("name", Key);
      key.SetText(Value);
      changed_ = true;
    } else if (!Value.empty() && (!key.HasChildNodes() || key.Text() != Value)) {
      key.SetText(Value);
      changed_ = true;
    }
  });
}

void CXMLSettings::LoadFile() {
  if (file_name_.empty()) Raise(eErrXMLSettings_NotInitialized);
  Guarded([&] {
    const std::string path = platform::system::MapPath(file_name_);
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (ec) Raise(eErrXMLSettings_ComponentFailure);
    // A folder of that name counts as an existing entry of length 0, like an empty file: the
    // default text cannot be appended to it, which fails as a component failure.
    if (!exists || std::filesystem::is_directory(path, ec) || std::filesystem::file_size(path, ec) == 0) {
      try {
        platform::system::AppendText(file_name_, kDefaultText);
      } catch (const Error& e) {
        // Still the class's failure, with the file and the system's reason, so that whoever
        // reads the report can mend the folder.
        throw Error(eErrXMLSettings_ComponentFailure,
                    std::string(Description(eErrXMLSettings_ComponentFailure)) + ": cannot write " + path +
                        ": " + e.Description(),
                    kSource);
      }
    }
    if (!document_.LoadFile(path, platform::xml::BlankText::KeepValues)) Raise(eErrXMLSettings_ParserError);
    DropLayoutText(document_.DocumentElement());
    loaded_ = true;
    const Node root = document_.DocumentElement();
    const bool valid = root && root.Name() == "sections" && root.AttributeCount() >= 1 &&
                       platform::runtime::LCase(root.AttributeAt(0).Value()) == "xml settings file";
    if (!valid) Raise(eErrXMLSettings_InvalidFileFormat);
  });
}

void CXMLSettings::SaveFile(const std::string& FileName) {
  Guarded([&] {
    // The settings file is the suite's own state, private to the user; a copy saved elsewhere
    // is a document as any other.
    using Access = platform::xml::Document::Access;
    if (!platform::runtime::Trim(FileName).empty()) {
      const std::string path = platform::system::MapPath(FileName);
      const bool own =
          !platform::runtime::Trim(file_name_).empty() && path == platform::system::MapPath(file_name_);
      if (!document_.Save(path, own ? Access::Private : Access::Shared))
        Raise(eErrXMLSettings_UnableToSaveFile);
      return;
    }
    if (!changed_ || !loaded_) return;
    if (platform::runtime::Trim(file_name_).empty()) Raise(eErrXMLSettings_InvalidFileName);
    if (!document_.Save(platform::system::MapPath(file_name_), Access::Private))
      Raise(eErrXMLSettings_UnableToSaveFile);
    changed_ = false;
  });
}

}  // namespace cvdl
