// CXMLSettings: the download library's settings file, named sections holding named keys with
// text values:
//
//   <sections name="XML settings file"><section name="yahoohist/parameters">
//     <key name="ticker">IBM</key></section></sections>
//
// Section and key names are lower-cased on every call. The class does not trace and does not
// use the error handler: every failure is raised to the caller as one of `EErrXMLSettings`
// (number, the texts below, and a source). Names holding an apostrophe or a NUL cannot be
// looked up and raise `eErrXMLSettings_ComponentFailure`. Destroying the object saves a loaded,
// changed document to `FileName` and ignores a failure of that save.
//
// A value comes back from the file or from `XMLString` exactly as it was stored: white space,
// CR and LF included. White space alone directly in the root or in a section is layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/object.h"
#include "platform/xml/document.h"

namespace cvdl {

enum EErrXMLSettings : std::int32_t {
  eErrXMLSettings_NotInitialized = -2147203823,     // "Object not properly initialized"
  eErrXMLSettings_InvalidFileName = -2147203822,    // "Invalid file name"
  eErrXMLSettings_InvalidFileFormat = -2147203821,  // "Invalid file format"
  eErrXMLSettings_ParserError = -2147203820,        // "XML parser error"
  eErrXMLSettings_UnableToSaveFile = -2147203819,   // "Unable to save the file"
  eErrXMLSettings_ComponentFailure = -2147203818,   // "CXMLSettings component failure"
};

class CXMLSettings : public platform::automation::Object {
 public:
  CXMLSettings();
  ~CXMLSettings() override;

  // The settings file, a path as the suite writes it ("C:\CVDL.Settings.xml"), mapped to the
  // file system when used. An empty name raises InvalidFileName and keeps the old one.
  void FileName(const std::string& name);
  std::string FileName() const { return file_name_; }

  // Let: clears both flags and parses the text (ParserError when it is not well-formed, and
  // the object is then not loaded); the root is not checked.
  void XMLString(const std::string& text);
  // Get: the document as text with CR LF line ends, right after the declaration: an element
  // holding only elements has its start and end tags and each child on lines of their own,
  // tab-indented by level (up to 32 tabs); any other element, with all it holds, is one line
  // (`<key name="k">value</key>`, `<key name="empty"></key>`). Only a first attribute called
  // "name" is shown. ComponentFailure when the document has no root element.
  std::string XMLString() const;

  // Remove a key or a whole section when it exists (setting the changed flag); no load needed.
  void DeleteKey(std::string Section, std::string Key);
  void DeleteSection(const std::string& Section);

  // Fill the list with the stored names in document order and return their number; the list
  // is emptied first. Need a loaded document.
  std::int32_t EnumerateAllKeys(const std::string& Section, std::vector<std::string>& Keys);
  std::int32_t EnumerateAllSections(std::vector<std::string>& Sections);

  // The key's text, or `Default` for a missing section or key or a key without text.
  std::string GetSetting(const std::string& Section, const std::string& Key, const std::string& Default = "");

  // Loads and checks the file named by `FileName`, first writing the default text into it
  // when it is missing or empty. A parse error leaves the loaded flag as it was; a foreign
  // root raises InvalidFileFormat with the document loaded.
  void LoadFile();
  // With a name: writes there at once, flags unchanged. Without: writes to `FileName` only
  // when loaded and changed, then clears the changed flag.
  void SaveFile(const std::string& FileName = "");
  // Creates section and key as needed and stores the value; an empty value never replaces a
  // stored one, and an equal one changes nothing. A value holding a NUL raises
  // ComponentFailure and changes nothing.
  void SaveSetting(std::string Section, std::string Key, const std::string& Value);

  // The member table for calls by name (ProgID "cvdl.CXMLSettings").
  const platform::automation::ClassInfo* GetClassInfo() const override;

  // State, for the library and tests.
  bool Loaded() const noexcept { return loaded_; }
  bool Changed() const noexcept { return changed_; }

 private:
  platform::xml::Node FindSection(const std::string& section) const;
  platform::xml::Node FindKey(const std::string& section, const std::string& key) const;

  bool loaded_ = false;
  bool changed_ = false;
  std::string file_name_;
  platform::xml::Document document_;
};

}  // namespace cvdl
