// The project workbook: creating it, recognising it (repairing its names), and the host's date
// pattern in the add-in workbook.
#include <string>

#include "common/stored_zoom.h"
#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/strings.h"
#include "platform/system/settings.h"
#include "project_names.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;

namespace {

// Creates the settings sheet that makes a workbook a project, and later tells whether the active
// workbook is one. Creation copies a block from the parameters sheet and ties two workbook names
// to it. Recognition goes by those names and the text of the cell one of them marks, or searches
// the sheet for the header when a name is missing. The steps pass the workbook and sheet on
// through shared local references, so the checks of Aborted between them keep later steps from
// using one that was not set.
double StoredZoom() { return common::StoredZoom(kSettingsApplication, kSettingsSection); }

// "='Massivon Settings'!R<row>C<column>"
std::string SettingsCellR1C1(std::int32_t row, std::int32_t column) {
  return std::string("='") + kSettingsSheet + "'!R" + std::to_string(row) + "C" + std::to_string(column);
}

// Walks the one-based collection, so an absent name is a plain false and not an error to catch.
bool HasWorkbookName(ph::Workbook& book, const char* name) {
  const std::string wanted = pr::LCase(name);
  Ref<ph::Names> names = book.Names();
  for (std::int32_t i = 1; i <= names->Count(); ++i)
    if (pr::LCase(names->Item(Variant(i))->NameText()) == wanted) return true;
  return false;
}

// The name's range as a sheet-qualified address; its reference text when it refers to no range
// (which then fails the address test).
std::string NamedAddress(ph::Workbook& book, const char* name) {
  // Stays outside the try: a missing name is an error here, and Successor checks that both exist
  // before it calls.
  Ref<ph::Name> n = book.Names()->Item(Variant(name));
  try {
    return n->RefersToRange()->Address(true, true, ph::xl::A1, true);
  } catch (const pa::Error&) {
    // A name without a range is an expected answer, so its error must not linger for later code to
    // find.
    pa::Err().Clear();
    return n->RefersTo();
  }
}

// Puts the screen-updating state back on every way out.
class ScreenUpdatingRestore {
 public:
  explicit ScreenUpdatingRestore(ph::Application& app) : app_(&app), saved_(app.ScreenUpdating) {}
  ~ScreenUpdatingRestore() { app_->ScreenUpdating = saved_; }
  ScreenUpdatingRestore(const ScreenUpdatingRestore&) = delete;
  ScreenUpdatingRestore& operator=(const ScreenUpdatingRestore&) = delete;

 private:
  // A counted reference, so the host object still exists when the destructor writes to it.
  Ref<ph::Application> app_;
  bool saved_;
};

}  // namespace

// The defaults give R1C1 and R2C8. A header found at row 5, column 2 gives R5C2 and R6C9. Both
// names are defined on each call, even when only one was missing.
void detail::AddProjectNames(ph::Workbook& book, std::int32_t row, std::int32_t column) {
  Ref<ph::Names> names = book.Names();
  names->AddR1C1(Variant(kRangeTickerName), Variant(SettingsCellR1C1(row, column)));
  names->AddR1C1(Variant(kRangeDataSourceName), Variant(SettingsCellR1C1(row + 1, column + 7)));
}

void CMassivo::SetCorrectDateFormat() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.SetCorrectDateFormat");
  std::string pattern;
  frame.Step([&] {
    // Year, month and day of the sample date have different digits, so replacing them leaves the
    // pattern: 10/15/2002 becomes 10/15/yy02, 10/15/yyyy, mm/15/yyyy and then mm/dd/yyyy. A
    // two-digit year works too: 15.10.02 ends as dd.mm.yy.
    pattern = pr::FormatShortDate(pr::DateSerial(2002, 10, 15));
    pattern = pr::Replace(pattern, "20", "yy");
    pattern = pr::Replace(pattern, "02", "yy");
    pattern = pr::Replace(pattern, "10", "mm");
    pattern = pr::Replace(pattern, "15", "dd");
  });
  // A half-replaced pattern must not reach the cells.
  if (frame.Aborted()) return;
  // From here on a failing step is passed over without a message.
  auto quietly = [](auto&& step) {
    try {
      step();
    } catch (const pa::Error&) {
      pa::Err().Clear();
    }
  };
  // Each cell gets its own attempt, so a failure at B2 does not keep J2 and K2 from their formats.
  quietly([&] { Parameters().Range(Variant("B2"))->SetValue(Variant(pattern)); });
  quietly([&] { Parameters().Range(Variant("J2"))->SetNumberFormat(Variant(pattern)); });
  quietly([&] { Parameters().Range(Variant("K2"))->SetNumberFormat(Variant(pattern)); });
  frame.Exit();
}

