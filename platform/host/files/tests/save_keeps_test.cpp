// A save keeps every cell: formulas computed on the way while the writer walks the sheet, and
// every value read back as it was written.
#include "files_test_support.h"
#include "package.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::CStr;
using platform::automation::TypeName;
using platform::automation::Variant;

class SaveKeeps : public FilesTest {
 protected:
  static std::string Shown(Application& app, const std::string& cell) {
    const Variant v = app.Range("Sheet1!" + cell)->Value();
    return std::string(TypeName(v)) + ":" + (v.IsError() ? std::to_string(v.AsErrorCode()) : CStr(v));
  }
};

// A formula not yet computed that reads past the sheet's filled columns is computed while the
// writer walks the columns; the cells after it must still be written. Each shape's values were
// worked out by hand (B1 empty: =B1+1 is 1; the price list 2*3*(1+0) is 6; VLOOKUP of 1 in C1:D5
// finds D1, 10).
TEST_F(SaveKeeps, FormulasComputedDuringTheSaveLoseNoCell) {
  struct Shape {
    const char* name;
    std::vector<std::pair<const char*, Variant>> values;  // typed before the formula
    const char* cell;
    const char* formula;
    const char* result;
  };
  const Shape shapes[] = {
      {"past the filled columns", {{"A2", 5.0}, {"A3", 6.0}}, "A1", "=B1+1", "Double:1"},
      {"price list", {{"A3", "x"}, {"B3", 2.0}, {"C3", 3.0}, {"A4", 7.0}, {"B4", 8.0}}, "D3", "=B3*C3*(1+E3)",
       "Double:6"},
      {"look-up table", {{"A1", 1.0}, {"A2", 2.0}, {"A3", 3.0}}, "B1", "=VLOOKUP(1,C1:D5,2,FALSE)", "Error:2042"},
      {"look-up table filled", {{"A1", 4.0}, {"C1", 1.0}, {"D1", 10.0}, {"A9", 9.0}}, "B1",
       "=VLOOKUP(1,C1:F5,2,FALSE)+SUM(H1:Z9)", "Double:10"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string file = At(std::string(shape.name) + ".xlsx");
    {
      auto app = Application::Create();
      InstallWorkbookFiles(*app);
      Ref<Workbook> wb = app->Workbooks()->Add();
      for (const auto& [cell, value] : shape.values) app->Range(std::string("Sheet1!") + cell)->SetValue(value);
      app->Range(std::string("Sheet1!") + shape.cell)->SetFormula(Variant(shape.formula));
      wb->SaveAs(Variant(file));
      app->Quit();
    }
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    ReadWorkbookFile(*app, file);
    for (const auto& [cell, value] : shape.values) EXPECT_EQ(CStr(app->Range(std::string("Sheet1!") + cell)->Value()), CStr(value)) << cell;
    EXPECT_EQ(CStr(app->Range(std::string("Sheet1!") + shape.cell)->Formula()), shape.formula);
    EXPECT_EQ(Shown(*app, shape.cell), shape.result);
    app->Quit();
  }
}

}  // namespace
}  // namespace platform::host
