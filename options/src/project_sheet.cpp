// COptions: the project sheet "Strikivo Settings": building it, writing and appending rows, a
// row's value with the defaults row as fallback, and a row's status.
#include <string>

#include "common/last_cell.h"
#include "common/screen_guards.h"
#include "failure.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/strings.h"
#include "platform/system/settings.h"

namespace options {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
using detail::Member;

namespace {

// Builds the project table, fills its rows and reads values and writes statuses in it. A project
// starts as a copy of a template from the add-in workbook, with two workbook names set on it; the
// other members find the table through the ticker name, not through a fixed address. A row holds
// five settings and its status in the sixth column. Status text gathers in the shared LibraryState
// over several WriteLastStatusMsg calls, until a call with the marker below writes it to the cell
// and empties it.
constexpr const char* kWriteDownMarker = "WriteDownTheStatus";

// The underlying and the ticker in upper case, written as text so that "0700" stays itself.
Variant TextCell(const std::string& text) {
  // "ibm" becomes "'IBM", where the apostrophe tells the host to keep the entry as text. An empty
  // text gets no apostrophe, so no lone one ends up in the cell.
  const std::string upper = pr::UCase(text);
  return upper.empty() ? Variant("") : Variant("'" + upper);
}

// Columns 1 to 5 of a table row from its first cell.
void WriteRow(ph::Range& first, const std::string& underlying, const std::string& ticker,
              const std::string& location, const std::string& beginning, const std::string& source) {
  first.SetValue(TextCell(underlying));
  first.Offset(0, 1)->SetValue(TextCell(ticker));
  first.Offset(0, 2)->SetValue(Variant(location));
  first.Offset(0, 3)->SetValue(Variant(beginning));
  first.Offset(0, 4)->SetValue(Variant(source));
}

// Raises ObjectNotSet when no workbook is open, so the callers can use the result without a check.
Ref<ph::Workbook> ActiveBook(ph::Application& app) {
  Ref<ph::Workbook> book = app.ActiveWorkbook();
  if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
  return book;
}

}  // namespace

void COptions::CreateNewDownloaderProject() {
  Member("CreateNewDownloaderProject", [&] {
    ph::Application& app = App();
    Ref<ph::Workbook> book = ActiveBook(app);
    // Made before the switch-off, so the value it keeps is the user's. As a guard it also covers
    // the early returns and errors below.
    common::ScreenUpdatingKept screen(app);
    app.ScreenUpdating = false;
    // A copy, because SpreadsheetExists cleans the name it is given in place.
    std::string name = kSettingsSheet;
    Ref<ph::Worksheet> sheet;
    if (SpreadsheetExists(*book, name)) {
      sheet = book->FindSheet(kSettingsSheet);
      if (sheet->Visible() != ph::xl::SheetVisible) {
        // A hidden project is only shown again, not rebuilt.
        sheet->SetVisible(Variant(ph::xl::SheetVisible));
        return;
      }
      // Question 21 stands between the user and the loss of a visible project: without a "True"
      // the sheet stays as it is.
      if (ContinueExecution(21, "") != "True") return;
      sheet->SetVisible(Variant(ph::xl::SheetVisible));
      // The window's zoom and Select below act on the active sheet. A newly added sheet is active
      // already; a reused one has to be activated.
      sheet->Activate();
      // Only the six table columns are emptied; whatever the user keeps from column G on stays.
      sheet->Range(Variant("A:F"))->Clear();
    } else {
      sheet = book->Sheets()->Add();
      sheet->SetName(kSettingsSheet);
    }
    sheet->SetVisible(Variant(ph::xl::SheetVisible));
    Ref<ph::Worksheet> parameters = AddinWorkbook().Worksheets()->Item(Variant("Parameters"));
    // Six columns by three rows, which land on A1:F3: the title, the defaults row that
    // SettingsValue falls back to, and the first record row.
    parameters->Range(Variant("I1:N3"))->Copy();
    sheet->Range(Variant("A1"))->PasteSpecial(Variant(ph::xl::PasteAll));
    // Only after the paste, which still needs the copied range.
    app.SetCutCopyMode(false);
    app.ActiveWindow()->SetZoom(Variant(StoredZoom()));
    sheet->Range(Variant("A1"))->Select();
    // With nothing stored the default "1" applies, so the columns are fitted unless the user's
    // setting says otherwise.
    if (platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "1") == "1")
      sheet->Range(Variant("A:F"))->EntireColumn()->AutoFit();
    sheet->SetVisible(Variant(ph::xl::SheetVisible));
    Ref<ph::Names> names = book->Names();
    // The quotes are needed because the sheet's name contains a space. This name marks A1, the
    // anchor from which the other members count rows and columns; the next one covers the title
    // A1:F1.
    names->AddR1C1(Variant(kRangeTickerName), Variant(std::string("='") + kSettingsSheet + "'!R1C1"));
    names->AddR1C1(Variant(kRangeTitleName), Variant(std::string("='") + kSettingsSheet + "'!R1C1:R1C6"));
  });
}

