// The controller's ticker record commands: writing a record into a row of the ticker table,
// appending one below the sheet's last used cell, and opening and ending the record editor.
#include <string>

#include "common/screen_guards.h"
#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/frm_master.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/ui/form.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
namespace pu = platform::ui;

namespace {

// The commands below name their trace frame through this, so AddNewRecord is traced as
// "Massivo.CMassivo.AddNewRecord".
std::string Trace(const char* procedure) { return std::string("Massivo.CMassivo.") + procedure; }

// The ticker in upper case, written as text so that a ticker of digits ("0700") stays itself.
Variant TickerCell(const std::string& ticker) {
  const std::string upper = pr::UCase(ticker);
  // The leading apostrophe makes the cell text: "ibm" goes in as "'IBM". An empty ticker skips it,
  // or the cell would be given a lone apostrophe.
  return upper.empty() ? Variant("") : Variant("'" + upper);
}

// A record's nine cells from `first` rightwards; the values after the ticker are written as
// they would be typed.
void WriteRecord(ph::Range& first, const std::string& ticker, const Variant (&rest)[8]) {
  first.SetValue(TickerCell(ticker));
  // The ticker holds offset 0, so rest[0] lands one column to its right and rest[7] at offset 8,
  // the ninth cell. Callers must therefore fill `rest` in the table's column order.
  for (std::int32_t column = 0; column < 8; ++column) first.Offset(0, column + 1)->SetValue(rest[column]);
}

// A date, or an empty text for the zero date (not given).
Variant DateCell(double date) { return date == 0 ? Variant("") : Variant::Date(date); }

using common::ScreenUpdatingKept;

}  // namespace

// Overwrites one record in the active workbook. myRow counts from the ticker anchor, not from the
// top of the sheet: 1 is the anchor's own row. The dates come as numbers here, and 0 leaves the
// cell blank.
void CMassivo::ReplaceTickerOnProject(const std::string& Ticker, double StartDate, double EndDate,
                                      const std::string& Periodicity, const std::string& DataDirection,
                                      const std::string& DataLocation, const std::string& DataBeginning,
                                      const std::string& DataSource, const std::string& DataFields,
                                      std::int32_t myRow) {
  common::TracedProcedure frame(ErrHandler(), Trace("ReplaceTickerOnProject"));
  ScreenUpdatingKept screen(*this);
  frame.Step([&] { App().ScreenUpdating = false; });
  frame.Step([&] {
    Ref<ph::Workbook> book = App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    std::string name = kSettingsSheet;
    // Leaves just this step. A workbook without the settings sheet is passed over without an
    // error, and the frame still ends normally below.
    if (!SpreadsheetExists(*book, name)) return;
    Ref<ph::Worksheet> sheet = book->FindSheet(name);
    const std::string address =
        sheet->Range(Variant(kRangeTickerName))->Cells(myRow, 1)->Address(false, false);
    Ref<ph::Range> first = sheet->Range(Variant(address));
    const Variant rest[8] = {DateCell(StartDate),    DateCell(EndDate),     Variant(Periodicity),
                             Variant(DataDirection), Variant(DataLocation), Variant(DataBeginning),
                             Variant(DataSource),    Variant(DataFields)};
    WriteRecord(*first, Ticker, rest);
  });
  frame.Exit();
}

