// The update window: its load, its activation that runs the passes of the mode, its close,
// Cancel, the bars, the walk's pieces and the run of one download session.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/late_bound.h"
#include "common/session_calls.h"
#include "cvdl/interface.h"
#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "layout/walk.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/system/message_loop.h"
#include "platform/system/settings.h"
#include "sheet_names.h"
#include "trace.h"
#include "update_pass.h"
#include "update_window.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
using common::Get;
using common::ObjectIn;

// One DownloadData serves the whole process, built on the first call. Form_Activate clears
// CancelDownload and picks the passes by DownloadMode, so the mode has to be in place before the
// window is activated. Cancel and the window's destructor set the flag; Walk, RunPassRequest and
// the wait in RunSession look at it to stop.
DownloadData& Download() {
  static DownloadData data;
  return data;
}

namespace {

// The Ref lives on the heap and is never deleted, so no static destructor releases the window at
// process exit. It leaves the slot when ReleaseUpdateWindows moves it out.
Ref<ProgressBarWindow>& WindowSlot() {
  static auto* slot = new Ref<ProgressBarWindow>;
  return *slot;
}
Ref<frmDividend>& DividendSlot() {
  static auto* slot = new Ref<frmDividend>;
  return *slot;
}

}  // namespace

// Makes the window on the first call, and again once ReleaseUpdateWindows has emptied the slot.
// The reference is borrowed from the slot, so don't keep it across that call.
ProgressBarWindow& TheProgressWindow() {
  Ref<ProgressBarWindow>& slot = WindowSlot();
  if (!slot) {
    slot = pa::MakeRef<ProgressBarWindow>();
    slot->EndDesign();
  }
  return *slot;
}

frmDividend& TheDividendDialog() {
  Ref<frmDividend>& slot = DividendSlot();
  if (!slot) {
    slot = pa::MakeRef<frmDividend>();
    slot->EndDesign();
  }
  return *slot;
}

void ReleaseUpdateWindows() {
  // Taken out of their slots first: an unload may release the last portfolio object, which
  // comes here again.
  if (Ref<ProgressBarWindow> window = std::move(WindowSlot())) {
    // Needed even for a window that isn't loaded: Form_Unload drops the manager and the requests
    // but leaves m_Sessions alone.
    window->ReleaseSessions();
    if (window->IsLoaded()) platform::ui::Unload(*window);
  }
  if (Ref<frmDividend> dialog = std::move(DividendSlot())) {
    if (dialog->IsLoaded()) platform::ui::Unload(*dialog);
  }
}

ProgressBarWindow::ProgressBarWindow() : Form("ProgressBarWindow") {
  Caption("Download Progress");
  Width(4800);
  Height(1900);
  lblMessage.Caption("Message");
  CancelButton.Caption("Cancel");
  CancelButton.Cancel(true);
  CancelButton.Click = [this] { CancelButton_Click(); };
}

// The window going away ends any run still looking at the flag.
ProgressBarWindow::~ProgressBarWindow() { Download().CancelDownload = true; }

void ProgressBarWindow::Owner(CPortfolio* owner) {
  TracedProcedure frame(ErrHandler(), update::WindowTrace("Owner"));
  frame.Step([&] { owner_ = Ref<CPortfolio>(owner); });
  frame.Exit();
}

// Raises an ordinary automation error instead of dereferencing null, both before an owner is given
// and after Form_Unload has let it go.
CPortfolio& ProgressBarWindow::OwnerObject() {
  if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *owner_;
}

void ProgressBarWindow::Form_Load() {
  TracedProcedure frame(ErrHandler(), update::WindowTrace("Form_Load"));
  frame.Step([&] { m_Manager = pa::CreateObject(cvdl::kCManagerProgId); });
  frame.Step([&] {
    m_Sessions = pa::CreateObject(cvdl::kCSessionsProgId);
    // Set only once the collection exists. Form_Activate then takes this one for its first run
    // instead of making another.
    sessions_unused_ = true;
  });
  frame.Exit();
}

