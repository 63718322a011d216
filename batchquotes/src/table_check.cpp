// The ticker table: a cell's effective value, the value lists, and the check every run begins
// with.
#include <string>
#include <vector>

#include "common/project_table.h"
#include "common/traced_procedure.h"
#include "massivo/ccvdl.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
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

namespace {

// The entries of a "|"-separated list; an empty list has none.
std::vector<std::string> Entries(const std::string& list) {
  std::vector<std::string> entries;
  // Without this return an empty list would yield one empty entry, and ConsistFrom would then
  // accept an empty value.
  if (list.empty()) return entries;
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = list.find('|', from);
    // Empty pieces are kept: "A||B" gives "A", "" and "B", and a bar at the end gives a last empty
    // entry. For "Up|Down" the first pass finds the bar at 2 and takes "Up", the second starts at
    // 3, finds none and takes the rest.
    entries.push_back(list.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  return entries;
}

// A date value, or a text the regional settings read as a date; numbers and Empty are not.
bool IsDateValue(const Variant& value) {
  if (value.Type() == pa::VarType::Date) return true;
  return value.IsString() && pa::IsDate(value);
}

// The value as the message quotes it (Null as an empty text).
std::string Quoted(const Variant& value) { return value.IsNull() ? std::string() : pa::CStr(value); }

}  // namespace

// The row's own cell wins, then the cell of the defaults row directly below the anchor; with both
// empty the result stays Empty. myRow is a row of the sheet, but myColumn counts from the anchor's
// column starting at 1: with the anchor in column 3, myColumn 2 reads column 4.
Variant CMassivo::SettingsValue(ph::Worksheet& mySettings, std::int32_t myRow, std::int32_t myColumn) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.SettingsValue");
  Variant result;
  frame.Step([&] {
    Ref<ph::Range> anchor = mySettings.Range(Variant(kRangeTickerName));
    const std::int32_t column = anchor->Column() + myColumn - 1;
    Variant own = mySettings.Cells(myRow, column)->Value();
    // Only a truly empty cell falls back to the default; a zero or an empty text in the row counts
    // as its own value.
    if (!own.IsEmpty()) {
      result = std::move(own);
      return;
    }
    Variant defaults = mySettings.Cells(anchor->Row() + 1, column)->Value();
    if (!defaults.IsEmpty()) result = std::move(defaults);
  });
  return frame.Result(result);
}

// The parameter's name picks the list, and the value must equal one whole entry, whatever the
// letter case. An unknown name leaves the list empty, so the answer is false. A return inside a
// step leaves that step alone; the later ones still run.
bool CMassivo::ConsistFrom(const std::string& myParameter, const std::string& myValue) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.ConsistFrom");
  bool result = false;
  bool listed = false;
  std::string list;
  frame.Step([&] {
    if (myParameter == "Direction of Data") list = TWP("D3");
  });
  frame.Step([&] {
    if (myParameter != "Source of Data") return;
    // A value starting with "dde(" in either case passes without a look at the list, so no
    // download manager is created for it. A value shorter than four characters is compared as it
    // is.
    if (pr::LCase(myValue.substr(0, 4)) == "dde(") {
      result = true;
      return;
    }
    // One list, and one download manager, per checked value.
    auto lists = pa::MakeRef<Ccvdl>();
    if (!lists->ManagerStarted()) return;
    list = pa::CStr(lists->strDataSource());
    // Set after the text has been read, so an error raised by strDataSource leaves it false, just
    // as a manager that did not start does.
    listed = true;
  });
  // Without a download manager there is no list to judge the value by: the manager's own
  // failure was the message, and the check fails without calling the source unknown.
  if (myParameter == "Source of Data" && !result && !listed) State().BreakRaised = true;
  frame.Step([&] {
    if (myParameter == "Data to Download") list = TWP("D5");
  });
  frame.Step([&] {
    const std::string wanted = pr::LCase(myValue);
    for (const std::string& entry : Entries(list)) {
      if (pr::LCase(entry) == wanted) {
        result = true;
        break;
      }
    }
  });
  return frame.Result(result);
}

