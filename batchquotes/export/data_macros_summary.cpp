// The summary macro: one line per ticker on the sheet "Summary" with its latest record under
// the headings of all tickers' data.
#include <string>

#include "../macros/ctavex_failure.h"
#include "data_macros.h"
#include "massivo/cmassivo.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/operations.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "sheet_helpers.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
using detail::NoteActiveCell;
using detail::Raising;

namespace {

constexpr const char* kSummarySheet = "Summary";

// Headings are compared as text and without regard to case, so "Close" matches "CLOSE" and a
// number matches the same number held as text.
bool SameHeading(const Variant& a, const Variant& b) {
  return pr::LCase(pa::CStr(a)) == pr::LCase(pa::CStr(b));
}

// Number format first, then the value.
void WriteWithFormat(ph::Range& target, ph::Range& source) {
  target.SetNumberFormat(source.NumberFormat());
  target.SetValue(source.Value());
}

}  // namespace

namespace detail {

// An error while reading the cell ends in the same "A1" result as having no active cell. Both
// spellings of A1 are tested because an address may come back in absolute form.
std::string NoteActiveCell(ph::Application& app) {
  std::string noted;
  try {
    if (Ref<ph::Range> cell = app.ActiveCell()) noted = cell->Address();
  } catch (const pa::Error&) {
    // A swallowed error must not stay behind in the shared error object.
    pa::Err().Clear();
    noted.clear();
  }
  if (noted.empty() || noted == "A1" || noted == "$A$1") {
    try {
      if (Ref<ph::Worksheet> sheet = app.ActiveSheet()) sheet->Range(Variant("A1"))->Select();
    } catch (const pa::Error&) {
      pa::Err().Clear();
    }
    noted = "A1";
  }
  return noted;
}

}  // namespace detail

void CreateSummary(Ctavex& runner) {
  Raising("CreateSummary", [&] {
    ph::Application& app = runner.App();
    CMassivo& owner = runner.TheOwner();
    Ref<ph::Workbook> book = app.ActiveWorkbook();
    Ref<ph::Worksheet> data = app.ActiveSheet();
    if (!book || !data) pa::RaiseError(pa::errnum::ObjectNotSet);
    const std::string data_name = data->Name();
    // Noted while the data sheet is still active; the steps below activate the settings sheet, and
    // the address is selected on the data sheet again at the end.
    const std::string noted = NoteActiveCell(app);

    AddSheet(runner, *book, Variant(kSummarySheet));
    Ref<ph::Worksheet> summary = book->Worksheets()->Item(Variant(kSummarySheet));
    Ref<ph::Worksheet> settings = book->Worksheets()->Item(Variant(kSettingsSheet));
    settings->Activate();
    Ref<ph::Range> cell = app.ActiveCell();
    if (!cell) pa::RaiseError(pa::errnum::ObjectNotSet);
    const std::string beginning = pa::CStr(owner.SettingsValue(*settings, cell->Row(), kDataBeginningColumn));
    const std::string ticker = pa::CStr(cell->Value());
    Ref<ph::Range> anchor = settings->Range(Variant(kRangeTickerName));
    // The ticker's line as an offset below the heading row, fixed by its place in the table: with
    // the anchor in row 1 and the defaults in row 2, a ticker in row 3 gets offset 1 and one in
    // row 5 gets offset 3. A repeated run therefore rewrites the same line.
    const std::int32_t index = cell->Row() - anchor->Row() - 1;

    // An incomplete ticker table: nothing is written, the settings sheet stays active.
    if (anchor->Value().IsEmpty() || anchor->Offset(1, 0)->Value().IsEmpty() ||
        anchor->Offset(0, 1)->Value().IsEmpty())
      return;

    Ref<ph::Range> db = data->Range(Variant(beginning));
    Ref<ph::Range> reached = db->End(ph::xl::Down);
    // With nothing below the first cell the jump ends on an empty cell at the sheet's bottom; both
    // cells being empty means there are no records, and the summary gets no line.
    if (!(reached->Value().IsEmpty() && db->Offset(1, 0)->Value().IsEmpty())) {
      // The latest record: the last one when the first column ascends, else the first.
      std::int32_t latest = 1;
      if (pa::Compare(reached->Value(), db->Offset(1, 0)->Value()) == pa::CompareResult::Greater)
        latest = reached->Row() - db->Row();

      // The table starts at the same address on the summary as the data do on their own sheet; its
      // first column holds the tickers, so the headings begin at offset 1.
      Ref<ph::Range> home = summary->Range(Variant(beginning));
      home->SetValue(Variant("Ticker"));
      home->Offset(index, 0)->SetValue(Variant(ticker));
      const std::int32_t columns =
          data->Range(Variant(owner.GotoLastCell(book->Name(), data_name, beginning)))->Column() -
          db->Column() + 1;
      // The summary's heading columns as offsets from its first cell.
      auto last_heading_offset = [&] {
        return summary->Range(Variant(owner.GotoLastCell(book->Name(), kSummarySheet, beginning)))->Column() -
               home->Column();
      };
      // Data column counter - 1 is tried first at summary offset counter, one further right
      // because of the ticker column. If another heading stands there, the whole heading row is
      // searched. With Date, Open, Close on the summary and Date, Close in the data, Close meets
      // Open at offset 2 and is written at offset 3. Cells under headings this ticker lacks are
      // left untouched.
      for (std::int32_t counter = 1; counter <= columns; ++counter) {
        const Variant heading = db->Offset(0, counter - 1)->Value();
        Ref<ph::Range> source = db->Offset(latest, counter - 1);
        Ref<ph::Range> summary_heading = home->Offset(0, counter);
        if (summary_heading->Value().IsEmpty()) {
          // A new heading: the value alone, without its format.
          summary_heading->SetValue(heading);
          home->Offset(index, counter)->SetValue(source->Value());
        } else if (SameHeading(summary_heading->Value(), heading)) {
          WriteWithFormat(*home->Offset(index, counter), *source);
        } else {
          bool found = false;
          // Asked anew for each such column, since earlier passes may have added headings.
          const std::int32_t last = last_heading_offset();
          for (std::int32_t k = 1; k <= last && !found; ++k) {
            if (!SameHeading(home->Offset(0, k)->Value(), heading)) continue;
            WriteWithFormat(*home->Offset(index, k), *source);
            found = true;
          }
          if (!found) {
            // An unknown heading goes right after the last used column: with headings up to offset
            // 3 it is placed at 4.
            const std::int32_t k = last_heading_offset() + 1;
            home->Offset(0, k)->SetValue(heading);
            WriteWithFormat(*home->Offset(index, k), *source);
          }
        }
      }
      // The relative address makes this "A1:IV1" for a table at A1; IV is column 256. The
      // formatting follows the loop so that the column widths fit the values just written.
      Ref<ph::Range> heading_row =
          summary->Range(Variant(home->Address(false, false) + ":IV" + std::to_string(home->Row())));
      heading_row->Font()->SetBold(Variant(true));
      heading_row->SetHorizontalAlignment(Variant(ph::xl::HAlignCenter));
      heading_row->EntireColumn()->AutoFit();
    }
    Ref<ph::Worksheet> again = book->Worksheets()->Item(Variant(data_name));
    again->Activate();
    // The sheet has to be active before a cell on it can be selected.
    again->Range(Variant(noted))->Select();
  });
}

}  // namespace massivo
