// The selective update window: the ticker table in a multi-select list, a counter of chosen
// tickers, the select-all toggle and the three run buttons limited to the chosen rows.
#include "massivo/frm_selective_update_window.h"

#include <string>

#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;

namespace {

std::string Trace(const char* procedure) {
  return std::string("Massivo.frmSelectiveUpdateWindow.") + procedure;
}

constexpr std::int32_t kListColumns = 10;
constexpr std::int32_t xlDown = -4121;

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
  const char* captions[kListColumns] = {"Ticker",         "Start Date",    "End Date",       "Periodicity",
                                        "Data Direction", "Data Location", "Data Beginning", "Data Source",
                                        "Data Fields",    "Autorun Macro"};
  for (int column = 0; column < kListColumns; ++column) TDBList1.ColumnCaption(column, captions[column]);
  const std::pair<pu::CommandButton*, std::pair<float, const char*>> buttons[] = {
      {&cmdSelectAll, {120, "Select All"}}, {&cmdUpdate, {600, "Update"}},
      {&cmdRefresh, {1080, "Refresh"}},     {&cmdRunOnlyMacros, {1560, "Run Only Macros"}},
      {&cmdCancel, {2280, "Cancel"}},       {&cmdHelp, {2760, "Help"}}};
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
  lblUseCRTL.Left(2280);
  lblUseCRTL.Top(4560);
  lblUseCRTL.Width(5400);
  lblUseCRTL.Caption("Use CRTL or SHIFT to do multiple selection");

  cmdSelectAll.Click = [this] { cmdSelectAll_Click(); };
  cmdUpdate.Click = [this] { RunAction("cmdUpdate_Click", "Update"); };
  cmdRefresh.Click = [this] { RunAction("cmdRefresh_Click", "Refresh"); };
  cmdRunOnlyMacros.Click = [this] { RunAction("cmdRunOnlyMacros_Click", "RunOnlyMacros"); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdHelp.Click = [this] { cmdHelp_Click(); };
  TDBList1.RowStyle = [this](int bookmark, pu::OleColor& back) { TDBList1_FetchRowStyle(bookmark, back); };
  TDBList1.SelChange = [this] { TDBList1_SelChange(); };
}

frmSelectiveUpdateWindow::~frmSelectiveUpdateWindow() = default;

void frmSelectiveUpdateWindow::Owner(CMassivo* owner) {
  common::TracedProcedure frame(ErrHandler(), Trace("Owner"));
  frame.Step([&] { m_Owner = Ref<CMassivo>(owner); });
  frame.Exit();
}

void frmSelectiveUpdateWindow::Form_Load() {
  common::TracedProcedure frame(ErrHandler(), Trace("Form_Load"));
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    Ref<ph::Workbook> book = m_Owner->App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    Ref<ph::Worksheet> sheet = book->Worksheets()->Item(Variant(kSettingsSheet));
    Ref<ph::Range> anchor = sheet->Range(Variant(kRangeTickerName));
    m_FirstRow = anchor->Row() + 1;
    const std::int32_t last_row = anchor->End(xlDown)->Row();
    const std::int32_t column = anchor->Column();
    m_ListArray = pa::MakeRef<pu::DataArray>();
    m_ListArray->ReDim(0, last_row - m_FirstRow, 0, kListColumns - 1);
    m_RowCount = 0;
    for (std::int32_t row = m_FirstRow; row <= last_row; ++row) {
      for (std::int32_t c = 0; c < kListColumns; ++c)
        m_ListArray->Value(row - m_FirstRow, c, sheet->Cells(row, column + c)->Value());
      ++m_RowCount;
    }
  });
  frame.Step([&] { TDBList1.Array(m_ListArray); });
  frame.Step([&] {
    m_StyleDefault = true;
    TDBList1.FetchRowStyle(true);
  });
  frame.Step([&] { m_SelectAll = true; });
  frame.Exit();
}

void frmSelectiveUpdateWindow::Form_Unload(int& /*Cancel*/) {
  common::TracedProcedure frame(ErrHandler(), Trace("Form_Unload"));
  frame.Step([&] {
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
    if (!m_SelectAll) {
      cmdSelectAll.Caption(m_Owner->TWP("Z32"));
      while (TDBList1.SelBookmarksCount() > 0) TDBList1.SelBookmarksRemove(0);
      m_SelectAll = true;
    } else {
      cmdSelectAll.Caption(m_Owner->TWP("Z33"));
      for (std::int32_t i = 1; i <= m_RowCount; ++i) TDBList1.SelBookmarksAdd(i - 1);
      m_SelectAll = false;
    }
  });
  frame.Step([&] { ShowSelected(); });
  frame.Exit();
}

void frmSelectiveUpdateWindow::RunAction(const char* procedure, const std::string& myAction) {
  common::TracedProcedure frame(ErrHandler(), Trace(procedure));
  std::int32_t chosen = 0;
  frame.Step([&] {
    LibraryState& state = massivo::State();
    state.SelectedRows.assign(static_cast<std::size_t>(m_RowCount) + 1, Variant());
    chosen = TDBList1.SelBookmarksCount();
    for (std::int32_t i = 0; i < chosen; ++i)
      state.SelectedRows[static_cast<std::size_t>(i)] = Variant(TDBList1.SelBookmark(i) + m_FirstRow);
    state.OnlySelectedRows = true;
  });
  frame.Step([&] {
    if (chosen <= 0) return;
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    m_Owner->UpdateMyData(myAction);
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
  frame.Step([&] { RunHelpMassivon(Variant(kSelectiveHelpTopic)); });
  frame.Exit();
}

}  // namespace massivo