// Reports the first bad setting of the first bad row and stops there. The returns merely end the
// step; the verdict is taken from State().BreakRaised, which is therefore cleared before anything
// else.
bool CMassivo::FetchivoSettingsAreOk() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.FetchivoSettingsAreOk");
  frame.Step([&] {
    State().BreakRaised = false;
    Ref<ph::Workbook> book = App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    Ref<ph::Worksheet> settings =
        common::ProjectTableSheet(*this, *book, kSettingsSheet, kRangeTickerName, &SpreadsheetExists);
    if (!settings) return;
    Ref<ph::Range> anchor = settings->Range(Variant(kRangeTickerName));
    // The last filled ticker cell in one unbroken block: a gap in the column ends the table. With
    // nothing below the header this would run to the bottom of the sheet, a case RefreshMyData
    // turns away before it calls the check.
    Ref<ph::Range> end = anchor->End(ph::xl::Down);
    const std::int32_t ra = anchor->Row();
    const std::int32_t ca = anchor->Column();
    // Skips the header and the defaults row. With the anchor in row 1 and tickers in rows 3 to 6,
    // rows 3 to 6 are checked; without tickers the block ends in row 2 and the loop does not run.
    for (std::int32_t row = ra + 2; row <= end->Row(); ++row) {
      const std::string ticker = pa::CStr(settings->Cells(row, ca)->Value());
      if (SettingsValue(*settings, row, kDataLocationColumn).IsEmpty()) {
        myBreak(6, pa::CStr(settings->Cells(row, 1)->Value()));
        return;
      }
      const Variant start = SettingsValue(*settings, row, kStartDateColumn);
      if (!IsDateValue(start)) {
        myBreak(8, TWP("E19"), Quoted(start), ticker);
        return;
      }
      const Variant stop = SettingsValue(*settings, row, kEndDateColumn);
      if (!IsDateValue(stop)) {
        myBreak(8, TWP("E20"), Quoted(stop), ticker);
        return;
      }
      const std::string direction = Quoted(SettingsValue(*settings, row, kDataDirectionColumn));
      if (!ConsistFrom("Direction of Data", direction)) {
        myBreak(10, direction, ticker);
        return;
      }
      const std::string source = Quoted(SettingsValue(*settings, row, kDataSourceColumn));
      if (!ConsistFrom("Source of Data", source)) {
        // BreakRaised is already set when ConsistFrom had no list to judge by; message 11 would
        // then blame the source wrongly.
        if (!State().BreakRaised) myBreak(11, source, ticker);
        return;
      }
      const std::string beginning = Quoted(SettingsValue(*settings, row, kDataBeginningColumn));
      // The sense is reversed here: true from ErrorAddress refuses the value, while true from
      // ConsistFrom accepts it.
      if (ErrorAddress(beginning)) {
        myBreak(13, beginning, ticker);
        return;
      }
    }
  });
  // Aborted by the handler, the check has not passed.
  bool result = false;
  frame.Step([&] { result = !State().BreakRaised; });
  return frame.Result(result);
}

// Covers the same rows as FetchivoSettingsAreOk, from two below the anchor to the end of the
// filled block, and not just the row that was refused.
void CMassivo::WriteRefusedTableStatus(ph::Worksheet& mySettings) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.WriteRefusedTableStatus");
  frame.Step([&] {
    Ref<ph::Range> anchor = mySettings.Range(Variant(kRangeTickerName));
    const std::int32_t last = anchor->End(ph::xl::Down)->Row();
    for (std::int32_t row = anchor->Row() + 2; row <= last; ++row) {
      WriteLastStatusMsg(54, row, &mySettings, Variant::Missing(), true);
      WriteLastStatusMsg(0, row, &mySettings, Variant("WriteDownTheStatus"));
    }
  });
  frame.Exit();
}

}  // namespace massivo