void ProgressBarWindow::Form_Activate() {
  // The error dialog, closing over the window, activates it again: one run per showing.
  if (!run_once_.First(*this)) return;
  TracedProcedure frame(ErrHandler(), update::WindowTrace("Form_Activate"));
  DownloadData& state = Download();
  // The flag outlives the window: an earlier Cancel or destructor leaves it true, and Walk would
  // then end after its first sheet.
  frame.Step([&] { state.CancelDownload = false; });
  frame.Step([&] {
    for (platform::ui::ProgressBar* bar : {&C1ElaProgressBar0, &C1ElaProgressBar}) ShowShare(*bar, 0, 1);
  });
  frame.Step([&] {
    // Each run starts with no session: the collection the load made is taken while no run has
    // used it yet.
    if (!sessions_unused_ || !m_Sessions) m_Sessions = pa::CreateObject(cvdl::kCSessionsProgId);
    sessions_unused_ = false;
  });
  // Handles waiting messages before the passes begin. The flag is cleared earlier, so a Cancel
  // clicked here still counts.
  frame.Step([&] { platform::system::DoEvents(); });
  frame.Step([&] {
    // Mode "T" runs both passes in one step, so an error escaping the first skips the second. Any
    // mode other than "T" or "D" runs nothing and the window just closes.
    if (state.DownloadMode == "T") {
      QuiryTikker();
      QuiryOptions();
    } else if (state.DownloadMode == "D") {
      QuiryTikkerDividends();
    }
  });
  // The run is over: the window closes, whatever that raises.
  try {
    platform::ui::Unload(*this);
  } catch (const pa::Error&) {
    pa::Err().Clear();
  }
  frame.Exit();
}

void ProgressBarWindow::Form_Unload(int& /*Cancel*/) {
  // The owner goes after the frame: it may be the last portfolio object, whose handler the
  // frame traces into.
  Ref<CPortfolio> owner = std::move(owner_);
  TracedProcedure frame(ErrHandler(), update::WindowTrace("Form_Unload"));
  frame.Step([&] {
    m_Manager = nullptr;
    m_Tickers.reset();
    m_SourceNames.reset();
  });
  frame.Exit();
}

// The flag goes first, so whatever ending the sessions sets off already finds the run cancelled.
// The flag keeps further requests from starting; EndEverySession deals with those already filed in
// m_Sessions.
void ProgressBarWindow::CancelButton_Click() {
  Download().CancelDownload = true;
  common::EndEverySession(m_Sessions.get());
}

Variant ProgressBarWindow::SplitDataSources(const Variant& myDataSource) {
  TracedProcedure frame(ErrHandler(), update::WindowTrace("SplitDataSources"));
  Variant result;
  frame.Step([&] { result = common::SplitDataSourceText(myDataSource); });
  return frame.Result(result);
}

void ProgressBarWindow::ShowShare(platform::ui::ProgressBar& bar, std::int32_t counter, std::int32_t total) {
  // The division below is done in doubles, where a zero total would give infinity or NaN rather
  // than an error, so the error is raised by hand.
  if (total == 0) pa::RaiseError(pa::errnum::DivisionByZero);
  // Rounds down: 1 of 3 shows 33%. A counter past its total, say 5 of 4, gives 125: the bar is
  // held at 100 while the caption shows 125%. The pair 0, 1 is how callers reset a bar.
  const int percent = static_cast<int>(std::floor(static_cast<double>(counter) / total * 100.0));
  bar.Value(percent < 0 ? 0 : percent > 100 ? 100 : percent);
  bar.Caption(std::to_string(percent) + "%");
}

void ProgressBarWindow::ShowMessage(const std::string& text) {
  lblMessage.Caption(text);
  // Repaints at once, since the caller goes straight on to work that may keep the message loop
  // waiting.
  lblMessage.Refresh();
}

std::int32_t ProgressBarWindow::PortfolioCount(const std::string& book) {
  // A count edited past the 32-bit range only scales the progress bar: it is held at the range's
  // end rather than overflowing the update.
  const double count = platform::runtime::Val(OwnerObject().GetProperty(book, "kolPortfolio"));
  // A count of 0 passes here; it is ShowShare that raises on it, when Walk has its first counted
  // sheet.
  return pa::RoundToLong(std::clamp(count, -2147483648.0, 2147483647.0));
}

// Selects and activates the sheet it finds, so the step works on the sheet the user sees. When
// there is none the user is told and null comes back, which Walk takes as a stop.
Ref<ph::Worksheet> ProgressBarWindow::PortfolioSheet(ph::Workbook& book, const std::string& sheet) {
  for (const Ref<ph::Worksheet>& ws : book.SheetList())
    if (SameText(ws->Name(), sheet)) {
      ws->Select();
      ws->Activate();
      return ws;
    }
  TellMissingSheet(OwnerObject(), sheet);
  return nullptr;
}

