// The converter dialog: the input and output paths, their browse buttons, the copy button, Run
// (which checks the input) and Cancel.
#include "massivo/frm_converter.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/screen_guards.h"
#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "open_workbooks.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/system/message_loop.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
namespace pu = platform::ui;

namespace {

std::string Trace(const char* procedure) { return std::string("Massivo.frmConverter.") + procedure; }

// The captions a version-1 settings sheet holds, compared as text with letter case ignored.
constexpr std::pair<const char*, const char*> kVersion1Captions[] = {
    {"A1", "Ticker"}, {"A2", "Defaults"}, {"B1", "Start Date"}, {"C1", "End Date"}, {"J1", "Autorun Macro"}};

// Whether the cell's value, as text, is `expected` (letter case ignored); a cell that cannot
// be read as text does not match.
bool CellReads(ph::Worksheet& sheet, const char* address, const char* expected) {
  try {
    return pr::StrComp(pa::CStr(sheet.Range(Variant(address))->Value()), expected, pr::CompareMethod::Text) ==
           0;
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return false;
  }
}

bool IsVersion1Settings(ph::Worksheet& sheet) {
  if (pr::InStr(sheet.Name(), kSettingsSheet, pr::CompareMethod::Text) == 0) return false;
  for (const auto& [address, caption] : kVersion1Captions)
    if (!CellReads(sheet, address, caption)) return false;
  return true;
}

}  // namespace

frmConverter::frmConverter() : Form("frmConverter") {
  Caption("Converting File Massivon (v.1) into Massivon (v.2)");
  Width(6900);
  Height(2300);
  lblFileName.Caption("File Input:");
  lblFileOutput.Caption("File Output:");
  struct Row {
    pu::Label* label;
    pu::TextBox* box;
    pu::CommandButton* browse;
    float top;
  };
  for (const Row& row : {Row{&lblFileName, &txtFileNameInput, &cmdLoadFileInput, 120},
                         Row{&lblFileOutput, &txtFileNameOutput, &cmdLoadFileOutput, 600}}) {
    row.label->Left(120);
    row.label->Top(row.top + 60);
    row.label->Width(1000);
    row.box->Left(1200);
    row.box->Top(row.top);
    row.box->Width(4600);
    row.box->Height(315);
    row.browse->Left(5880);
    row.browse->Top(row.top);
    row.browse->Width(375);
    row.browse->Height(315);
    row.browse->Caption("...");
  }
  cmdCopy.Left(6300);
  cmdCopy.Top(360);
  cmdCopy.Width(375);
  cmdCopy.Height(315);
  cmdCopy.ToolTipText("Output = Input");
  cmdCreate.Caption("Run");
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  float left = 3720;
  for (pu::CommandButton* button : {&cmdCreate, &cmdCancel}) {
    button->Left(left);
    button->Top(1200);
    button->Width(1215);
    button->Height(375);
    left += 1335;
  }

  cmdLoadFileInput.Click = [this] { Browse("cmdLoadFileInput_Click", txtFileNameInput); };
  cmdLoadFileOutput.Click = [this] { Browse("cmdLoadFileOutput_Click", txtFileNameOutput); };
  cmdCopy.Click = [this] { cmdCopy_Click(); };
  cmdCreate.Click = [this] { cmdCreate_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
}

frmConverter::~frmConverter() = default;

void frmConverter::Owner(CMassivo* owner) { m_Owner = Ref<CMassivo>(owner); }

void frmConverter::Form_Unload(int& /*Cancel*/) { m_Owner = nullptr; }

void frmConverter::Browse(const char* procedure, pu::TextBox& box) {
  common::TracedProcedure frame(ErrHandler(), Trace(procedure));
  std::string path;
  bool chosen = false;
  frame.Step([&] { chosen = OPENFILENAME(kConverterFilter, path); });
  if (!chosen || frame.Aborted()) return frame.Exit();
  pu::CommandButton* const buttons[] = {&cmdCancel, &cmdLoadFileInput, &cmdCreate, &cmdLoadFileOutput};
  frame.Step([&] {
    for (pu::CommandButton* button : buttons) button->Enabled(false);
    Refresh();
    box.Text(path);
    for (pu::CommandButton* button : buttons) button->Enabled(true);
  });
  frame.Exit();
}

void frmConverter::cmdCopy_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdCopy_Click"));
  frame.Step([&] { txtFileNameOutput.Text(txtFileNameInput.Text()); });
  frame.Exit();
}

void frmConverter::cmdCancel_Click() {
  Hide();
  Tag("2");
}

void frmConverter::cmdCreate_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdCreate_Click"));
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    if (txtFileNameInput.Text().empty()) {
      txtFileNameInput.SetFocus();
      m_Owner->myBreak(70);
      return;
    }
    if (txtFileNameOutput.Text().empty()) {
      txtFileNameOutput.SetFocus();
      m_Owner->myBreak(70);
      return;
    }
    if (!CheckFileMassivon(txtFileNameInput.Text())) {
      txtFileNameInput.SetFocus();
      m_Owner->myBreak(71, txtFileNameInput.Text());
      return;
    }
    Hide();
    Tag("1");
  });
  frame.Exit();
}

bool frmConverter::CheckFileMassivon(const std::string& /*fileName*/) {
  common::TracedProcedure frame(ErrHandler(), Trace("CheckFileMassivon"));
  bool result = false;
  std::optional<common::ScreenAndAlertsOff> quiet;
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    quiet.emplace(m_Owner->App());
  });
  if (!quiet || frame.Aborted()) return frame.Result(false);
  frame.Step([&] {
    ph::Application& app = m_Owner->App();
    // A workbook that was open already is the user's: it is looked at, never closed.
    const std::vector<ph::Workbook*> open_before = detail::OpenWorkbooks(app);
    Ref<ph::Workbook> book;
    try {
      book = app.Workbooks()->Open(txtFileNameInput.Text());
    } catch (const pa::Error&) {
      pa::Err().Clear();
      return;
    }
    if (!book) return;
    Ref<ph::Sheets> sheets = book->Worksheets();
    for (std::int32_t i = 1; i <= sheets->Count() && !result; ++i)
      result = IsVersion1Settings(*sheets->Item(Variant(i)));
    if (std::find(open_before.begin(), open_before.end(), book.get()) == open_before.end()) book->Close();
    platform::system::DoEvents();
  });
  return frame.Result(result);
}

}  // namespace massivo
