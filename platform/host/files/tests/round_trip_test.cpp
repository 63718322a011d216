// A workbook with every item the file keeps is written, read back and compared item by item;
// the written package is also read by liborcus's own document model and parsed part by part.
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <pugixml.hpp>
#include <sstream>

#include "files_test_support.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/formats.h"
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

// Colours are packed with red in the low byte, green in the next and blue in the third: Yellow is
// 255 + 255 * 256 = 65535, Blue is 255 * 65536 = 16711680, and Green is the half-bright 128 * 256
// = 32768.
constexpr std::int32_t Red = 255, Yellow = 65535, Blue = 16711680, Green = 32768;

// The fixture: four sheets (one hidden, one very hidden), values, formulas across sheets,
// formats of every kind, conditional formats, sizes, names, properties and view settings.
Ref<Workbook> Fixture(Application& app) {
  // The cell texts carry the values that later tests expect: B4 is 1.5 + 2.25 - 4 = -0.25, My
  // Sheet!A1 is 10, and Secret!A1 is 1.5 + 10 = 11.5. Changing a number here means changing those
  // expectations too. The second [Data] section returns to the first sheet, so that C4 is entered
  // after the sheet it refers to has been described.
  Ref<Workbook> wb = BuildWorkbook(app, R"(
[Data]
A1 = Ticker
B1 = 1.5
B2 = 2.25
B3 = -4
B4 = =SUM(B1:B3)
C1 = TRUE
C2 = =B1>1
C3 = =IF(B1>1,"big","small")
D1 {m/d/yyyy} = 1/2/2003
D2 {0.00} = 3.14159
D3 {#,##0} = 1234567
D4 {0%} = 0.25
E1 = #N/A
E2 = =1/0
E3 = =Total+1
F1 {[Red]0.0;(0.0)} = -2
[Hidden] hidden
A1 = kept
[My Sheet]
A1 = 10
A2 = =A1*3
A3 = "  padded "
[Secret] veryhidden
A1 = =Data!B1+'My Sheet'!A1
[Data]
C4 = ='My Sheet'!A1*2
)");
  Ref<Worksheet> data = wb->Sheets()->Item(Variant("Data"));
  auto range = [&](const char* a) { return data->Range(Variant(a)); };

  // Fonts.
  range("A1")->Font()->SetName(Variant("Arial"));
  range("A1")->Font()->SetSize(14.0);
  range("A1")->Font()->SetBold(true);
  range("B1")->Font()->SetItalic(true);
  range("B2")->Font()->SetUnderline(xl::UnderlineSingle);
  range("B3")->Font()->SetUnderline(xl::UnderlineDouble);
  range("C1")->Font()->SetColor(Red);
  // Fills.
  range("C2")->Interior()->SetColor(Yellow);
  range("C3:C4")->Interior()->SetColor(Green);
  // Borders.
  range("D1")->Borders()->Item(xl::EdgeLeft)->SetLineStyle(xl::Continuous);
  range("D1")->Borders()->Item(xl::EdgeLeft)->SetColor(Red);
  range("D2")->Borders()->Item(xl::EdgeTop)->SetWeight(xl::Medium);
  // The raw number stands for the double line. The weight set next makes this edge differ from the
  // others in both style and weight, and Border() prints both.
  range("D3")->Borders()->Item(xl::EdgeBottom)->SetLineStyle(-4119);  // double
  range("D3")->Borders()->Item(xl::EdgeBottom)->SetWeight(xl::Thick);
  range("D4")->Borders()->Item(xl::EdgeRight)->SetLineStyle(-4115);  // dashed
  range("D4")->Borders()->Item(xl::EdgeRight)->SetColor(Blue);
  // F2 has a border and is given no value, so a format on a blank cell has to survive the trip as
  // well. A5 below does the same for alignment.
  range("F2")->Borders()->Item(xl::EdgeTop)->SetWeight(xl::Thick);
  // Alignment.
  range("A2")->SetValue(Variant("centred"));
  range("A2")->SetHorizontalAlignment(xl::HAlignCenter);
  range("A3")->SetValue(Variant("right, top"));
  range("A3")->SetHorizontalAlignment(xl::HAlignRight);
  range("A3")->SetVerticalAlignment(xl::VAlignTop);
  range("A4")->SetValue(Variant("a long text that wraps"));
  range("A4")->SetWrapText(true);
  range("A5")->SetVerticalAlignment(xl::VAlignCenter);
  // Whole column and row formats.
  data->Range(Variant("H:H"))->Font()->SetBold(true);
  // These formats belong to a whole column and a whole row. The "row and column formats" item
  // prints only bold for columns and only the fill colour for rows, so a different kind of format
  // set here would go uncompared.
  data->Range(Variant("9:9"))->Interior()->SetColor(Blue);

  // Conditional formats.
  auto c1 = range("B1:B3")->FormatConditions()->Add(xl::CellValue, xl::Greater, Variant("=2"));
  c1->Font()->SetColor(Red);
  // The three conditional formats differ in shape on purpose: one operand, two operands of which
  // the second is a formula, and an expression with no operator over two separate areas.
  auto c2 =
      range("D2:D4")->FormatConditions()->Add(xl::CellValue, xl::Between, Variant("=1"), Variant("=$B$1*10"));
  c2->Interior()->SetColor(Yellow);
  // Both areas belong to one format, so the reader has to bring back one rule with two rectangles.
  // In $B1 the column is fixed and the row is relative.
  auto c3 = data->Range(Variant("A1:A3,C1:C3"))
                ->FormatConditions()
                ->Add(xl::Expression, Variant(), Variant("=$B1>2"));
  c3->Font()->SetBold(true);
  c3->Interior()->SetColor(Green);

  // Sizes and hidden lines.
  data->SetColumnWidth(1, 20);
  data->SetColumnWidth(3, 12.71);
  // A width below one character, to show that small fractions are kept and not rounded to zero or
  // to the standard width.
  data->SetColumnWidth(7, 0.5);
  data->SetColumnHidden(5, true);  // a hidden column keeps no width of its own
  data->SetRowHeight(2, 30);
  data->SetRowHeight(4, 20.25);
  data->SetRowHidden(6, true);

  // Names at both levels, one hidden, one a constant.
  wb->Names()->Add(Variant("Rates"), Variant("=Data!$B$1:$B$3"));
  // The sheet prefix in the name makes it local to My Sheet, while the names without a prefix
  // belong to the workbook. The third argument, false, on the next line makes Rate hidden.
  wb->Names()->Add(Variant("'My Sheet'!Local"), Variant("='My Sheet'!$A$1:$A$3"));
  wb->Names()->Add(Variant("Rate"), Variant("=0.05"), false);
  wb->Names()->Add(Variant("Label"), Variant("=\"Portfolio\""));
  // Total is defined only now, although Data!E3 was entered earlier as =Total+1. That cell must
  // therefore pick up the name later: -0.25 + 1 = 0.75.
  wb->Names()->Add(Variant("Total"), Variant("=Data!$B$4"));

  // Custom document properties of every type.
  auto props = wb->CustomDocumentProperties();
  // The text "2" looks like a number but must come back as a string. The item prints both the
  // property's type and the value's type name, so a silent conversion shows.
  props->Add(Variant("kolPortfolio"), false, xl::PropertyTypeString, Variant("2"));
  props->Add(Variant("Count"), false, xl::PropertyTypeNumber, std::int32_t{42});
  props->Add(Variant("Ratio"), false, xl::PropertyTypeFloat, 0.125);
  props->Add(Variant("Enabled"), false, xl::PropertyTypeBoolean, true);
  // The fraction gives the date a time of day: 37623 is 2 January 2003, the date also held in D1,
  // and .5 is noon.
  props->Add(Variant("Updated"), false, xl::PropertyTypeDate, Variant::Date(37623.5));

  // View: zoom and frozen panes on Data, zoom on My Sheet, which is active.
  data->zoom = 150;
  // One row and two columns, so that a reader or writer that swaps the two directions gives a
  // different text.
  data->splitRow = 1;
  data->splitColumn = 2;
  data->freezePanes = true;
  Ref<Worksheet> mine = wb->Sheets()->Item(Variant("My Sheet"));
  mine->zoom = 75;
  // The active sheet is not the first one, so a reader that simply fell back to the first sheet
  // would be noticed.
  mine->Activate();
  return wb;
}

// The type name goes in front because CStr alone would make the text 2 and the number 2 look the
// same.
std::string Typed(const Variant& v) { return TypeName(v) + ":" + CStr(v); }

// Every stored cell of every sheet, with what `part` says of it.
std::string EachCell(
    Workbook& wb,
    const std::function<std::string(Worksheet&, std::int32_t, std::int32_t, const Cell&)>& part) {
  std::ostringstream out;
  // Cells are stored by column, so the text runs down column A, then B, and so on, sheet by sheet.
  // Both workbooks are walked in the same way, which makes the results comparable as plain
  // strings.
  for (const auto& ws : wb.SheetList())
    for (std::int32_t c = 1; c <= MaxColumns; ++c)
      for (const auto& [r, cell] : ws->Store().ColumnCells(c)) {
        // An empty answer from `part` drops the cell from the list, which is how the formulas item
        // leaves out constants.
        const std::string text = part(*ws, r, c, cell);
        if (!text.empty()) out << ws->Name() << "!" << ColumnLetters(c) << r << " " << text << "\n";
      }
  return out.str();
}

std::string Border(const BorderLine& b) {
  // Without a line the weight and colour have no effect, so they are left out and a difference in
  // them does not fail the test.
  return b.lineStyle == xl::None
             ? "-"
             : std::to_string(b.lineStyle) + "/" + std::to_string(b.weight) + "/" + std::to_string(b.color);
}

using Describer = std::function<std::string(Workbook&)>;

// Each entry turns one aspect of a workbook into text, and two workbooks agree on it when the
// texts are equal. Whatever a describer does not print is not tested, so a new saved property
// needs an entry here and something in Fixture() that uses it. The table is built once, on the
// first call.
const std::vector<std::pair<const char*, Describer>>& Items() {
  static const std::vector<std::pair<const char*, Describer>> items = {
      {"sheet order and visibility",
       [](Workbook& wb) {
         std::string out;
         for (const auto& ws : wb.SheetList()) out += ws->Name() + ":" + std::to_string(ws->Visible()) + " ";
         return out;
       }},
      {"values",
       [](Workbook& wb) {
         return EachCell(wb, [](Worksheet& ws, std::int32_t r, std::int32_t c, const Cell&) {
           // The value is asked for through a one-cell Range, the way a caller of the host gets
           // it, and not taken from the stored cell.
           return Typed(MakeRef<Range>(Ref<Worksheet>(&ws), std::vector<Rect>{{r, c, r, c}})->Value2());
         });
       }},
      {"formulas",
       [](Workbook& wb) {
         return EachCell(
             wb, [](Worksheet& ws, std::int32_t r, std::int32_t c, const Cell& cell) -> std::string {
               if (cell.formula.empty()) return "";
               return CStr(MakeRef<Range>(Ref<Worksheet>(&ws), std::vector<Rect>{{r, c, r, c}})->Formula());
             });
       }},
      {"number formats",
       [](Workbook& wb) {
         return EachCell(wb, [](Worksheet&, std::int32_t, std::int32_t, const Cell& cell) {
           return FormatOf(cell.style).numberFormat;
         });
       }},
      {"fonts",
       [](Workbook& wb) {
         return EachCell(wb, [](Worksheet&, std::int32_t, std::int32_t, const Cell& cell) {
           // The format is looked up from the style id and its contents are printed, not the id,
           // so the two workbooks may number their styles differently.
           const CellFormat& f = FormatOf(cell.style);
           return f.fontName + " " + std::to_string(f.fontSize) + (f.bold ? " bold" : "") +
                  (f.italic ? " italic" : "") + " u" + std::to_string(f.underline) +
                  (f.fontColorAuto ? " auto" : " " + std::to_string(f.fontColor));
         });
       }},
      {"fills",
       [](Workbook& wb) {
         return EachCell(wb, [](Worksheet&, std::int32_t, std::int32_t, const Cell& cell) {
           const CellFormat& f = FormatOf(cell.style);
           // An unfilled cell prints "none" whatever colour its format still holds, so only
           // visible fills are compared.
           return f.filled ? std::to_string(f.pattern) + " " + std::to_string(f.interiorColor)
                           : std::string("none");
         });
       }},
      {"borders",
       [](Workbook& wb) {
         return EachCell(wb, [](Worksheet&, std::int32_t, std::int32_t, const Cell& cell) {
           const CellFormat& f = FormatOf(cell.style);
           // Only the four outer edges are compared, in the order left, top, bottom, right.
           return Border(f.borders[kLeft]) + " " + Border(f.borders[kTop]) + " " +
                  Border(f.borders[kBottom]) + " " + Border(f.borders[kRight]);
         });
       }},
      {"alignment",
       [](Workbook& wb) {
         return EachCell(wb, [](Worksheet&, std::int32_t, std::int32_t, const Cell& cell) {
           const CellFormat& f = FormatOf(cell.style);
           return std::to_string(f.horizontalAlignment) + " " + std::to_string(f.verticalAlignment) +
                  (f.wrapText ? " wrap" : "");
         });
       }},
      {"row and column formats",
       [](Workbook& wb) {
         std::string out;
         for (const auto& ws : wb.SheetList()) {
           // Columns that have the default style are skipped, so H is the one expected from Data's
           // column format.
           for (std::int32_t c = 1; c <= MaxColumns; ++c)
             if (const StyleId s = ws->Store().ColumnStyle(c); s != DefaultStyle)
               out += ws->Name() + " column " + std::to_string(c) + (FormatOf(s).bold ? " bold" : "") + "\n";
           for (const auto& [r, s] : ws->Store().RowStyles())
             out += ws->Name() + " row " + std::to_string(r) + " fill " +
                    std::to_string(FormatOf(s).interiorColor) + "\n";
         }
         return out;
       }},
      {"conditional formats",
       [](Workbook& wb) {
         std::string out;
         for (const auto& ws : wb.SheetList())
           for (const auto& fc : ws->Conditions()) {
             // The rules are printed in list order, so a change of order fails as well. An unset
             // colour prints "-", which keeps it apart from black, 0. Bold that is unset and bold
             // that is false print the same.
             out += ws->Name() + " ";
             for (const Rect& a : fc->areas) out += FormatArea(a, false, false, xl::A1) + " ";
             out += std::to_string(fc->Type()) + " " + std::to_string(fc->Operator()) + " " + fc->Formula1() +
                    " " + fc->Formula2() + " font " + (fc->fontColor ? std::to_string(*fc->fontColor) : "-") +
                    (fc->fontBold.value_or(false) ? " bold" : "") + " fill " +
                    (fc->interiorColor ? std::to_string(*fc->interiorColor) : "-") + "\n";
           }
         return out;
       }},
      {"column widths and hidden columns",
       [](Workbook& wb) {
         std::string out;
         // Only columns that are hidden or not of standard width are listed. The width is printed
         // with six decimals, 12.71 as 12.710000, so smaller differences go unnoticed.
         for (const auto& ws : wb.SheetList())
           for (std::int32_t c = 1; c <= MaxColumns; ++c)
             if (ws->ColumnWidth(c) != StandardColumnWidth || ws->ColumnHidden(c))
               out += ws->Name() + " " + std::to_string(c) + " " + std::to_string(ws->ColumnWidth(c)) +
                      (ws->ColumnHidden(c) ? " hidden" : "") + "\n";
         return out;
       }},
      {"row heights and hidden rows",
       [](Workbook& wb) {
         std::string out;
         // Only the first 100 rows are compared. The fixture changes none below row 6, so a size
         // set further down would need a higher limit here.
         for (const auto& ws : wb.SheetList())
           for (std::int32_t r = 1; r <= 100; ++r)
             if (ws->RowHeight(r) != StandardRowHeight || ws->RowHidden(r))
               out += ws->Name() + " " + std::to_string(r) + " " + std::to_string(ws->RowHeight(r)) +
                      (ws->RowHidden(r) ? " hidden" : "") + "\n";
         return out;
       }},
      {"defined names",
       [](Workbook& wb) {
         std::string out;
         for (const auto& n : wb.NameList())
           out += n->NameText() + " " + n->RefersTo() + (n->Visible ? "" : " hidden") + "\n";
         return out;
       }},
      {"custom document properties",
       [](Workbook& wb) {
         std::string out;
         for (const auto& p : wb.PropertyList())
           out += p->Name() + " " + std::to_string(p->Type()) + " " + Typed(p->Value()) + "\n";
         return out;
       }},
      {"zoom and frozen panes",
       [](Workbook& wb) {
         std::string out;
         for (const auto& ws : wb.SheetList())
           out += ws->Name() + " " + std::to_string(ws->zoom) + (ws->freezePanes ? " frozen " : " ") +
                  std::to_string(ws->splitRow) + "," + std::to_string(ws->splitColumn) + "\n";
         return out;
       }},
      {"active sheet", [](Workbook& wb) { return wb.ActiveSheet()->Name(); }},
  };
  return items;
}

class RoundTrip : public FilesTest {
 protected:
  // GoogleTest makes a new fixture object for each test, so each test gets an application of its
  // own and no workbook is left over from another.
  Ref<Application> app = Application::Create();
};

TEST_F(RoundTrip, EveryItemComesBackAsWritten) {
  Ref<Workbook> wb = Fixture(*app);
  WriteWorkbookFile(*wb, At("fixture.xlsx"));
  Ref<Workbook> back = ReadWorkbookFile(*app, At("fixture.xlsx"));
  for (const auto& [item, describe] : Items()) {
    SCOPED_TRACE(item);
    const std::string want = describe(*wb);
    // Two empty texts would compare equal and prove nothing, so the fixture must contain something
    // for every item in the table.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(describe(*back), want);
  }
  // Written again, the file reads back the same once more.
  WriteWorkbookFile(*back, At("again.xlsx"));
  Ref<Workbook> twice = ReadWorkbookFile(*app, At("again.xlsx"));
  for (const auto& [item, describe] : Items()) {
    SCOPED_TRACE(std::string("second round: ") + item);
    // The second copy is compared with the original workbook and not with the first copy, so a
    // loss that shows only when a read workbook is written again is caught too.
    EXPECT_EQ(describe(*twice), describe(*wb));
  }
}

// Rows pasted one at a time into a format of their own are saved as one format over the rows
// they fill, and read back on the same cells with the same rules in the same order (LibreOffice
// and openpyxl read such a file so too, checked by hand: A1:A4 and A6 with "<0" red, then ">5").
TEST_F(RoundTrip, FormatsOfRowsPastedOneByOneComeBackOnTheirCells) {
  Ref<Workbook> wb = BuildWorkbook(*app, "[S]\nA1 = 1\n[T]\nA1 = 1\n");
  Ref<Worksheet> s = wb->Worksheets()->Item(Variant("S"));
  Ref<Worksheet> t = wb->Worksheets()->Item(Variant("T"));
  t->Range(Variant("A1"))
      ->FormatConditions()
      ->Add(xl::CellValue, xl::Less, Variant("=0"))
      ->Font()
      ->SetColor(Red);
  t->Range(Variant("A1"))->FormatConditions()->Add(xl::CellValue, xl::Greater, Variant("=5"));
  // The source lies on another sheet, so S gets its conditional formats only from these five
  // pastes. Row 5 is left out to make a gap between the two areas.
  for (const char* at : {"A1", "A2", "A3", "A4", "A6"})
    t->Range(Variant("A1"))->Copy(Variant(s->Range(Variant(at))));
  // The rules are looked up cell by cell, so the text shows what applies to each row however the
  // areas are divided. A row with both rules gives "1:=0<red =5> ".
  auto rules = [](Worksheet& ws) {
    std::string out;
    for (int row = 1; row <= 7; ++row) {
      Ref<FormatConditions> fcs = ws.Range(Variant("A" + std::to_string(row)))->FormatConditions();
      out += std::to_string(row) + ":";
      for (std::int32_t i = 1; i <= fcs->Count(); ++i) {
        Ref<FormatCondition> fc = fcs->Item(i);
        out += fc->Formula1() + (fc->Operator() == xl::Less ? "<" : ">") + (fc->fontColor ? "red" : "") + " ";
      }
    }
    return out;
  };
  // Row 5 has no rules and adds only "5:", which is why it runs straight into "6:". Row 7 shows
  // that nothing spread past the last paste.
  const std::string want = "1:=0<red =5> 2:=0<red =5> 3:=0<red =5> 4:=0<red =5> 5:6:=0<red =5> 7:";
  ASSERT_EQ(rules(*s), want);
  // rules() cannot see how the areas are merged, so the count is checked separately. Five pastes
  // kept apart would give 5 * 2 = 10 formats.
  EXPECT_EQ(s->Conditions().size(), 4u);  // A1:A4 and A6, each with its two rules
  WriteWorkbookFile(*wb, At("rows.xlsx"));
  Ref<Workbook> back = ReadWorkbookFile(*app, At("rows.xlsx"));
  EXPECT_EQ(rules(*back->Worksheets()->Item(Variant("S"))), want);
}

TEST_F(RoundTrip, FormulasComeBackWithTheirValues) {
  Ref<Workbook> wb = Fixture(*app);
  WriteWorkbookFile(*wb, At("fixture.xlsx"));
  Ref<Workbook> back = ReadWorkbookFile(*app, At("fixture.xlsx"));
  Ref<Worksheet> data = back->Sheets()->Item(Variant("Data"));
  // The expected values follow from the fixture's numbers: C4 is 10 * 2 = 20, and E3 is B4 + 1 =
  // -0.25 + 1 = 0.75. Error 2007 is the host's number for #DIV/0!.
  struct Case {
    const char* cell;
    const char* formula;
    const char* value;
  } cases[] = {
      {"B4", "=SUM(B1:B3)", "Double:-0.25"},
      {"C2", "=B1>1", "Boolean:True"},
      {"C3", "=IF(B1>1,\"big\",\"small\")", "String:big"},
      {"C4", "='My Sheet'!A1*2", "Double:20"},
      {"E2", "=1/0", "Error:Error 2007"},
      {"E3", "=Total+1", "Double:0.75"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    Ref<Range> r = data->Range(Variant(c.cell));
    EXPECT_EQ(CStr(r->Formula()), c.formula);
    EXPECT_EQ(Typed(r->Value()), c.value);
    // The value stored in the file is the one the host computed.
    const Cell* cell = data->Store().Get(r->Row(), r->Column());
    // This has to stop the test, since the next line reads through the pointer.
    ASSERT_NE(cell, nullptr);
    // The cell must still hold its formula and not just the result as a constant.
    EXPECT_FALSE(cell->formula.empty());
  }
}

// Formulas that read one another, down a column, up a column and across sheets, are saved
// with the values they compute, whichever order the save meets them in.
TEST_F(RoundTrip, ChainsOfFormulasAreSavedWithTheirValues) {
  Ref<Workbook> wb = app->Workbooks()->Add();
  Ref<Worksheet> first = wb->ActiveSheet();
  Ref<Worksheet> second = wb->Worksheets()->Add();
  constexpr std::int32_t kRows = 300;
  first->Cells(1, 1)->SetValue(1.0);
  // The relative reference moves with each row, so A3 holds =A2+1. With 1 in A1, each cell of the
  // column equals its row number, and A300 is 300.
  first->Range(Variant("A2:A" + std::to_string(kRows)))->SetFormula(Variant("=A1+1"));
  first->Cells(kRows, 2)->SetValue(1.0);
  // This chain runs the other way: each cell needs the one below it, and the 1 in B300 starts it.
  // The range stops one row short so as not to overwrite that start. Going down the column, B1
  // comes first but depends on all the others; it ends as 300.
  first->Range(Variant("B1:B" + std::to_string(kRows - 1)))->SetFormula(Variant("=B2+1"));
  second->Cells(1, 1)->SetFormula(Variant("='" + first->Name() + "'!A" + std::to_string(kRows) + "*2"));
  // C1 closes a path that leaves the sheet and returns: the other sheet's A1 is 300 * 2 = 600, and
  // adding B1 gives 900.
  first->Cells(1, 3)->SetFormula(Variant("='" + second->Name() + "'!A1+B1"));
  WriteWorkbookFile(*wb, At("chains.xlsx"));
  Ref<Workbook> back = ReadWorkbookFile(*app, At("chains.xlsx"));
  Ref<Worksheet> a = back->Sheets()->Item(Variant(first->Name()));
  Ref<Worksheet> b = back->Sheets()->Item(Variant(second->Name()));
  // The values the file holds, as read back before any calculation.
  auto saved = [](Worksheet& ws, std::int32_t row, std::int32_t col) {
    // The stored cell is read directly, because asking a Range could give a freshly computed value
    // and hide a wrong one in the file. A cell that is absent gives "(none)", which fails the
    // comparison without a crash.
    const Cell* cell = ws.Store().Get(row, col);
    return cell ? CStr(cell->value) : std::string("(none)");
  };
  for (const std::int32_t r : {2, 150, kRows}) {
    EXPECT_EQ(saved(*a, r, 1), std::to_string(r)) << r;
    // Column B counts upwards from the bottom, so the value r lies in row 300 - r + 1: the 2 is in
    // row 299 and the 300 in row 1.
    EXPECT_EQ(saved(*a, kRows - r + 1, 2), std::to_string(r)) << r;
  }
  EXPECT_EQ(saved(*b, 1, 1), std::to_string(2 * kRows));
  EXPECT_EQ(saved(*a, 1, 3), std::to_string(3 * kRows));
}

// The stream works on the caller's bytes, so `bytes` must outlive it; here both end with the call.
// A name that is not in the archive gives an empty string, which then fails the caller's search or
// parse.
std::string ZipEntry(const std::string& bytes, const std::string& name) {
  orcus::zip_archive_stream_blob stream(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  orcus::zip_archive zip(&stream);
  zip.load();
  std::vector<unsigned char> buf;
  if (!zip.read_file_entry(name, buf)) return {};
  return std::string(buf.begin(), buf.end());
}

TEST_F(RoundTrip, LiborcusReadsTheFileAndEveryPartIsWellFormed) {
  Ref<Workbook> wb = Fixture(*app);
  WriteWorkbookFile(*wb, At("fixture.xlsx"));
  const std::string bytes = ReadAll(At("fixture.xlsx"));

  // The document is given the host's own sheet size, so no cell the host can hold falls outside
  // it.
  orcus::spreadsheet::document doc{{MaxRows, MaxColumns}};
  orcus::spreadsheet::import_factory factory(doc);
  orcus::orcus_xlsx loader(&factory);
  loader.read_file(At("fixture.xlsx"));
  // The loop below indexes both lists by the same number, so a differing count ends the test here.
  ASSERT_EQ(doc.get_sheet_count(), wb->SheetList().size());
  for (std::size_t i = 0; i < wb->SheetList().size(); ++i)
    EXPECT_EQ(doc.get_sheet_name(static_cast<orcus::spreadsheet::sheet_t>(i)), wb->SheetList()[i]->Name());
  std::ostringstream dump;
  doc.dump_check(dump);
  // A logical or error result is written typed, as spreadsheet programs write it.
  const std::string sheet = ZipEntry(bytes, "xl/worksheets/sheet1.xml");
  for (const char* cell :
       {" t=\"b\"><f>B1&gt;1</f><v>1</v></c>", "<c r=\"E2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"})
    EXPECT_NE(sheet.find(cell), std::string::npos) << cell << "\n" << sheet;
  // The dump counts rows and columns from zero, so Data/3/1 is B4. The line end is part of the
  // search; without it, 37623 would also match a line ending in 37623.5.
  for (const char* line : {"Data/0/1:numeric:1.5", "Data/3/1:formula:SUM(B1:B3):-0.25",
                           "Data/3/2:formula:'My Sheet'!A1*2:20", "Data/0/3:numeric:37623",
                           "My Sheet/1/0:formula:A1*3:30", "Secret/0/0:formula:Data!B1+'My Sheet'!A1:11.5"})
    EXPECT_NE(dump.str().find(std::string(line) + "\n"), std::string::npos) << line << "\n" << dump.str();

  orcus::zip_archive_stream_blob stream(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  orcus::zip_archive zip(&stream);
  zip.load();
  std::size_t sheets = 0;
  for (std::size_t i = 0; i < zip.get_file_entry_count(); ++i) {
    const std::string name(zip.get_file_entry_name(i));
    // The length is tested first because size() - 4 would wrap round for a shorter name. Entries
    // with other endings, such as .rels, are not parsed here.
    if (name.size() < 4 || name.substr(name.size() - 4) != ".xml") continue;
    SCOPED_TRACE(name);
    const std::string part = ZipEntry(bytes, name);
    pugi::xml_document xml;
    EXPECT_TRUE(xml.load_buffer(part.data(), part.size())) << part.substr(0, 200);
    // Only names that begin with the worksheet folder count, so the total can be held against the
    // number of sheets: a sheet left out or written twice under two names shows.
    if (name.rfind("xl/worksheets/", 0) == 0) ++sheets;
  }
  EXPECT_EQ(sheets, wb->SheetList().size());
  // The workbook part names the very hidden sheet and the hidden name as such.
  const std::string book = ZipEntry(bytes, "xl/workbook.xml");
  EXPECT_NE(book.find("state=\"veryHidden\""), std::string::npos);
  EXPECT_NE(book.find("hidden=\"1\""), std::string::npos);
}

}  // namespace
}  // namespace platform::host
