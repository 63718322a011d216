// The controller's command that opens the selective update window.
#include "common/screen_guards.h"
#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/frm_selective_update_window.h"
#include "massivo/library.h"
#include "platform/automation/error.h"
#include "platform/automation/held_objects.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/ui/form.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;

// Creates the window on first use and keeps it in the library state, so later commands reuse the
// same object. Unloading does not destroy it; the release callback does, by moving the reference
// into a local that ends with the callback.
frmSelectiveUpdateWindow& TheSelectiveUpdateWindow() {
  LibraryState& state = State();
  if (!state.SelectiveWindow) {
    state.SelectiveWindow = pa::MakeRef<frmSelectiveUpdateWindow>();
    state.SelectiveWindow->EndDesign();
    // Its sessions and sources go before the libraries do, not with this library at exit.
    pa::HoldUntilRelease([] { pa::Ref<frmSelectiveUpdateWindow> gone = std::move(State().SelectiveWindow); });
  }
  return *state.SelectiveWindow;
}

namespace {

constexpr std::int32_t xlDown = -4121;

using common::ScreenUpdatingKept;

}  // namespace

// Every return gives false, even after a window that was shown and used, so the result says
// nothing about whether a run took place.
bool CMassivo::SelectiveUpdateMassivon() {
  RefuseWhileRunning("SelectiveUpdateMassivon");
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.SelectiveUpdateMassivon");
  bool project = false;
  frame.Step([&] { project = Successor(); });
  if (!project || frame.Aborted()) return frame.Result(false);
  // Constructed before the workbook and sheet are activated, so its scope covers each later
  // return.
  ScreenUpdatingKept screen(*this);
  Ref<ph::Worksheet> sheet;
  frame.Step([&] {
    Ref<ph::Workbook> book = App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    ActivateWorkBookName(book->Name());
    sheet = book->FindSheet(kSettingsSheet);
    sheet->Activate();
  });
  if (frame.Aborted()) return frame.Result(false);
  bool go_on = false;
  frame.Step([&] {
    // Row 2 holds the defaults and tickers start at row 3. A jump down from the ticker heading
    // that ends above row 3 means an empty table: message 22 appears and go_on stays false.
    if (sheet->Range(Variant(kRangeTickerName))->End(xlDown)->Row() < 3) {
      myBreak(22);
      return;
    }
    go_on = FetchivoSettingsAreOk();
    if (!go_on) WriteRefusedTableStatus(*sheet);
  });
  if (!go_on || frame.Aborted()) return frame.Result(false);
  // The owner has to be in place before Show, since loading the form reads the application through
  // it.
  frame.Step([&] {
    frmSelectiveUpdateWindow& window = TheSelectiveUpdateWindow();
    window.Owner(this);
    window.Show(pu::vbModal);
  });
  // Reached once the modal Show has returned. The owner is cleared and the form unloaded here
  // because Cancel merely hides it.
  frame.Step([&] {
    frmSelectiveUpdateWindow& window = TheSelectiveUpdateWindow();
    window.Owner(nullptr);
    pu::Unload(window);
  });
  return frame.Result(false);
}

}  // namespace massivo
