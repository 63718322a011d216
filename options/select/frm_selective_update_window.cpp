// The selective update window: the project table in a multi-select list, the count of chosen
// rows, the select-all toggle and Update over the chosen rows only.
#include "options/frm_selective_update_window.h"

#include <string>

#include "common/traced_procedure.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/modules.h"
#include "options/windows.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace options {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using pa::Variant;

namespace {

std::string Trace(const char* procedure) { return std::string("Options.frmSelectiveUpdateWindow.") + procedure; }

constexpr std::int32_t kListColumns = 5;

}  // namespace

frmSelectiveUpdateWindow::frmSelectiveUpdateWindow() : Form("frmSelectiveUpdateWindow") {
  Caption("Selective Update");
  Width(9600);
  Height(5400);
  TDBList1.Left(120);
  TDBList1.Top(120);
  TDBList1.Width(7600);
  TDBList1.Height(4300);
  TDBList1.MultiSelect(pu::vbMultiSelectExtended);
  const char* captions[kListColumns] = {"Underline Ticker", "Ticker", "Data Location", "Data Beginning",
                                        "Data Source"};
  for (int column = 0; column < kListColumns; ++column) TDBList1.ColumnCaption(column, captions[column]);
  const std::pair<pu::CommandButton*, std::pair<float, const char*>> buttons[] = {
      {&cmdSelectAll, {120, "Select All"}},
      {&cmdUpdate, {600, "Update"}},
      {&cmdCancel, {1320, "Cancel"}},
      {&cmdHelp, {1800, "Help"}}};
  for (const auto& [button, place] : buttons) {
    button->Left(7840);
    button->Top(place.first);
    button->Width(1575);
    button->Height(375);
    button->Caption(place.second);
  }
  lblSelected.Left(120);
  lblSelected.Top(4560);
  lblSelected.Width(2000);
  lblSelected.Caption("Selected: 0");

  cmdSelectAll.Click = [this] { cmdSelectAll_Click(); };
  cmdUpdate.Click = [this] { cmdUpdate_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdHelp.Click = [this] { cmdHelp_Click(); };
  TDBList1.RowStyle = [this](int bookmark, pu::OleColor& back) { TDBList1_FetchRowStyle(bookmark, back); };
  TDBList1.SelChange = [this] { TDBList1_SelChange(); };
}

frmSelectiveUpdateWindow::~frmSelectiveUpdateWindow() = default;

void frmSelectiveUpdateWindow::Owner(COptions* owner) {
  common::TracedProcedure frame(ErrHandler(), Trace("Owner"));
  frame.Step([&] { m_Owner = Ref<COptions>(owner); });
  frame.Exit();
}

void frmSelectiveUpdateWindow::Form_Load() {
  common::TracedProcedure frame(ErrHandler(), Trace("Form_Load"));
  frame.Step([&] { m_Manager = pa::CreateObject("cvdl.CManager"); });
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    Ref<ph::Workbook> book = m_Owner->App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    Ref<ph::Worksheet> sheet = book->Worksheets()->Item(Variant(kSettingsSheet));
    Ref<ph::Range> anchor = sheet->Range(Variant(kRangeTickerName));
    m_FirstRow = anchor->Row() + 1;
    const std::int32_t last_row = anchor->End(ph::xl::Down)->Row();
    const std::int32_t column = anchor->Column();
    m_RowCount = last_row >= m_FirstRow ? last_row - m_FirstRow + 1 : 0;
    m_ListArray = pa::MakeRef<pu::DataArray>();
    m_ListArray->ReDim(0, m_RowCount - 1, 0, kListColumns - 1);
    for (std::int32_t row = m_FirstRow; row <= last_row; ++row)
      for (std::int32_t c = 0; c < kListColumns; ++c)
        m_ListArray->Value(row - m_FirstRow, c, sheet->Cells(row, column + c)->Value());
  });
  frame.Step([&] { TDBList1.Array(m_ListArray); });
  frame.Step([&] {
    m_StyleDefault = true;
    TDBList1.FetchRowStyle(true);
  });
  frame.Step([&] { m_AllSelected = false; });
  frame.Exit();
}

void frmSelectiveUpdateWindow::Form_Unload(int& /*Cancel*/) {
  common::TracedProcedure frame(ErrHandler(), Trace("Form_Unload"));
  frame.Step([&] {
    m_Manager = nullptr;
    m_Owner = nullptr;
    m_StyleDefault = false;
    m_ListArray = nullptr;
  });
  frame.Exit();
}

void frmSelectiveUpdateWindow::TDBList1_FetchRowStyle(int Bookmark, pu::OleColor& BackColor) {
  common::TracedProcedure frame(ErrHandler(), Trace("TDBList1_FetchRowStyle"));
  frame.Step([&] {
    if (Bookmark == 0 && m_StyleDefault) BackColor = kStyleDefaultBackColor;
  });
  frame.Exit();
}

std::int32_t frmSelectiveUpdateWindow::QuantSelect() {
  common::TracedProcedure frame(ErrHandler(), Trace("QuantSelect"));
  std::int32_t count = 0;
  frame.Step([&] {
    for (int i = 0; i < TDBList1.SelBookmarksCount(); ++i)
      if (TDBList1.SelBookmark(i) != 0) ++count;
  });
  return frame.Result(count);
}

void frmSelectiveUpdateWindow::ShowSelected() {
  lblSelected.Caption("Selected: " + std::to_string(QuantSelect()));
}

void frmSelectiveUpdateWindow::TDBList1_SelChange() {
  common::TracedProcedure frame(ErrHandler(), Trace("TDBList1_SelChange"));
  frame.Step([&] { ShowSelected(); });
  frame.Exit();
}

void frmSelectiveUpdateWindow::cmdSelectAll_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdSelectAll_Click"));
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    if (!m_AllSelected) {
      for (std::int32_t i = 0; i < m_RowCount; ++i) TDBList1.SelBookmarksAdd(i);
      cmdSelectAll.Caption(m_Owner->TWP("B3"));
      m_AllSelected = true;
    } else {
      while (TDBList1.SelBookmarksCount() > 0) TDBList1.SelBookmarksRemove(0);
      cmdSelectAll.Caption(m_Owner->TWP("B2"));
      m_AllSelected = false;
    }
  });
  frame.Step([&] { ShowSelected(); });
  frame.Exit();
}

void frmSelectiveUpdateWindow::cmdUpdate_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdUpdate_Click"));
  frame.Step([&] {
    // An array over every list position; the chosen ones hold 1.
    pa::SafeArray rows = pa::SafeArray::Vector(0, m_RowCount > 0 ? m_RowCount - 1 : 0);
    for (int i = 0; i < TDBList1.SelBookmarksCount(); ++i) {
      const int position = TDBList1.SelBookmark(i);
      if (position >= 0 && position < m_RowCount) rows.Set(position, Variant(static_cast<std::int32_t>(1)));
    }
    options::State().SelectedRows = Variant(std::move(rows));
  });
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    ProgressBarWindow& window = TheProgressWindow();
    window.Owner(m_Owner.get());
    window.Show(pu::vbModal);
    TheProgressWindow().Owner(nullptr);
  });
  frame.Exit();
}

void frmSelectiveUpdateWindow::cmdCancel_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdCancel_Click"));
  frame.Step([&] { Hide(); });
  frame.Exit();
}

void frmSelectiveUpdateWindow::cmdHelp_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdHelp_Click"));
  frame.Step([&] { RunHelpStrikivo(Variant(kSelectiveHelpTopic)); });
  frame.Exit();
}

}  // namespace options