void COptions::ReplaceTickerOnProject(const std::string& UnderlineTicker, const std::string& Ticker,
                                      const std::string& DataLocation, const std::string& DataBeginning,
                                      const std::string& DataSource, std::int32_t myRow) {
  Member("ReplaceTickerOnProject", [&] {
    ph::Application& app = App();
    Ref<ph::Workbook> book = ActiveBook(app);
    common::ScreenUpdatingKept screen(app);
    app.ScreenUpdating = false;
    std::string name = kSettingsSheet;
    // Without a project sheet there is no row to replace, and the call ends quietly.
    if (!SpreadsheetExists(*book, name)) return;
    Ref<ph::Worksheet> sheet = book->FindSheet(name);
    // Cells of a range counts from that range's first cell, so with the anchor in A1 a myRow of 3
    // means A3.
    Ref<ph::Range> first = sheet->Range(Variant(kRangeTickerName))->Cells(myRow, 1);
    WriteRow(*first, UnderlineTicker, Ticker, DataLocation, DataBeginning, DataSource);
  });
}

void COptions::AddNewRecord(const std::string& UnderlineTicker, const std::string& Ticker,
                            const std::string& DataLocation, const std::string& DataBeginning,
                            const std::string& PriceSource) {
  Member("AddNewRecord", [&] {
    // The book is found by the name from ActivateWorkBookName, the same name that GotoLastCell
    // gets below, so the search and the write concern one workbook.
    Ref<ph::Workbook> book = App().Workbooks()->Item(Variant(ActivateWorkBookName()));
    Ref<ph::Worksheet> sheet = book->Worksheets()->Item(Variant(kSettingsSheet));
    Ref<ph::Range> anchor = sheet->Range(Variant(kRangeTickerName));
    const std::string last =
        GotoLastCell(ActivateWorkBookName(), kSettingsSheet, anchor->Address(false, false));
    // The record goes right below the last cell found: "A5" gives row 6.
    const std::int32_t row = sheet->Range(Variant(last))->Row() + 1;
    // Cells of the sheet takes sheet coordinates, unlike Cells of the anchor in
    // ReplaceTickerOnProject, so the anchor's column is passed in.
    Ref<ph::Range> first = sheet->Cells(row, anchor->Column());
    WriteRow(*first, UnderlineTicker, Ticker, DataLocation, DataBeginning, PriceSource);
  });
}

std::string COptions::GotoLastCell(const std::string& myWorkbookName, const std::string& mySheet,
                                   const std::string& myAddress) {
  return Member("GotoLastCell", [&] {
    ph::Application& app = App();
    Ref<ph::Workbook> user_book = app.ActiveWorkbook();
    Ref<ph::Worksheet> user_sheet = app.ActiveSheet();
    // The user's place comes back however the search ends.
    struct PlaceKept {
      // The workbook is activated before its sheet is selected, since Select needs the sheet's
      // workbook to be the active one. An Error is swallowed because one that left a destructor
      // would end the process.
      Ref<ph::Workbook> book;
      Ref<ph::Worksheet> sheet;
      ~PlaceKept() {
        try {
          if (book) book->Activate();
          if (sheet) sheet->Select();
        } catch (const pa::Error&) {
          pa::Err().Clear();
        }
      }
    } kept{user_book, user_sheet};
    Ref<ph::Workbook> book = app.Workbooks()->Item(Variant(myWorkbookName));
    return common::LastCellAddress(*book, mySheet, myAddress);
  });
}

