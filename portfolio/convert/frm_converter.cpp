// The converter dialog: the format-1 workbook's path, the portfolio in it and the currency of
// the new portfolio.
#include "hdvo/frm_converter.h"

#include <string>
#include <vector>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "name_checks.h"
#include "open_file_name.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/system/message_loop.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
namespace pu = platform::ui;
using pa::Variant;

namespace {

std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmConverter.") + procedure; }

// What stands before this key in a sheet's name is the portfolio's name.
constexpr const char* kJournalSheetKey = "_Transactions";

// The buttons switched off while a workbook is read come back on however the reading ends.
struct ButtonsOff {
  // Not owned: the buttons must outlive this object. Copying is ruled out because the first copy
  // to go would switch them on while the reading still runs. The destructor enables each button
  // whatever its state was before.
  std::vector<pu::CommandButton*> buttons;
  explicit ButtonsOff(std::vector<pu::CommandButton*> off) : buttons(std::move(off)) {
    for (pu::CommandButton* button : buttons) button->Enabled(false);
  }
  ButtonsOff(const ButtonsOff&) = delete;
  ButtonsOff& operator=(const ButtonsOff&) = delete;
  ~ButtonsOff() {
    for (pu::CommandButton* button : buttons) button->Enabled(true);
  }
};

}  // namespace

frmConverter::frmConverter() : Form("frmConverter") {
  Caption("Converting File Portfolio (v.1) into Portfolio (v.2)");
  Width(6900);
  Height(2900);
  lblFileName.Caption("File Name:");
  lblPortfolioName.Caption("Portfolio Name:");
  lblCurrency.Caption("Currency:");
  // Each row adds 420, so after three rows top is 1380; the message then stands at 1440 and the
  // two buttons at 1860.
  float top = 120;
  for (auto [label, box] : {std::pair<pu::Label*, pu::Control*>{&lblFileName, &txtFileName},
                            {&lblPortfolioName, &cmbPortfolioName},
                            {&lblCurrency, &txtCurrency}}) {
    label->Left(120);
    label->Top(top + 60);
    label->Width(1400);
    box->Left(1600);
    box->Top(top);
    box->Width(4400);
    box->Height(315);
    top += 420;
  }
  // Set before Change is connected at the end of the constructor, so this placeholder does not
  // start a reading of a file by that name.
  txtFileName.Text("FileName");
  txtCurrency.Text("$");
  lblMessage.Caption("Message");
  cmdLoadFile.Caption("...");
  cmdLoadFile.Left(6080);
  cmdLoadFile.Top(120);
  cmdLoadFile.Width(375);
  cmdLoadFile.Height(315);
  // This style leaves the box open to typing, so a name that the list does not offer can still be
  // entered.
  cmbPortfolioName.Style(pu::vbComboDropdown);
  lblMessage.Left(120);
  lblMessage.Top(top + 60);
  lblMessage.Width(6400);
  cmdCreate.Caption("Run");
  cmdCreate.Default(true);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  float left = 3720;
  for (pu::CommandButton* button : {&cmdCreate, &cmdCancel}) {
    button->Left(left);
    button->Top(top + 480);
    button->Width(1215);
    button->Height(375);
    left += 1335;
  }
  cmdCreate.Click = [this] { cmdCreate_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdLoadFile.Click = [this] { cmdLoadFile_Click(); };
  txtFileName.Change = [this] { txtFileName_Change(); };
}

frmConverter::~frmConverter() = default;

// The dialog holds a reference to its portfolio until the owner is set to null, by the command
// that showed it or by the unload.
void frmConverter::Owner(CPortfolio* owner) { owner_ = Ref<CPortfolio>(owner); }

void frmConverter::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

// Shows the progress text and switches the buttons off before the slow reading, then lists the
// portfolios of the chosen file. A cancelled choice leaves the dialog as it was.
void frmConverter::cmdLoadFile_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdLoadFile_Click"));
  std::string path;
  bool chosen = false;
  frame.Step([&] { chosen = OPENFILENAME("XLS File (*.xls)|*.xls", path); });
  if (!chosen || frame.Aborted()) return frame.Exit();
  frame.Step([&] { platform::system::DoEvents(); });
  frame.Step([&] {
    lblMessage.Caption("Load File ...");
    lblMessage.Refresh();
  });
  // Stays in force until the method returns, early returns included, so neither Run nor Cancel can
  // be clicked during the reading.
  ButtonsOff off({&cmdCancel, &cmdLoadFile, &cmdCreate});
  frame.Step([&] { Refresh(); });
  // A path other than the box's text is read once more by its change.
  frame.Step([&] { txtFileName.Text(path); });
  if (frame.Aborted()) return;
  // Choosing the path that the box already shows raises no change, so the list is filled here and
  // not left to that event.
  ListPortfolios(frame, path);
  frame.Exit();
}