void ProgressBarWindow::AutoFit(ph::Worksheet& sheet, const std::string& name) {
  const std::string fit =
      platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "True");
  // A setting never saved reads as "True", so columns are fitted until the user turns that off.
  if (!pa::CBool(Variant(fit))) return;
  sheet.Range(Variant(name + "LineTitle"))->EntireColumn()->AutoFit();
}

// Runs `step` on each portfolio sheet present in the active workbook. True means every sheet was
// gone through; an error, a Stop, a missing sheet or a cancel gives false, and the caller should
// not go on. Only a Counted outcome moves the upper bar.
bool ProgressBarWindow::Walk(TracedProcedure& frame, const std::string& caption, const PortfolioStep& step) {
  DownloadData& state = Download();
  Ref<ph::Workbook> wb;
  std::string book;
  std::int32_t count = 0;
  std::vector<std::string> sheets;
  if (!frame.Step([&] {
        wb = OwnerObject().App().ActiveWorkbook();
        if (!wb) pa::RaiseError(pa::errnum::ObjectNotSet);
        book = wb->Name();
        count = PortfolioCount(book);
        sheets = PresentPortfolioSheets(OwnerObject(), *wb);
        for (platform::ui::ProgressBar* bar : {&C1ElaProgressBar0, &C1ElaProgressBar}) ShowShare(*bar, 0, 1);
      }))
    return false;
  std::int32_t counter = 0;
  for (const std::string& name : sheets) {
    // Stop is the starting value because the lambda returns early for a missing sheet, and that
    // has to end the walk.
    WalkStep outcome = WalkStep::Stop;
    if (!frame.Step([&] {
          Ref<ph::Worksheet> ws = PortfolioSheet(*wb, name);
          if (!ws) return;
          m_Message = "Portfolio: ";
          m_Message.append(name).append(caption);
          ShowMessage(m_Message);
          outcome = step(book, name, *ws);
        }))
      return false;
    // The requests belong to one sheet. They are dropped before the outcome is looked at, so
    // neither the next sheet nor a stopped walk keeps them.
    m_Tickers.reset();
    m_SourceNames.reset();
    if (outcome == WalkStep::Stop || state.CancelDownload) return false;
    if (outcome == WalkStep::Counted) {
      ++counter;
      if (!frame.Step([&] { ShowShare(C1ElaProgressBar0, counter, count); })) return false;
    }
    if (state.CancelDownload) return false;
  }
  return true;
}

Variant ProgressBarWindow::SourceNamed(const std::string& key) {
  if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
  return common::FindSourceByName(*m_Manager, key);
}

// Text that splits into an array gives the source name at 1 and its parameters at 2. Otherwise
// `found` keeps the key and parameters the caller put there, and the lookup uses that key.
bool ProgressBarWindow::FindPassSource(TracedProcedure& frame, const std::string& text, PassSource& found) {
  frame.Step([&] {
    const Variant split = SplitDataSources(Variant(text));
    if (split.IsArray()) {
      found.key = pa::CStr(split.Array().Get(1));
      found.parameters = pa::CStr(split.Array().Get(2));
    }
    found.source = SourceNamed(found.key);
  });
  return !frame.Aborted();
}

// Runs one request: `set` fills the parameters before the start, `read` takes the results
// afterwards. False tells the caller to leave its loop, after an error or a cancel.
bool ProgressBarWindow::RunPassRequest(TracedProcedure& frame, const PassSource& source,
                                       const std::string& label,
                                       const std::function<void(pa::Object&, const std::string&)>& set,
                                       const std::function<void(pa::Object&)>& read, std::int32_t& counter,
                                       std::int32_t total) {
  DownloadData& state = Download();
  Variant session;
  frame.Step([&] {
    session = RunSession(
        common::ObjectIn(source.source), [&](pa::Object& p) { set(p, source.parameters); },
        m_Message + " " + label);
  });
  if (frame.Aborted()) return false;
  // A cancelled session still gets here, since only an abort returns earlier. `read` must
  // therefore bear a session without data, for which ResultItem gives null.
  frame.Step([&] { read(common::ObjectIn(session)); });
  if (frame.Aborted() || state.CancelDownload) return false;
  frame.Step([&] {
    // Shown before the counter advances: starting at 1 with a total of 4, the bar goes 25, 50, 75,
    // 100. The test on zero keeps ShowShare from raising.
    if (counter <= total && total != 0) ShowShare(C1ElaProgressBar, counter, total);
  });
  ++counter;
  return !state.CancelDownload;
}

