// The export command: the holdings of the active portfolio sheet, one row each, written as
// values under the template's title row into the first sheet of a new workbook.
#include <optional>
#include <string>
#include <vector>

#include "common/screen_guards.h"
#include "deal_values.h"
#include "exchange_sheet.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/operations.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/system/settings.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// The columns of the position table that the export reads.
enum Position : std::int32_t { kA = 1, kB = 2, kC = 3, kD = 4, kF = 6, kG = 7, kH = 8, kI = 9, kQ = 17 };

// A cell receives the value as it stands: a text stays a text, whatever it looks like.
Variant AsValue(const Variant& value) { return value.IsString() ? Literal(value.AsString()) : value; }

}  // namespace

void CPortfolio::ExportPortfolio() {
  using namespace exchange;
  TracedProcedure frame(ErrHandler(), Trace("ExportPortfolio"));
  std::optional<common::ScreenUpdatingKept> screen;
  std::string book_name;
  std::string sheet_name;
  frame.Step([&] {
    ph::Application& app = App();
    if (Ref<ph::Workbook> book = app.ActiveWorkbook()) {
      book_name = book->Name();
      // A chart sheet in front is the active sheet as the user sees it.
      Ref<ph::Chart> chart = app.ActiveChart();
      Ref<ph::Worksheet> sheet = app.ActiveSheet();
      if (chart && chart->SheetBook() == book.get())
        sheet_name = chart->Name();
      else if (sheet)
        sheet_name = sheet->Name();
    }
    screen.emplace(app);
    app.ScreenUpdating = false;
  });
  if (frame.Aborted()) return;
  bool portfolio = false;
  frame.Step([&] {
    portfolio = thatSheetPortfolio(book_name, sheet_name);
    if (!portfolio) myBreak(28, "", "", "");
  });
  if (!portfolio || frame.Aborted()) return frame.Exit();

  // The position table, read at once; its holding rows become the exchange rows.
  std::vector<std::vector<Variant>> out;
  bool read = false;
  frame.Step([&] {
    Ref<ph::Range> table = RangePortfolioGroup(book_name, sheet_name, 1, 17);
    if (!table) pa::RaiseError(pa::errnum::ObjectNotSet);
    // Values as the cells give them (dates as dates); the marker of a symbol row as it is
    // stored, whatever the cell's format shows.
    const Variant values = table->Value();
    const Variant markers = table->Columns()->Item(kC)->Value2();
    const std::int32_t count = table->Rows()->Count();
    auto at = [&](std::int32_t row, std::int32_t column) -> Variant {
      if (row > count) return Variant();
      return values.IsArray() ? values.Array().Get(row, column) : values;
    };
    auto marker = [&](std::int32_t row) -> Variant {
      return markers.IsArray() ? markers.Array().Get(row, 1) : markers;
    };
    const std::string J3 = TWP(kCall), J4 = TWP(kPut), J5 = TWP(kFutures);
    Variant underlying(""), strike(""), expiration("");
    for (std::int32_t i = 1; i <= count; ++i) {
      if (at(i, kA).IsEmpty() || at(i, kB).IsEmpty() || at(i, kF).IsEmpty() || at(i, kC).IsEmpty()) continue;
      if (pa::CStr(marker(i)) == "1") {
        const std::string kind = pa::CStr(at(i, kF));
        if (kind == J3 || kind == J4 || kind == J5) {
          strike = at(i + 1, kG);
          expiration = at(i, kD);
          underlying = at(i, kG);
        } else {
          underlying = strike = expiration = Variant("");
        }
        continue;
      }
      std::vector<Variant> row;
      row.reserve(kColumns);
      for (std::int32_t column = kA; column <= kF; ++column) row.push_back(at(i, column));
      row.push_back(pa::Abs(at(i, kH)));
      row.push_back(at(i, kI));
      row.push_back(underlying);
      row.push_back(strike);
      row.push_back(expiration);
      row.push_back(at(i, kQ));
      out.push_back(std::move(row));
    }
    read = true;
  });
  if (!read || frame.Aborted()) return frame.Exit();

  Ref<ph::Workbook> target;
  Ref<ph::Worksheet> sheet;
  frame.Step([&] {
    target = App().Workbooks()->Add();
    sheet = App().ActiveSheet();
    if (!sheet) pa::RaiseError(pa::errnum::ObjectNotSet);
  });
  if (frame.Aborted()) return;
  frame.Step([&] { myCopyRange(target->Name(), sheet->Name(), kTemplateTitles, kTitles); });
  frame.Step([&] {
    if (out.empty()) return;
    const auto rows = static_cast<std::int32_t>(out.size());
    pa::SafeArray block = pa::SafeArray::Matrix(rows, kColumns);
    for (std::int32_t r = 1; r <= rows; ++r)
      for (std::int32_t c = 1; c <= kColumns; ++c) block.At(r, c) = AsValue(out[r - 1][c - 1]);
    sheet->Range(Variant(sheet->Cells(2, 1)), Variant(sheet->Cells(rows + 1, kColumns)))
        ->SetValue(Variant(std::move(block)));
  });
  // The new sheet's columns fitted to what was written, as the portfolio sheets are.
  frame.Step([&] {
    const std::string fit =
        platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "True");
    if (pa::CBool(Variant(fit)))
      sheet->Range(Variant(sheet->Cells(1, 1)), Variant(sheet->Cells(1, kColumns)))
          ->EntireColumn()
          ->AutoFit();
  });
  frame.Exit();
}

}  // namespace hdvo
