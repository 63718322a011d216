// Deleting a portfolio chosen among those of every open workbook: its sheets, its block of the
// Total sheet, its names and its state; the count goes down by one.
#include <optional>
#include <string>

#include "common/screen_guards.h"
#include "dialogs.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/strings.h"
#include "portfolio_picker.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
namespace pu = platform::ui;

namespace {

constexpr std::int32_t kYes = 6;

// The host's alerts and screen updating, and the picker's owner and load state, come back
// however the command ends (an abort included).
struct DeletionKept : DialogKept<frmDel> {
  ph::Application* app = nullptr;
  bool alerts = true;
  bool screen = true;
  ~DeletionKept() {
    if (app) {
      app->DisplayAlerts = alerts;
      app->ScreenUpdating = screen;
    }
  }
};

}  // namespace

// Nothing is deleted until the picker was confirmed and the question answered with Yes; up to
// there each check leaves through `frame.Exit()`. After that the work is split into small steps
// that share only `book`, `book_name` and `name`.
void CPortfolio::DeletePortfolio() {
  TracedProcedure frame(ErrHandler(), Trace("DeletePortfolio"));
  DeletionKept kept;
  Ref<ph::Application> app;
  frame.Step([&] {
    app = Ref<ph::Application>(&App());
    kept.alerts = app->DisplayAlerts;
    kept.screen = app->ScreenUpdating;
    // Set only after both settings were read, so a failed read leaves the destructor nothing to
    // restore.
    kept.app = app.get();
    // With alerts on, the host would ask again for each sheet deleted below.
    app->DisplayAlerts = false;
  });
  if (frame.Aborted()) return;
  bool none = false;
  frame.Step([&] {
    Ref<ph::Workbook> active = app->ActiveWorkbook();
    const std::string count = active ? GetProperty(active->Name(), "kolPortfolio") : std::string();
    // Only the active workbook's count is looked at; no active workbook counts as no portfolio.
    none = count.empty() || count == "0";
    if (none) myBreak(28);
  });
  if (none || frame.Aborted()) return frame.Exit();

  Variant decode;
  frame.Step([&] {
    frmDel& dialog = TheDeleteDialog();
    // Noted before the picker is filled, so the dialog is unloaded even when filling it fails.
    kept.dialog = &dialog;
    decode = PreparePortfolioPicker(*this, dialog, "Delete Portfolio", "Delete", TWP("E63"));
  });
  frame.Step([&] { TheDeleteDialog().Show(pu::vbModal); });
  std::string book_name;
  std::string name;
  bool chosen = false;
  frame.Step([&] {
    frmDel& dialog = TheDeleteDialog();
    const std::string tag = dialog.Tag();
    if (tag.empty() || pr::Val(tag) != 1) return;
    ChosenPortfolio(dialog, decode, book_name, name);
    // Set last: if reading the choice raises, `chosen` stays false and the command ends without
    // deleting.
    chosen = true;
  });
  if (!chosen || frame.Aborted()) return frame.Exit();
  bool confirmed = false;
  frame.Step([&] {
    // Only a Yes goes on: an aborted question answers Empty, which deletes nothing.
    const Variant answer = myBreakYesNo(85, book_name, name, "");
    confirmed = !answer.IsEmpty() && pa::IsNumeric(answer) && pa::CLng(answer) == kYes;
  });
  if (!confirmed || frame.Aborted()) return frame.Exit();

  ph::Workbook* book = nullptr;
  frame.Step([&] {
    app->ScreenUpdating = false;
    book = &WorkbookNamed(book_name);
    book->Activate();
  });
  // `book` stays null when the workbook was not found; each later step then raises an error of its
  // own instead of using a null pointer.
  auto workbook = [&]() -> ph::Workbook& {
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    return *book;
  };
  frame.Step([&] {
    Ref<ph::Worksheet> sheet = workbook().Worksheets()->Item(Variant(name));
    sheet->Select();
    sheet->Delete();
  });
  frame.Step([&] {
    // A workbook must keep at least one visible sheet, so when only one is left a new one is added
    // before the journal is deleted.
    if (workbook().Worksheets()->Count() == 1) workbook().Worksheets()->Add();
  });
  frame.Step([&] {
    Ref<ph::Worksheet> journal = workbook().Worksheets()->Item(Variant(name + kJournalKey));
    journal->Select();
    journal->Delete();
  });
  frame.Step([&] {
    Ref<ph::DocumentProperties> store = workbook().CustomDocumentProperties();
    for (std::int32_t i = 1; i <= store->Count(); ++i) {
      Ref<ph::DocumentProperty> property = store->Item(Variant(i));
      if (IsPortfolioEntry(property->Name()) && SameText(pa::CStr(property->Value()), name)) {
        DeleteProperty(book_name, property->Name());
        // Deleting an entry shifts the indexes behind it, so the loop stops at the first match.
        break;
      }
    }
  });
  frame.Step([&] {
    Ref<ph::Worksheet> total = workbook().Worksheets()->Item(Variant("Total"));
    total->Select();
    Ref<ph::Range> titles = total->Range(Variant("LineTitleTotal"));
    Ref<ph::Range> summary = total->Range(Variant("TotalTotal"));
    const std::int32_t first = titles->Row() + 2;
    const std::int32_t last = summary->Row() + summary->Rows()->Count() - 2;
    const std::int32_t column = titles->Column();
    const std::int32_t width = summary->Columns()->Count();
    // A block is three rows high and as wide as `TotalTotal`. With the titles in row 5 and a
    // one-row summary in row 20, rows 7 to 19 are searched; a name found in row 10 removes rows 10
    // to 12, and only the cells below in those columns move up.
    for (std::int32_t row = first; row <= last; ++row)
      if (SameText(pa::CStr(total->Cells(row, column)->Value()), name)) {
        total->Range(Variant(total->Cells(row, column)), Variant(total->Cells(row + 2, column + width - 1)))
            ->Delete(Variant(ph::xl::ShiftUp));
        break;
      }
  });
  frame.Step([&] {
    Ref<ph::Worksheet> total = workbook().Worksheets()->Item(Variant("Total"));
    Ref<ph::Range> summary = total->Range(Variant("TotalTotal"));
    // Formulas that referred to the deleted cells now show an error. The fourth cell decides for
    // the whole row: with ten columns, cells 4 to 9 become 0 and the last one is left alone.
    if (!pa::IsNumeric(summary->Cells(1, 4)->Value()) || summary->Cells(1, 4)->Value().IsError())
      for (std::int32_t j = 4; j < summary->Columns()->Count(); ++j)
        summary->Cells(1, j)->SetValue(Variant(0));
  });
  frame.Step([&] {
    const std::int32_t count = static_cast<std::int32_t>(pr::Val(GetProperty(book_name, "kolPortfolio")));
    // The count is stored as text: "3" becomes "2", and at "0" the check at the top stops the next
    // deletion.
    SetProperty(book_name, "kolPortfolio", std::to_string(count - 1));
  });
  frame.Step([&] { DeleteNameDefine(book_name, name); });
  frame.Step([&] {
    // Each key is a prefix followed by the portfolio's name, such as "Active" + name.
    for (const char* key : {"GroupName_", "Active", "PriceSource", "LongShort", "Excercise_CloseDerivate"})
      DeleteProperty(book_name, key + name);
  });
  frame.Exit();
}

}  // namespace hdvo
