// Texts the writer library would put into the package raw or refuse: formula texts holding
// characters XML cannot hold, sheet names that would, and custom properties longer than the
// library takes. Each saved file is well-formed and reads back as it was.
#include <pugixml.hpp>

#include "files_test_support.h"
#include "package.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::CStr;
using platform::automation::Variant;

class TextsWritten : public FilesTest {
 protected:
  void SetUp() override { InstallWorkbookFiles(*app); }
  // Every XML part of a saved file, each checked to be well-formed.
  void ExpectWellFormed(const std::string& file) {
    const std::string bytes = ReadAll(file);
    files::PackageReader pkg(bytes);
    for (const std::string& name : pkg.Names()) {
      if (name.size() < 4 ||
          (name.substr(name.size() - 4) != ".xml" && name.substr(name.size() - 5) != ".rels"))
        continue;
      const std::string part = *pkg.Read(name);
      pugi::xml_document doc;
      EXPECT_TRUE(doc.load_buffer(part.data(), part.size())) << name << ": " << part.substr(0, 300);
    }
  }
  Ref<Application> app = Application::Create();
};

// Control characters, U+FFFF and half a surrogate pair in a formula's strings and in a name's
// formula are written as the package's escapes (_x0001_), so that the file is well-formed; an
// underscore that reads as an escape is written _x005F_. Read back, each formula is the one
// entered, half a surrogate pair (no character) as U+FFFD.
TEST_F(TextsWritten, FormulaTextsWithCharactersXmlCannotHoldComeBack) {
  const struct {
    const char* cell;
    std::string formula, back;
  } cases[] = {
      {"A1", "=\"a\x01z\"&\"\x1f\"", "=\"a\x01z\"&\"\x1f\""},
      {"A2", "=\"b\xEF\xBF\xBF\"", "=\"b\xEF\xBF\xBF\""},
      {"A3", "=\"c\xED\xA0\x80\"", "=\"c\xEF\xBF\xBD\""},
      {"A4", "=\"_x0041_\x02\"", "=\"_x0041_\x02\""},
      {"A5", "=\"_x0041_\"", "=\"_x0041_\""},
  };
  Ref<Workbook> wb = app->Workbooks()->Add();
  Ref<Worksheet> ws = wb->Worksheets()->Item(Variant(1));
  for (const auto& c : cases) ws->Range(Variant(c.cell))->SetFormula(Variant(c.formula));
  wb->Names()->Add(Variant("Marked"), Variant("=\"x\x03y\""));
  wb->SaveAs(At("controls.xlsx"));
  wb->Close(false);
  ExpectWellFormed(At("controls.xlsx"));
  {
    const std::string bytes = ReadAll(At("controls.xlsx"));
    files::PackageReader pkg(bytes);
    EXPECT_NE(pkg.Read("xl/worksheets/sheet1.xml")->find("a_x0001_z"), std::string::npos);
    EXPECT_NE(pkg.Read("xl/workbook.xml")->find("x_x0003_y"), std::string::npos);
  }

  Ref<Workbook> back = app->Workbooks()->Open(At("controls.xlsx"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(CStr(back->ActiveSheet()->Range(Variant(c.cell))->Formula()), c.back);
  }
  EXPECT_EQ(back->Names()->Item(Variant("Marked"))->RefersTo(), "=\"x\x03y\"");
}

// A sheet name is written as it is, so one that XML cannot hold is refused where it is set.
TEST_F(TextsWritten, SheetNamesXmlCannotHoldAreRefused) {
  Ref<Workbook> wb = app->Workbooks()->Add();
  Ref<Worksheet> ws = wb->Worksheets()->Item(Variant(1));
  for (const std::string name :
       {"a\x01", "tab\there", "b\xEF\xBF\xBF", "c\xED\xA0\x80", "d\xC3", "e\xC0\xAF"}) {
    SCOPED_TRACE(name);
    const Raised e = ErrorOf([&] { ws->SetName(name); });
    EXPECT_NE(e.description.find("no control characters and only characters of text"), std::string::npos)
        << e.description;
  }
  ws->SetName(
      "\xC3\x9C"
      "bersicht \xF0\x9F\x93\x88");
  EXPECT_EQ(ws->Name(),
            "\xC3\x9C"
            "bersicht \xF0\x9F\x93\x88");
}

// A custom property's text longer than the writer library takes (255 characters), from a
// hand-edited workbook or another program's, is saved whole; the short ones beside it too.
TEST_F(TextsWritten, CustomPropertiesLongerThan255CharactersAreSavedWhole) {
  const std::string longest = std::string(40000, 'x') + " <&> \"end\"";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"Short", "kept"}, {"Just", std::string(255, 'j')}, {"Over", std::string(256, 'o')}, {"Long", longest}};
  Ref<Workbook> wb = app->Workbooks()->Add();
  for (const auto& c : cases)
    wb->CustomDocumentProperties()->Add(Variant(c.name), Variant(false), Variant(xl::PropertyTypeString),
                                        Variant(c.text));
  wb->SaveAs(At("long.xlsx"));
  wb->Close(false);
  ExpectWellFormed(At("long.xlsx"));
  Ref<Workbook> back = app->Workbooks()->Open(At("long.xlsx"));
  ASSERT_EQ(back->CustomDocumentProperties()->Count(), 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CStr(back->CustomDocumentProperties()->Item(Variant(c.name))->Value()), c.text);
  }
}

}  // namespace
}  // namespace platform::host