Variant ProgressBarWindow::RunSession(pa::Object& source, const std::function<void(pa::Object&)>& set,
                                      const std::string& message) {
  if (!m_Sessions) pa::RaiseError(pa::errnum::ObjectNotSet);
  Variant session = pa::CallByName(source, "CreateSession", pa::MemberKind::Method);
  pa::Object& s = ObjectIn(session);
  pa::CallByName(s, "Progressor", pa::MemberKind::PropertySet,
                 Variant(Ref<cvdl::IProgressCallBack>(call_back_.get())));
  // Filed before Start, so that Cancel can reach the session while it runs.
  pa::CallByName(*m_Sessions, "Add", pa::MemberKind::Method, session, common::SessionKey(s));
  set(ObjectIn(Get(s, "Parameters")));
  ShowMessage(message);
  // Taken before Start, because a report may come while Start is still running. With 7 before and
  // 8 after, the wait sees the difference at once; a count taken later would miss it.
  const std::int64_t reports_before = call_back_->DataReadyReports();
  pa::CallByName(s, "Start", pa::MemberKind::Method);
  common::WaitForSession(
      s, [&] { return call_back_->DataReadyReports() != reports_before; },
      [&] { return Download().CancelDownload; });
  pa::CallByName(s, "Done", pa::MemberKind::Method);
  // Detaches the callback, as the session lives on in m_Sessions and with the caller.
  pa::CallByName(s, "Progressor", pa::MemberKind::PropertySet, Variant::Nothing());
  return session;
}

namespace update {

// Test the optional, not the text: an error with an empty description still counts as an error.
std::optional<std::string> SessionError(pa::Object& session) {
  const Variant record = Get(session, "Error");
  pa::Object& error = ObjectIn(record);
  if (pa::CLng(Get(error, "ErrorType")) == 0) return std::nullopt;
  return pa::CStr(Get(error, "ErrorDescription"));
}

// Follows Data, Values, the named item and its Value. Null means that Data or Value holds no
// object; the counted reference keeps the fields alive after the local variants are gone.
Ref<pa::Object> ResultItem(pa::Object& session, const char* item) {
  const Variant data = Get(session, "Data");
  if (!data.IsObject() || data.IsNothing()) return nullptr;
  pa::Object& values = ObjectIn(Get(ObjectIn(data), "Values"));
  const Variant parameter = pa::CallByName(values, "Item", pa::MemberKind::Method, Variant(item));
  const Variant fields = Get(ObjectIn(parameter), "Value");
  if (!fields.IsObject() || fields.IsNothing()) return nullptr;
  return Ref<pa::Object>(fields.AsObject());
}

bool FieldExists(pa::Object& fields, const char* name) {
  return pa::CBool(pa::CallByName(fields, "Exists", pa::MemberKind::Method, Variant(name)));
}

// Makes no check of its own that the field is there; FieldExists answers that.
Variant FieldData(pa::Object& fields, const char* name) {
  const Variant field = pa::CallByName(fields, "Item", pa::MemberKind::Method, Variant(name));
  return Get(ObjectIn(field), "Data");
}

bool HoldsError(const std::string& note) { return Lower(note).find("error:") != std::string::npos; }

// The note is always written. The price cell keeps its old content when no price was read or the
// note holds "error:" in any letter case.
void WriteQuote(ph::Worksheet& ws, std::int32_t row, const CName& request) {
  ws.Cells(row, kStatusColumn)->SetValue(Variant(request.Execution));
  if (request.Priced && !HoldsError(request.Execution))
    ws.Cells(row, kLastPriceColumn)->SetValue(Variant(request.Value));
}

void SetDdeParameters(pa::Object& parameters, const std::string& text) {
  const std::vector<std::string> parts = platform::runtime::Split(text, ";");
  // Checked before the loop, so a short text sets no parameter at all. "A;B;C;D;E" gives SERVICE A
  // through TYPE E; parts after the fifth are ignored.
  if (parts.size() < 5) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  const char* names[] = {"SERVICE", "TOPIC", "ITEM", "PERIOD", "TYPE"};
  for (std::size_t i = 0; i < 5; ++i) common::SetParameter(parameters, names[i], Variant(parts[i]));
}

}  // namespace update

}  // namespace hdvo