// Activates the settings sheet on the way, so a caller that wants another sheet in front must
// choose it afterwards, as RunCommand does.
bool CMassivo::Successor() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.Successor");
  bool result = false;
  bool done = false;
  Ref<ph::Workbook> book;
  Ref<ph::Worksheet> settings;
  frame.Step([&] {
    book = App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    std::string name = kSettingsSheet;
    // Without a settings sheet this is an ordinary workbook: the answer is false, with no call to
    // myBreak.
    done = !SpreadsheetExists(*book, name);
  });
  if (done || frame.Aborted()) return frame.Result(result);
  frame.Step([&] {
    settings = book->FindSheet(kSettingsSheet);
    settings->Activate();
  });
  bool has_anchor = false;
  bool has_source = false;
  frame.Step([&] { has_anchor = HasWorkbookName(*book, kRangeTickerName); });
  frame.Step([&] { has_source = HasWorkbookName(*book, kRangeDataSourceName); });
  // After a failed lookup, false does not prove that the name is absent, and the repair below
  // would define names again without cause.
  if (frame.Aborted()) return frame.Result(result);

  if (has_anchor && has_source) {
    frame.Step([&] {
      if (ErrorAddress(NamedAddress(*book, kRangeTickerName)) ||
          ErrorAddress(NamedAddress(*book, kRangeDataSourceName))) {
        myBreak(3);
        done = true;
      }
    });
    if (done || frame.Aborted()) return frame.Result(result);
    frame.Step([&] {
      // Names can be valid and still mark the wrong cell, so its text is compared with the
      // expected caption. This branch does not go on to search for the header.
      const std::string anchor =
          pr::LCase(pa::CStr(book->Names()->Item(Variant(kRangeTickerName))->RefersToRange()->Value()));
      if (anchor == pr::LCase(TWP("I1"))) {
        result = true;
      } else {
        myBreak(3);
      }
    });
    return frame.Result(result);
  }

  // A name is missing: look for the table's header in A1:Z1000 and name it again.
  frame.Step([&] {
    const std::string defaults_label = pr::LCase(TWP("I2"));
    const std::string start_caption = pr::LCase(TWP("J1"));
    // One row and one column more, for the cells below and right of the last ones searched.
    const Variant block = settings->Range(Variant("A1:AA1001"))->Value();
    // Refers into block, which must outlive it. The indices start at 1, so r and c are also the
    // sheet's row and column.
    const pa::SafeArray& cells = block.Array();
    auto text = [&](std::int32_t r, std::int32_t c) { return pr::LCase(pa::CStr(cells.Get(r, c))); };
    for (std::int32_t r = 1; r <= 1000; ++r) {
      for (std::int32_t c = 1; c <= 26; ++c) {
        // Three cells must agree: "ticker", the defaults label below it and the start caption to
        // its right. At r = 1000 and c = 26 this reads row 1001 and column 27, the edge of the
        // block. The search goes row by row and the first match wins.
        if (text(r, c) != "ticker" || text(r + 1, c) != defaults_label || text(r, c + 1) != start_caption)
          continue;
        detail::AddProjectNames(*book, r, c);
        result = true;
        // Leaves the lambda, and so skips the myBreak after the loops.
        return;
      }
    }
    myBreak(3);
  });
  return frame.Result(result);
}

void CMassivo::CreateNewDownloaderProject() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.CreateNewDownloaderProject");
  frame.Step([&] { SetCorrectDateFormat(); });
  // The restore object below dereferences this reference, so the case without one must leave
  // first.
  if (!m_ObjExcelApplication) {
    frame.Step([&] { App(); });
    return frame.Exit();
  }
  // Must be built before updating is switched off, or false would be the state put back.
  ScreenUpdatingRestore restore(*m_ObjExcelApplication);
  bool stop = false;
  Ref<ph::Workbook> book;
  Ref<ph::Worksheet> settings;
  frame.Step([&] { m_ObjExcelApplication->ScreenUpdating = false; });
  frame.Step([&] {
    book = App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
  });
  if (frame.Aborted()) return;
  std::string name = kSettingsSheet;
  bool exists = false;
  frame.Step([&] { exists = SpreadsheetExists(*book, name); });
  if (frame.Aborted()) return;
  if (exists) {
    frame.Step([&] {
      settings = book->FindSheet(kSettingsSheet);
      // A hidden settings sheet is only made visible and its contents are kept. Clearing it takes
      // a second call.
      if (settings->Visible() != ph::xl::SheetVisible) {
        settings->SetVisible(Variant(ph::xl::SheetVisible));
        stop = true;
      }
    });
    if (stop || frame.Aborted()) return frame.Exit();
    // The question comes before anything is cleared, and its answer is a text, not a bool.
    frame.Step([&] { stop = ContinueExecution(21, "") == "False"; });
    if (stop || frame.Aborted()) return frame.Exit();
    frame.Step([&] {
      settings->Activate();
      settings->Range(Variant("A:K"))->ClearContents();
    });
  } else {
    frame.Step([&] {
      settings = book->Sheets()->Add();
      settings->SetName(kSettingsSheet);
    });
  }
  if (frame.Aborted()) return;
  frame.Step([&] { settings->SetVisible(Variant(ph::xl::SheetVisible)); });
  frame.Step([&] {
    // I1:S5 is 11 columns wide, so pasted at A1 it fills A1:K5, which is why A:K is the range
    // cleared above and fitted below.
    Parameters().Range(Variant("I1:S5"))->Copy();
    settings->Range(Variant("A1"))->PasteSpecial(Variant(ph::xl::PasteAll));
    App().SetCutCopyMode(false);
  });
  frame.Step([&] { App().ActiveWindow()->SetZoom(Variant(StoredZoom())); });
  frame.Step([&] { settings->Range(Variant("A1"))->Select(); });
  frame.Step([&] {
    if (platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "1") == "1")
      settings->Range(Variant("A:K"))->EntireColumn()->AutoFit();
  });
  // The default position (1, 1) is right because the block was pasted at A1.
  frame.Step([&] { detail::AddProjectNames(*book); });
  frame.Exit();
}

}  // namespace massivo