// Appends a record in three steps: find the anchor, find the last used cell, write below it. The
// workbook is the one named by ActivateWorkBookName, not the active one, so that name must be set
// first, as MasterMassivo and ShowRefEditInterface do. The dates are texts here and are written as
// passed.
void CMassivo::AddNewRecord(const std::string& Ticker, const std::string& StartDate,
                            const std::string& EndDate, const std::string& Periodicity,
                            const std::string& DataDirection, const std::string& DataLocation,
                            const std::string& DataBeginning, const std::string& DataSource,
                            const std::string& DataFields) {
  common::TracedProcedure frame(ErrHandler(), Trace("AddNewRecord"));
  // Declared outside the steps because the later ones use what the earlier ones found.
  Ref<ph::Worksheet> sheet;
  Ref<ph::Range> anchor;
  std::string anchor_address;
  std::string last;
  frame.Step([&] {
    Ref<ph::Workbook> book = App().Workbooks()->Item(Variant(ActivateWorkBookName()));
    sheet = book->Worksheets()->Item(Variant(kSettingsSheet));
    anchor = sheet->Range(Variant(kRangeTickerName));
    anchor_address = anchor->Address(false, false);
  });
  frame.Step([&] { last = GotoLastCell(ActivateWorkBookName(), kSettingsSheet, anchor_address); });
  frame.Step([&] {
    // Cells counts from 1 at the anchor, hence n + 2 for the row after the last one. With the
    // anchor in row 2 and the last cell in row 5, n is 3 and Cells(5, 1) is row 6. With nothing
    // below the anchor, n is 0 and the record goes directly under it.
    const std::int32_t n = sheet->Range(Variant(last))->Row() - anchor->Row();
    Ref<ph::Range> first = anchor->Cells(n + 2, 1);
    const Variant rest[8] = {Variant(StartDate),     Variant(EndDate),      Variant(Periodicity),
                             Variant(DataDirection), Variant(DataLocation), Variant(DataBeginning),
                             Variant(DataSource),    Variant(DataFields)};
    WriteRecord(*first, Ticker, rest);
  });
  frame.Exit();
}

// Shows the editor for a single modal run and unloads it afterwards, whatever reason it hid for;
// its Tag is not read. ShowRefEditInterface is the variant that keeps the form loaded.
void CMassivo::MasterMassivo() {
  common::TracedProcedure frame(ErrHandler(), Trace("MasterMassivo"));
  bool project = false;
  frame.Step([&] { project = Successor(); });
  // `project` stays false if the check itself fails, so no sheet is activated and no form shown in
  // that case either.
  if (!project || frame.Aborted()) return frame.Exit();
  ScreenUpdatingKept screen(*this);
  frame.Step([&] {
    Ref<ph::Workbook> book = App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    // Remembered for AddNewRecord, which looks its workbook up by this name.
    ActivateWorkBookName(book->Name());
    book->FindSheet(kSettingsSheet)->Activate();
  });
  frame.Step([&] {
    frmMaster& editor = TheRecordEditor();
    // Must come before Show, which does not return until the modal form hides.
    editor.Owner(this);
    editor.Show(pu::vbModal);
  });
  frame.Step([&] {
    frmMaster& editor = TheRecordEditor();
    editor.Owner(nullptr);
    pu::Unload(editor);
  });
  frame.Exit();
}

// Shows the editor and returns its Tag, which says why it hid, such as "CLOSE" or "DATABEGINNING".
// The form is not unloaded here, so the caller can pick a range, hand it over and call again with
// the entries intact; UnloadfrmMaster ends the exchange.
std::string CMassivo::ShowRefEditInterface() {
  common::TracedProcedure frame(ErrHandler(), Trace("ShowRefEditInterface"));
  std::string result;
  ScreenUpdatingKept screen(*this);
  bool missing = false;
  Ref<ph::Workbook> book;
  frame.Step([&] {
    book = App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    ActivateWorkBookName(book->Name());
  });
  frame.Step([&] {
    std::string name = kSettingsSheet;
    if (!SpreadsheetExists(*book, name)) {
      myBreak(22);
      // A return inside the step would leave the step alone, so the flag carries the outcome to
      // the test below, which returns an empty text.
      missing = true;
    }
  });
  if (missing || frame.Aborted()) return frame.Result(result);
  frame.Step([&] { book->FindSheet(kSettingsSheet)->Activate(); });
  frame.Step([&] {
    frmMaster& editor = TheRecordEditor();
    editor.Owner(this);
    editor.Show(pu::vbModal);
  });
  frame.Step([&] { result = TheRecordEditor().Tag(); });
  return frame.Result(result);
}

void CMassivo::UnloadfrmMaster() {
  common::TracedProcedure frame(ErrHandler(), Trace("UnloadfrmMaster"));
  frame.Step([&] {
    // Looks at the stored pointer instead of asking TheRecordEditor for a form, so without an
    // editor there is nothing to do.
    if (State().RecordEditor) pu::Unload(*State().RecordEditor);
  });
  frame.Exit();
}

}  // namespace massivo