// Runs for each edit of the box, so typing a path starts a reading for every unfinished piece of
// it; those that do not open simply give no names.
void frmConverter::txtFileName_Change() {
  TracedProcedure frame(ErrHandler(), FormTrace("txtFileName_Change"));
  frame.Step([&] {
    lblMessage.Caption("Load File ...");
    lblMessage.Refresh();
  });
  if (frame.Aborted()) return;
  ListPortfolios(frame, txtFileName.Text());
  frame.Exit();
}

// Works in the caller's frame, so its steps fall under the error handling of the event that called
// it. When nothing was found, the box is filled from an empty Variant.
void frmConverter::ListPortfolios(TracedProcedure& frame, const std::string& path) {
  Variant names;
  frame.Step([&] { names = ReturnNamesPortfolio(path); });
  frame.Step([&] {
    lblMessage.Caption("Load Portfolio Name ...");
    lblMessage.Refresh();
    Refresh();
  });
  frame.Step([&] { Add_Combobox(cmbPortfolioName, names); });
  frame.Step([&] {
    lblMessage.Caption("");
    lblMessage.Refresh();
    Refresh();
  });
}

// Opens the workbook in a host instance of its own and gathers the names of its portfolios from
// the journal sheets. The result is an array counted from 1, or an empty Variant when none were
// found.
Variant frmConverter::ReturnNamesPortfolio(const std::string& path) {
  TracedProcedure frame(ErrHandler(), FormTrace("ReturnNamesPortfolio"));
  std::vector<std::string> found;
  frame.Step([&] {
    Ref<ph::Application> instance;
    // Whatever fails (no host, no file, no workbook, a sheet unread) ends the reading with the
    // names gathered so far, and no message.
    try {
      instance = ph::Application::Create(false);
      instance->Workbooks()->Open(path);
      Ref<ph::Workbook> book = instance->ActiveWorkbook();
      if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
      Ref<ph::Sheets> sheets = book->Worksheets();
      for (std::int32_t i = 1; i <= sheets->Count(); ++i) {
        const std::string sheet = sheets->Item(Variant(i))->Name();
        // The position counts from 1 and case is ignored: in "Alpha_Transactions" the key is found
        // at 6, and the first 5 characters give "Alpha". The key need not end the sheet's name.
        const std::int64_t at = pr::InStrRev(sheet, kJournalSheetKey, -1, pr::CompareMethod::Text);
        if (at > 0 && CheckAddres(*book, sheet))
          found.push_back(sheet.substr(0, static_cast<std::size_t>(at - 1)));
      }
      instance->Workbooks()->Close();
    } catch (const pa::Error&) {
      pa::Err().Clear();
    }
    if (!instance) return;
    // Kept apart from the reading, so the instance is told to quit even when opening or listing
    // failed; an error from quitting does not cost the names already gathered.
    try {
      instance->Quit();
    } catch (const pa::Error&) {
      pa::Err().Clear();
    }
  });
  Variant result;
  if (!found.empty()) {
    pa::SafeArray names = pa::SafeArray::Vector(1, static_cast<std::int32_t>(found.size()));
    for (std::size_t i = 0; i < found.size(); ++i)
      names.Set(static_cast<std::int32_t>(i + 1), Variant(found[i]));
    result = Variant(std::move(names));
  }
  return frame.Result(std::move(result));
}

// Whether the sheet holds a range named like the sheet itself. The converter later reads the
// journal through such a name, so a sheet that merely has the key in its name is not enough. An
// error on the way counts as no.
bool frmConverter::CheckAddres(ph::Workbook& workbook, const std::string& name) {
  TracedProcedure frame(ErrHandler(), FormTrace("CheckAddres"));
  bool resolved = false;
  frame.Step([&] {
    try {
      Ref<ph::Worksheet> sheet = workbook.Worksheets()->Item(Variant(name));
      resolved = !sheet->Range(Variant(name))->Address().empty();
    } catch (const pa::Error&) {
      pa::Err().Clear();
      resolved = false;
    }
  });
  return frame.Result(resolved);
}

// Accepts the typed name only if it passes the name rules and no sheet has it already; otherwise
// the message is shown and the dialog stays open for another try.
void frmConverter::cmdCreate_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdCreate_Click"));
  frame.Step([&] {
    if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
    const std::string typed = cmbPortfolioName.Text();
    std::int16_t refused = RefusedNewPortfolioName(*owner_, typed);
    std::string extra;
    // Asked only when the name itself was accepted, so the first refusal is the one reported.
    if (!refused && owner_->FindSheet(pr::UCase(typed))) {
      refused = 9;
      extra = pr::UCase(typed);
    }
    if (refused) {
      cmbPortfolioName.SetFocus();
      owner_->myBreak(refused, extra);
      return;
    }
    // Hiding ends the modal Show in ShowConverterFromPrt1IntoPrt2, which then reads the tag and
    // the boxes. The form has to stay loaded for that, so it is hidden and not unloaded; only a
    // tag of 1 starts the conversion.
    Hide();
    Tag("1");
  });
  frame.Exit();
}

void frmConverter::cmdCancel_Click() {
  Hide();
  // Any value other than 1 makes the caller skip the conversion, as does the empty tag of a dialog
  // closed without either button.
  Tag("2");
}

}  // namespace hdvo
