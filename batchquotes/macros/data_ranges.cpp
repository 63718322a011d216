// Ctavex: where the ticker's data lie on its data sheet.
#include <string>
#include <vector>

#include "ctavex_failure.h"
#include "massivo/cmassivo.h"
#include "massivo/ctavex.h"
#include "massivo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
using detail::HoldsNumber;
using detail::Raising;
using detail::SplitList;

namespace detail {

// Cuts at each "|" and always pushes the piece before testing for the end, so the list holds at
// least one element. Empty pieces are kept: "a||b" gives "a", "", "b", a trailing "|" adds an
// empty last element, and an empty text gives one empty element.
Variant SplitList(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = text.find('|', start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  // The upper bound cannot fall below 0, because the loop has pushed at least one part by now.
  pa::SafeArray list = pa::SafeArray::Vector(0, static_cast<std::int32_t>(parts.size()) - 1);
  for (std::size_t i = 0; i < parts.size(); ++i) list.Set(static_cast<std::int32_t>(i), Variant(parts[i]));
  return Variant(std::move(list));
}

}  // namespace detail

namespace {

// The header texts of the eight known fields, and the names a macro list writes for them.
constexpr const char* kHeaders[9] = {"",      "Date",   "Open", "High",         "Low",
                                     "Close", "Volume", "Time", "Open Interest"};
// Runs parallel to kHeaders: index k names the same field in both and in TickerDataRanges::fields,
// so the two arrays must change together. Index 0 is a filler, which is why the searches start at
// 1.
constexpr const char* kFieldNames[9] = {"",      "date",   "open", "high",         "low",
                                        "close", "volume", "time", "open interest"};

std::string AddressPair(ph::Worksheet& sheet, std::int32_t first, std::int32_t last, std::int32_t column) {
  return sheet.Cells(first, column)->Address() + ":" + sheet.Cells(last, column)->Address();
}

// Callers take the data sheet through this before they activate the settings sheet, since it
// returns whichever sheet is active at that moment.
ph::Worksheet& ActiveDataSheet(ph::Application& app) {
  Ref<ph::Worksheet> sheet = app.ActiveSheet();
  if (!sheet) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *sheet;
}

}  // namespace

// A host error is swallowed and leaves the outputs not yet assigned as they were. Callers
// therefore start both at 0, and with a last row of 0 their "reached < last_row" tests can never
// succeed.
void Ctavex::fnLastRowColumn(const std::string& sheetName, std::int32_t& lastRow, std::int32_t& lastColumn) {
  try {
    Ref<ph::Workbook> book = App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    Ref<ph::Worksheet> sheet = book->Worksheets()->Item(Variant(sheetName));
    Ref<ph::Range> last = sheet->Cells(1, 1)->SpecialCells(ph::xl::CellTypeLastCell);
    // From the last used cell, End(Down) runs to the sheet's bottom, so a sheet of 1048576 rows
    // gives 1048575. A later End(Down) that lands below this limit stopped on data; one that
    // reaches 1048576 found nothing.
    lastRow = last->End(ph::xl::Down)->Row() - 1;
    lastColumn = last->End(ph::xl::ToRight)->Column();
  } catch (const pa::Error&) {
    pa::Err().Clear();
  }
}

TickerDataRanges Ctavex::DataRanges() {
  return Raising("fnDataRanges", [&] {
    TickerDataRanges ranges;
    ph::Application& app = App();
    Ref<ph::Workbook> book = app.ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    ph::Worksheet& data = ActiveDataSheet(app);
    const std::string data_name = data.Name();
    std::int32_t last_row = 0;
    std::int32_t last_column = 0;
    fnLastRowColumn(data_name, last_row, last_column);

    Ref<ph::Worksheet> settings = book->Worksheets()->Item(Variant(kSettingsSheet));
    // The host has one active cell, that of the active sheet, so the settings sheet must be in
    // front before the ticker's cell can be read.
    settings->Activate();
    Ref<ph::Range> ticker_cell = app.ActiveCell();
    if (!ticker_cell) pa::RaiseError(pa::errnum::ObjectNotSet);
    ranges.ticker = Variant(pa::CStr(ticker_cell->Value()));
    const std::int32_t ticker_row = ticker_cell->Row();
    CMassivo& owner = TheOwner();
    const std::string beginning = pa::CStr(owner.SettingsValue(*settings, ticker_row, kDataBeginningColumn));
    const std::string fields = pa::CStr(owner.SettingsValue(*settings, ticker_row, kDataFieldsColumn));
    // Puts the data sheet back in front, because callers such as fnDataDirection ask for the
    // active sheet again after this method returns.
    book->Worksheets()->Item(Variant(data_name))->Activate();

    // The result serves as the number of adjacent header columns to visit; with 0 the loop is
    // skipped and no field is marked found.
    const std::int32_t columns = mSearch(fields, SplitList(owner.TWP("D5")), true, true);
    // Only the address's row and column count: it is resolved on the add-in's "Parameters".
    Ref<ph::Range> start = owner.Parameters().Range(Variant(beginning));
    const std::int32_t header_row = start->Row();
    for (std::int32_t i = 1; i <= columns; ++i) {
      const std::int32_t column = start->Column() + i - 1;
      Ref<ph::Range> header = data.Cells(header_row, column);
      std::int32_t last_data = 0;
      const std::int32_t reached = header->End(ph::xl::Down)->Row();
      // A header with nothing below it reaches the sheet's bottom, fails this test and keeps 0 as
      // its last data row.
      if (reached < last_row) last_data = reached;
      const std::string text = pa::CStr(header->Value());
      // The match is exact, including case. If two columns carry the same header, the one further
      // right overwrites the earlier one.
      for (int k = 1; k <= 8; ++k)
        if (text == kHeaders[k])
          ranges.fields[static_cast<std::size_t>(k)] = {true, header_row, last_data, column};
    }
    return ranges;
  });
}

// Has no Raising of its own, as a failure inside DataRanges already carries this procedure's name.
// A field at rows 1 to 250 of column 3 becomes {1, 250, 3} in its slot.
Variant Ctavex::fnDataRanges() {
  const TickerDataRanges ranges = DataRanges();
  pa::SafeArray array = pa::SafeArray::Vector(0, 8);
  array.Set(0, ranges.ticker);
  for (std::int32_t k = 1; k <= 8; ++k) {
    const FieldLocation& f = ranges.fields[static_cast<std::size_t>(k)];
    if (!f.found) continue;
    array.Set(
        k, Variant(pa::SafeArray::FromValues({Variant(f.headerRow), Variant(f.lastRow), Variant(f.column)})));
  }
  return Variant(std::move(array));
}

// Tries three readings of the text in turn: field name, address with a colon, single cell. A
// failure in the nested DataRanges call is caught again here, so its source becomes fnFindData.
Variant Ctavex::fnFindData(std::string& field) {
  return Raising("fnFindData", [&]() -> Variant {
    ph::Application& app = App();
    ph::Worksheet& data = ActiveDataSheet(app);
    const std::string data_name = data.Name();
    std::int32_t last_row = 0;
    std::int32_t last_column = 0;
    fnLastRowColumn(data_name, last_row, last_column);

    // Hides the switch to the settings sheet and back, which is needed only to learn the ticker's
    // row for the status message at the end.
    const bool screen = app.ScreenUpdating;
    app.ScreenUpdating = false;
    Ref<ph::Workbook> book = app.ActiveWorkbook();
    Ref<ph::Worksheet> settings = book->Worksheets()->Item(Variant(kSettingsSheet));
    settings->Activate();
    const std::int32_t ticker_row = app.ActiveCell()->Row();
    book->Worksheets()->Item(Variant(data_name))->Activate();
    app.ScreenUpdating = screen;

    const TickerDataRanges ranges = DataRanges();
    CMassivo& owner = TheOwner();
    if (mSearch(field, SplitList(owner.TWP("D7")), true, true) > 0) {
      field = pr::LCase(field);
      int index = 0;
      for (int k = 1; k <= 8; ++k)
        if (field == kFieldNames[k]) index = k;
      // A text holding a field name that is none of them is no field location.
      if (index == 0) pa::RaiseError(pa::errnum::TypeMismatch);
      const FieldLocation& f = ranges.fields[static_cast<std::size_t>(index)];
      if (!f.found) return Variant();
      // A column that exists but has no data is an error, whereas a column the ticker lacks gives
      // Empty.
      if (f.lastRow == 0) pa::RaiseError(pa::errnum::ApplicationDefined);
      std::int32_t first = f.headerRow;
      // A text header is skipped: header row 1 and last row 250 in column 6 give the cells from
      // row 2 to row 250.
      if (!HoldsNumber(data.Cells(first, f.column)->Value())) ++first;
      return Variant(AddressPair(data, first, f.lastRow, f.column));
    }
    if (field.find(':') != std::string::npos) return Variant(field);
    Ref<ph::Range> cell = data.Range(Variant(field));
    const std::int32_t reached = cell->End(ph::xl::Down)->Row();
    // Same bottom-of-sheet test as in DataRanges; the given cell itself joins the series only if
    // it holds a number.
    if (reached < last_row) {
      std::int32_t first = cell->Row();
      if (!HoldsNumber(cell->Cells(1, 1)->Value())) ++first;
      return Variant(AddressPair(data, first, reached, cell->Column()));
    }
    owner.WriteLastStatusMsg(48, ticker_row, settings.get(), Variant::Missing(), true);
    return Variant();
  });
}

// Compares the first and last dates only, so it relies on the column being sorted. Dates with
// serial values 45000 at the top and 44900 at the bottom differ by 100, giving 1; equal dates give
// 0.
Variant Ctavex::fnDataDirection() {
  return Raising("fnDataDirection", [&] {
    const TickerDataRanges ranges = DataRanges();
    const FieldLocation& date = ranges.fields[1];
    if (!date.found) return Variant(static_cast<std::int16_t>(1));
    ph::Worksheet& data = ActiveDataSheet(App());
    const double first = pa::CDate(data.Cells(date.headerRow + 1, date.column)->Value());
    const double last = pa::CDate(data.Cells(date.lastRow, date.column)->Value());
    return Variant(static_cast<std::int16_t>(first - last > 0 ? 1 : 0));
  });
}

}  // namespace massivo
