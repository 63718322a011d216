// Texts typed after an apostrophe: the cell keeps the text without it, as text whatever it reads
// like, and marks itself; the mark is saved in the cell's format and read back.
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include "files_test_support.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/cell_format.h"
#include "platform/host/cell_store.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::Variant;
using platform::automation::VarType;

class QuotePrefix : public FilesTest {
 protected:
  Ref<Application> app = Application::Create();
};

bool Marked(Worksheet& ws, std::int32_t row, std::int32_t col) {
  const Cell* cell = ws.Store().Find(row, col);
  return cell && FormatOf(cell->style).quotePrefix;
}

std::string Part(const std::string& bytes, const std::string& name) {
  orcus::zip_archive_stream_blob stream(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  orcus::zip_archive zip(&stream);
  zip.load();
  std::vector<unsigned char> buf;
  if (!zip.read_file_entry(name, buf)) return {};
  return std::string(buf.begin(), buf.end());
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(QuotePrefix, ATextTypedAfterAnApostropheStaysTextAndIsSavedSo) {
  Ref<Workbook> wb = app->Workbooks()->Add();
  Ref<Worksheet> ws = wb->Worksheets()->Item(Variant(1));
  // Typed, with what the cell then holds (checked by hand against the spreadsheet's rule: the
  // first apostrophe goes, the rest stands as text; without one, the text is read).
  const struct {
    const char* cell;
    const char* typed;
    Variant value;
    bool marked;
  } cases[] = {
      {"A1", "'=1+1", Variant("=1+1"), true},
      {"A2", "''Strikivo Settings'!A1&A2", Variant("'Strikivo Settings'!A1&A2"), true},
      {"A3", "'123", Variant("123"), true},
      {"A4", "'TRUE", Variant("TRUE"), true},
      {"A5", "123", Variant(123.0), false},
      {"A6", "ABC", Variant("ABC"), false},
  };
  ws->Range(Variant("A2"))->Font()->SetBold(Variant(true));  // a mark beside another format
  for (const auto& c : cases) ws->Range(Variant(c.cell))->SetValue(Variant(c.typed));
  // A cell typed again without an apostrophe loses its mark.
  ws->Range(Variant("B1"))->SetValue(Variant("'7"));
  ws->Range(Variant("B1"))->SetValue(Variant("7"));

  auto check = [&](Worksheet& sheet, const char* round) {
    SCOPED_TRACE(round);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.cell);
      Ref<Range> cell = sheet.Range(Variant(c.cell));
      const Variant value = cell->Value();
      EXPECT_EQ(value.Type(), c.value.Type());
      EXPECT_EQ(platform::automation::CStr(value), platform::automation::CStr(c.value));
      EXPECT_FALSE(platform::automation::CBool(cell->HasFormula()));
      EXPECT_EQ(Marked(sheet, cell->Row(), cell->Column()), c.marked);
    }
    EXPECT_TRUE(platform::automation::CBool(sheet.Range(Variant("A2"))->Font()->Bold()));
    EXPECT_EQ(sheet.Range(Variant("B1"))->Value().Type(), VarType::Double);
    EXPECT_FALSE(Marked(sheet, 1, 2));
  };
  check(*ws, "typed");

  WriteWorkbookFile(*wb, At("quoted.xlsx"));
  const std::string styles = Part(ReadAll(At("quoted.xlsx")), "xl/styles.xml");
  // Two cell formats carry the mark: the plain one and the bold one.
  EXPECT_EQ(Count(styles, "quotePrefix=\"1\""), 2u) << styles;
  EXPECT_EQ(Count(styles, "justifyLastLine"), 0u) << styles;
  Ref<Workbook> back = ReadWorkbookFile(*app, At("quoted.xlsx"));
  check(*back->Worksheets()->Item(Variant(1)), "read back");

  WriteWorkbookFile(*back, At("again.xlsx"));
  Ref<Workbook> twice = ReadWorkbookFile(*app, At("again.xlsx"));
  check(*twice->Worksheets()->Item(Variant(1)), "saved again");
}

}  // namespace
}  // namespace platform::host