Variant COptions::SettingsValue(ph::Worksheet& mySettings, std::int16_t myRow, std::int16_t myColumn) {
  return Member("SettingsValue", [&] {
    Ref<ph::Range> anchor = mySettings.Range(Variant(kRangeTickerName));
    // myColumn counts from 1 within the table, while myRow is a row of the sheet. With the anchor
    // in column A, myColumn 3 gives 1 + 3 - 1 = 3, column C.
    const std::int32_t column = anchor->Column() + myColumn - 1;
    Variant own = mySettings.Cells(myRow, column)->Value();
    // Only an empty cell falls back to the defaults row; a 0 in the row counts as its own value.
    // The result is still empty when both cells are, which the table check relies on to find a
    // missing location.
    if (!own.IsEmpty()) return own;
    return mySettings.Cells(anchor->Row() + 1, column)->Value();
  });
}

bool COptions::ErrorAddress(const std::string& myAddress) {
  return Member("ErrorAddress", [&] {
    try {
      // Resolving the address is the whole test; the range itself is dropped. True means that the
      // address is bad, and the error is cleared so that it does not linger for the caller.
      App().Range(myAddress);
    } catch (const pa::Error&) {
      pa::Err().Clear();
      return true;
    }
    return false;
  });
}

Variant COptions::WriteLastStatusMsg(std::int16_t myMsgN, std::int16_t myRow, ph::Worksheet* mySettings,
                                     const Variant& MyMessage, bool IsError, bool IsMacroMessage) {
  return Member("WriteLastStatusMsg", [&] {
    LibraryState& state = State();
    // The clock is read once, so the three numbers belong to one moment.
    const double now = pr::Now();
    const std::string stamp = pa::CStr(myTwoDigits(static_cast<std::int16_t>(pr::Hour(now)))) + ":" +
                              pa::CStr(myTwoDigits(static_cast<std::int16_t>(pr::Minute(now)))) + ":" +
                              pa::CStr(myTwoDigits(static_cast<std::int16_t>(pr::Second(now))));
    // Tested first, since a missing message has no text to compare with the marker. In this case
    // the text comes from the message number: 7 adds the text "E7".
    if (MyMessage.IsMissing()) {
      state.StatusMessage += " " + TWP("E" + std::to_string(myMsgN));
    } else if (pa::CStr(MyMessage) == kWriteDownMarker) {
      if (!mySettings) pa::RaiseError(pa::errnum::ObjectRequired);
      // Five columns right of the ticker, the sixth of the table: column F when the anchor is in
      // A.
      const std::int32_t column = mySettings->Range(Variant(kRangeTickerName))->Column() + 5;
      Ref<ph::Range> cell = mySettings->Cells(myRow, column);
      // As text: a status alone ("09:05:03 ") would otherwise be read as a time.
      cell->SetValue(Variant("'" + stamp + " " + state.StatusMessage));
      // Colour index 3 is red in the host's default palette; it marks a row for which any call
      // since the last write-down reported an error.
      cell->Font()->SetColorIndex(Variant(static_cast<std::int32_t>(state.StatusIsError ? 3 : 0)));
      // Text and flag are emptied together, so the next row's status starts without this row's.
      state.StatusMessage.clear();
      state.StatusIsError = false;
    } else {
      // "Done" is added as ": Done.", or as " Done." for a macro message.
      state.StatusMessage += (IsMacroMessage ? " " : ": ") + pa::CStr(MyMessage) + ".";
    }
    // After a write-down, so the written status does not see it.
    if (IsError) state.StatusIsError = true;
    return Variant();
  });
}

// The result is text below ten and a number from ten on, 5 giving "05" and 12 giving 12, so
// callers put it through CStr before joining it to other text.
Variant COptions::myTwoDigits(std::int16_t myDigit) {
  return Member("myTwoDigits",
                [&] { return myDigit < 10 ? Variant("0" + std::to_string(myDigit)) : Variant(myDigit); });
}

}  // namespace options
