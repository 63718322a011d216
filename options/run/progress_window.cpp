// The progress window: its load, its activation that starts the walk, the walk over the ticker
// rows, Cancel, its close, and the call-back its sessions report to.
#include <cmath>
#include <string>
#include <utility>

#include "common/project_table.h"
#include "common/session_calls.h"
#include "common/traced_procedure.h"
#include "cvdl/interface.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/modules.h"
#include "options/windows.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/system/message_loop.h"
#include "run_support.h"

namespace options {

namespace pa = platform::automation;
namespace ph = platform::host;
using run::Trace;

// Walks the ticker rows of the active workbook's settings table and shows the share done.
// Form_Load creates the manager; the first activation runs the whole walk inside its event and
// then unloads the window. For each chosen row QuiryOptions settles the destination sheet, has
// DownloadFromOptions fill m_Data, hands that to UpdateSheet and stamps the status. IsCancelled in
// the shared library state ties the button, the walk and the wait for a session together. Owner
// has to be called before activation, as the walk raises without one.
ProgressBarWindow::ProgressBarWindow()
    : Form("ProgressBarWindow"),
      call_back_(pa::MakeRef<ProgressBarWindowCallBack>(
          []() -> common::CErrorHandler& { return ErrHandler(); }, Trace("IProgressCallBack_DataReady"))) {
  Caption("Download Progress");
  lblMessage.Caption("Message");
  cmdCancel.Caption("Cancel");
  cmdCancel.Click = [this] { cmdCancel_Click(); };
}

// The window going away ends any walk still looking at the flag.
ProgressBarWindow::~ProgressBarWindow() { options::State().IsCancelled = true; }

void ProgressBarWindow::Owner(COptions* owner) {
  common::TracedProcedure frame(ErrHandler(), Trace("Owner"));
  frame.Step([&] { owner_ = Ref<COptions>(owner); });
  frame.Exit();
}

COptions& ProgressBarWindow::OwnerObject() {
  if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *owner_;
}

void ProgressBarWindow::Form_Load() {
  common::TracedProcedure frame(ErrHandler(), Trace("Form_Load"));
  frame.Step([&] { m_Manager = pa::CreateObject(cvdl::kCManagerProgId); });
  frame.Step([&] { m_Sessions = pa::CreateObject(cvdl::kCSessionsProgId); });
  frame.Exit();
}

void ProgressBarWindow::Form_Activate() {
  // A dialog shown during the walk (an error report) activates the window again as it closes.
  if (!run_once_.First(*this)) return;
  common::TracedProcedure frame(ErrHandler(), Trace("Form_Activate"));
  // An earlier Cancel, or a window's destructor, leaves the flag set, and the walk would then stop
  // before its first download.
  frame.Step([&] { options::State().IsCancelled = false; });
  frame.Step([&] {
    C1ElaProgressBar.Value(0);
    C1ElaProgressBar.Caption("0%");
    progress_shown_ = 0;
  });
  frame.Step([&] { m_Sessions = pa::CreateObject(cvdl::kCSessionsProgId); });
  frame.Step([&] { platform::system::DoEvents(); });
  frame.Step([&] { QuiryOptions(); });
  // The walk is over: the window closes, whatever that raises.
  try {
    platform::ui::Unload(*this);
  } catch (const pa::Error&) {
    pa::Err().Clear();
  }
  frame.Exit();
}

namespace {

// Whether the row at `counter` (1 for the first ticker row) is one `SelectedRows` marks.
bool Chosen(const Variant& selected, std::int32_t counter) {
  if (selected.IsEmpty()) return true;
  if (!selected.IsArray()) return false;
  const pa::SafeArray& marks = selected.Array();
  if (counter < marks.LBound(1) || counter > marks.UBound(1)) return false;
  const Variant& mark = marks.Get(counter);
  return pa::IsNumeric(mark) && pa::CDbl(mark) == 1;
}

}  // namespace

void ProgressBarWindow::QuiryOptions() {
  common::TracedProcedure frame(ErrHandler(), Trace("QuiryOptions"));
  LibraryState& state = options::State();
  COptions* owner_ptr = nullptr;
  Ref<ph::Workbook> project;
  Ref<ph::Worksheet> sheet;
  // owner_ptr is set only after the checks and serves as the go-ahead: a missing sheet, settings
  // that fail the check or a raised error leave it null, and no walk starts.
  frame.Step([&] {
    COptions& owner = OwnerObject();
    Ref<ph::Workbook> book = owner.App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    Ref<ph::Worksheet> settings =
        common::ProjectTableSheet(owner, *book, kSettingsSheet, kRangeTickerName, &SpreadsheetExists);
    if (!settings || !owner.FetchivoSettingsAreOk()) return;
    owner_ptr = &owner;
    project = book;
    sheet = settings;
  });
  if (!owner_ptr || frame.Aborted()) return;
  COptions& owner = *owner_ptr;
  ph::Workbook& book = *project;
  ph::Worksheet& settings = *sheet;
  ph::Application& app = owner.App();
  std::int32_t anchor_row = 0;
  std::int32_t column = 0;
  std::int32_t last = 0;
  frame.Step([&] {
    Ref<ph::Range> anchor = settings.Range(Variant(kRangeTickerName));
    anchor_row = anchor->Row();
    column = anchor->Column();
    // End down stops before the first blank cell of a filled column, so ticker rows below a gap
    // are not walked.
    last = anchor->End(ph::xl::Down)->Row();
  });
  if (frame.Aborted()) return;
  // Each row's destination is found once for the walk; the writer asks it for every block.
  struct WalkDestinations {
    ProgressBarWindow& window;
    // Runs on every way out after this point, early returns included, so no destinations, layout
    // or cached sources reach a later walk.
    ~WalkDestinations() {
      window.run_destinations_.clear();
      window.run_first_row_ = 0;
      window.run_rows_by_sheet_.clear();
      window.run_layout_.reset();
      window.run_sources_.reset();
    }
  } walk_destinations{*this};
  frame.Step([&] { run_destinations_ = Destinations(owner, settings, run_first_row_); });
  frame.Step([&] { run_layout_ = StoredLayout(); });
  run_sources_.emplace();
  if (frame.Aborted()) return;
  std::int32_t counter = 1;
  for (std::int32_t i = anchor_row + 2; i <= last; ++i) {
    bool chosen = false;
    if (!frame.Step([&] { chosen = Chosen(state.SelectedRows, counter); })) break;
    // Counted before the skip, so the counter follows the row's place in the table and not the
    // rows already run.
    ++counter;
    if (!chosen) continue;
    std::string location, underlying, ticker, source, beginning;
    bool stop = false;
    frame.Step([&] {
      location = pa::CStr(owner.SettingsValue(settings, static_cast<std::int16_t>(i), kDataLocationColumn));
      underlying = pa::CStr(settings.Cells(i, column)->Value());
      ticker = pa::CStr(settings.Cells(i, column + 1)->Value());
    });
    frame.Step([&] {
      std::string caption = underlying + "  Sheet: \"";
      caption += location;
      caption += '"';
      lblMessage.Caption(std::move(caption));
      lblMessage.Refresh();
    });
    frame.Step([&] {
      source = pa::CStr(owner.SettingsValue(settings, static_cast<std::int16_t>(i), kDataSourceColumn));
      beginning = pa::CStr(owner.SettingsValue(settings, static_cast<std::int16_t>(i), kDataBeginningColumn));
    });
    frame.Step([&] {
      settings.Activate();
      settings.Cells(i, column)->Select();
    });
    // The sheet made may bear another name than the one asked for, so the returned name replaces
    // it: two AUTO rows for IBM become IBM and IBM(1).
    frame.Step([&] {
      if (!SpreadsheetExists(book, location))
        location = pa::CStr(CreateSpreadsheetForTicker(book, settings, location, i));
    });
    frame.Step([&] {
      std::string check = location;
      // The project's own sheet is never a destination: the writer would clear the table.
      if (!SpreadsheetExists(book, check) ||
          platform::runtime::UCase(check) == platform::runtime::UCase(kSettingsSheet)) {
        // Ends the whole walk and not just this row; the row gets no status and later rows are not
        // tried.
        owner.myBreak(5, location);
        stop = true;
      }
    });
    if (stop || frame.Aborted()) break;
    const bool saved = app.ScreenUpdating;
    app.ScreenUpdating = false;
    if (state.IsCancelled) {
      app.ScreenUpdating = saved;
      break;
    }
    std::int16_t kind = kSourceKindPlain;
    frame.Step([&] { kind = DownloadFromOptions(underlying, ticker, source); });
    frame.Step([&] {
      // Without data the sheet keeps its old contents; after Cancel even data that did arrive is
      // not written.
      if (!state.IsCancelled && m_Data) UpdateSheet(location, beginning, kind, underlying, ticker);
    });
    frame.Step([&] { settings.Activate(); });
    frame.Step([&] {
      const std::int32_t bottom = settings.Range(Variant(kRangeTickerName))->End(ph::xl::Down)->Row();
      // Skipped rows count as passed. With the anchor in row 1 and the last ticker in row 7, row 4
      // gives 2 / 5, or 40, and row 6 gives 80, so a selective update can end below 100.
      const double share = static_cast<double>(i - anchor_row - 1) / (bottom - anchor_row - 1) * 100.0;
      int percent = static_cast<int>(std::floor(share));
      percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
      C1ElaProgressBar.Value(percent);
      progress_shown_ = percent;
      C1ElaProgressBar.Caption(std::to_string(percent) + "%");
    });
    frame.Step([&] {
      if (!state.IsCancelled)
        owner.WriteLastStatusMsg(16, static_cast<std::int16_t>(i), &settings, Variant("WriteDownTheStatus"),
                                 false, false);
    });
    // Switching updating on repaints the screen with this row's results even if it was off before
    // the row; the saved setting then returns.
    app.ScreenUpdating = true;
    app.ScreenUpdating = saved;
    if (state.IsCancelled || frame.Aborted()) break;
  }
  frame.Exit();
}

// Runs from messages handled while the walk is still on the stack. The flag is set before the
// sessions are ended, so the download they release already sees the cancel.
void ProgressBarWindow::cmdCancel_Click() {
  options::State().IsCancelled = true;
  common::EndEverySession(m_Sessions.get());
}

// m_Sessions is left alone, so the sessions outlive the closed window; without owner_, OwnerObject
// raises from here on.
void ProgressBarWindow::Form_Unload(int& /*Cancel*/) {
  common::TracedProcedure frame(ErrHandler(), Trace("Form_Unload"));
  frame.Step([&] {
    m_Manager = nullptr;
    owner_ = nullptr;
    m_Data = nullptr;
  });
  frame.Exit();
}

}  // namespace options
