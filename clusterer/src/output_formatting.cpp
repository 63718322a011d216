// The report writer's tables, cluster numbers, sort, colours and filter.
#include "ctvncls/output_formatting.h"

#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "common/traced_procedure.h"
#include "ctvncls/classifier3.h"
#include "ctvncls/m_tools.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/error_info.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"
#include "quietly.h"

namespace ctvncls {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Ref;
using pa::SafeArray;
using pa::Variant;

namespace {

// Writes the result of a clustering run onto a worksheet: the cluster number of each input row at
// the output cells, then summary tables stacked below the input. TotalRange places table_cursor_
// under the input, and PrintData then runs the enabled steps in a fixed order. A table routine
// fills cells relative to the cursor and moves it down by clusters_ rows, so the next table starts
// right beneath. result_ is shared by the steps: the sort rewrites it, and later steps read it as
// matching the rows now on the sheet. Table routines turn a failure into one component error,
// while colours, borders, headers and the filter are skipped when they fail.
constexpr double kSentinel = 1.79769313486232E+307;
// One byte each for red, green and blue, all 234. It is the table background only when cluster
// colours are off.
constexpr std::int32_t kLightGrey = 234 + 234 * 256 + 234 * 65536;
// Column IV, the right edge of the grid. The search for a free key column in SortInputRange stops
// here.
constexpr std::int32_t kLastColumn = 256;

// Names a routine the same way in the trace frames and in the source of the errors raised by
// TableRoutine.
std::string Trace(const char* routine) { return std::string("CtvnClass3.COutputFormatting.") + routine; }

// A cell's value as a number for the sums and comparisons: an empty cell is 0, a text must read
// as a number (type mismatch otherwise), an error value is a type mismatch.
double CellNumber(const Variant& v) {
  // Empty is settled before the numeric test, so a blank cell takes part in sums and counts as a
  // zero instead of being left out.
  if (v.IsEmpty()) return 0;
  if (!pa::IsNumeric(v)) pa::RaiseError(pa::errnum::TypeMismatch);
  return pa::CDbl(v);
}

// The cells of a range's first area as a 1-based array, also for one cell.
SafeArray Block(const ph::Range& range) {
  // Value2 yields an array for several cells but a bare value for a single one. Wrapping that
  // value as 1 x 1 lets callers use Get(i, j) without a special case.
  Variant values = range.Value2();
  if (values.IsArray()) return std::move(values.Array());
  SafeArray one(pa::VarType::Variant, {{1, 1}, {1, 1}});
  one.Set(1, 1, values);
  return one;
}

// The suffix brings its own leading space: k = 2 with " average" gives "Cluster 2 average".
std::string ClusterLabel(std::int32_t k, const char* suffix) {
  return "Cluster " + std::to_string(k) + suffix;
}

}  // namespace

COutputFormatting::COutputFormatting() = default;

// The two ranges are let go before the application they were obtained from.
COutputFormatting::~COutputFormatting() {
  table_cursor_ = nullptr;
  input_range_ = nullptr;
  app_ = nullptr;
}

void COutputFormatting::ExcelApplication(Ref<ph::Application> application) { app_ = std::move(application); }

// The value is kept without a shape check. Later steps read it as a one-dimensional array with one
// cluster number per input row, in row order, from any lower bound.
void COutputFormatting::result(const Variant& numbers) { result_ = numbers; }

void COutputFormatting::CalculateClusterWeight(const Variant& on) { cluster_weight_ = pa::CBool(on); }

// The address is resolved at once, so ExcelApplication has to be called first; otherwise App
// raises ObjectNotSet.
void COutputFormatting::InputRange(const std::string& address) { input_range_ = Rng(address); }

ph::Application& COutputFormatting::App() const {
  if (!app_) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *app_;
}

COutputFormatting::RangeRef COutputFormatting::Rng(const std::string& address) const {
  return App().Range(mTools::ConvertToA1(App(), address));
}

// Counts the first area only, as Block and SortInputRange do, so a range of several areas is
// handled by its first one throughout.
std::int32_t COutputFormatting::Rows() const {
  if (!input_range_) pa::RaiseError(pa::errnum::ObjectNotSet);
  return input_range_->First().RowCount();
}

std::int32_t COutputFormatting::Columns() const {
  if (!input_range_) pa::RaiseError(pa::errnum::ObjectNotSet);
  return input_range_->First().ColumnCount();
}

// i is the 1-based row within the input. The array's own lower bound is added, so with a bound of
// 0 row 1 reads element 0.
std::int32_t COutputFormatting::ClusterOf(std::int32_t i) const {
  const SafeArray& r = result_.Array();
  return pa::CLng(r.Get(r.LBound(1) + i - 1));
}

// The colours repeat every 16 clusters: cluster 17 shares the entry of cluster 1, and cluster 16
// takes entry 0. In C++ the remainder of a negative number can be negative, and the cast to an
// unsigned index would make it huge, hence the check before the lookup.
std::int32_t COutputFormatting::ClusterColor(std::int32_t cluster) const {
  const std::int32_t position = cluster % 16;
  if (position < 0) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  return kClusterColors[static_cast<std::size_t>(position)];
}

// Must run before PrintData, because the table routines write through table_cursor_. The cursor is
// one row high and one column wider than the input, the extra column being for labels: B2:C41
// gives B42:D42.
void COutputFormatting::TotalRange(std::string& address) {
  common::TracedProcedure frame(ErrHandler(), Trace("TotalRange"));
  frame.Step([&] {
    const RangeRef r = Rng(address);
    const std::int32_t rows = r->First().RowCount(), columns = r->First().ColumnCount();
    // The cell below the last row, taken from the range itself: moving the whole range down by
    // its height would leave the grid for an input of more than half the sheet's rows.
    table_cursor_ = r->Cells(rows + 1, 1)->Resize(Variant(1), Variant(columns + 1));
  });
  frame.Exit();
}

// The order matters. Old charts go before the tables add new ones, and the sort comes before
// anything is printed, because it moves rows and renumbers result_. The tables then follow one
// another through the shared cursor, and the charts are placed last, once they have been drawn.
void COutputFormatting::PrintData() {
  common::TracedProcedure frame(ErrHandler(), Trace("PrintData"));
  frame.Step([&] { DeleteOldCharts(); });
  if (sort_data_) frame.Step([&] { SortInputRange(); });
  frame.Step([&] { PrintClusters(); });
  if (averages_) frame.Step([&] { PrintAverages(); });
  if (weighted_) frame.Step([&] { PrintWeightedAverage(); });
  if (minimums_) frame.Step([&] { PrintMinimums(); });
  if (maximums_) frame.Step([&] { PrintMaximums(); });
  if (cluster_weight_) frame.Step([&] { PrintClusterWeight(); });
  if (set_colors_) frame.Step([&] { ColorInputRows(); });
  if (draw_charts_) frame.Step([&] { AdjustChartsLocation(); });
  frame.Exit();
}

// The input's rows are sorted by cluster together with the whole table around them: from
// column A to the last column of the block of filled columns right of the input. The cluster
// numbers go into the first column past that block (empty in the input's rows) as the sort key,
// are read back after the sort and cleared. A table that reaches the sheet's last column leaves
// no such column: the column right of the input then carries the key, and its contents are put
// back in their rows after the sort.
void COutputFormatting::SortInputRange() {
  common::TracedProcedure frame(ErrHandler(), Trace("SortInputRange"));
  frame.Step([&] {
    const std::int32_t n = Rows();
    const ph::Rect input = input_range_->First();
    const Ref<ph::Worksheet> ws = input_range_->Worksheet();
    auto block = [&](std::int32_t left, std::int32_t right) {
      return pa::MakeRef<ph::Range>(ws,
                                    std::vector<ph::Rect>{ph::Rect{input.top, left, input.bottom, right}});
    };
    // Looks only at the input's rows, so a heading above them does not make a column count as
    // filled.
    auto filled = [&](std::int32_t column) {
      const SafeArray cells = Block(*block(column, column));
      for (const Variant& v : cells.Elements())
        if (!v.IsEmpty()) return true;
      return false;
    };
    // For an input in B:C the search starts at D. If D holds something in the input's rows, E is
    // tried next, and so on up to the first empty column.
    std::int32_t key = input.right + 1;
    while (key <= kLastColumn && filled(key)) ++key;
    const bool helper = key > kLastColumn;
    if (helper) key = input.right + 1;
    // Everything from column A to here moves with its row. Columns beyond the first empty one are
    // not part of the sort and stay where they are.
    const std::int32_t last = helper ? kLastColumn : key;
    const RangeRef sorted = block(1, last);
    // The sorted block starts in column A, so the sheet's column number also serves as the index
    // inside the block.
    const RangeRef key_cells = sorted->Cells(1, key)->Resize(Variant(n), Variant(1));

    // What the helper column held, formulas as formulas.
    std::vector<Variant> saved;
    // This has to be read before the cluster numbers overwrite the column below.
    if (helper) {
      const SafeArray values = Block(*key_cells);
      const SafeArray formulas = [&] {
        Variant f = key_cells->Formula();
        if (f.IsArray()) return std::move(f.Array());
        SafeArray one(pa::VarType::Variant, {{1, 1}, {1, 1}});
        one.Set(1, 1, f);
        return one;
      }();
      for (std::int32_t i = 1; i <= n; ++i) {
        const Variant& f = formulas.Get(i, 1);
        // Only text beginning with '=' is kept as a formula. Other cells keep their raw value, so
        // a number goes back as a number.
        const bool formula = f.IsString() && !f.AsString().empty() && f.AsString().front() == '=';
        saved.push_back(formula ? f : values.Get(i, 1));
      }
    }
    SafeArray numbers(pa::VarType::Variant, {{1, n}, {1, 1}});
    for (std::int32_t i = 1; i <= n; ++i) numbers.Set(i, 1, Variant(ClusterOf(i)));
    key_cells->SetValue(Variant(std::move(numbers)));

    ph::SortOptions options;
    options.key1 = key_cells;
    options.order1 = ph::xl::Ascending;
    sorted->Sort(options);

    // The sorted key column now tells which cluster each row belongs to. Copying it into result_
    // keeps ClusterOf(i) in step with row i: numbers 2, 1, 2 become 1, 2, 2. Without this the
    // averages and colours would be taken from the old row order.
    const SafeArray after = Block(*key_cells);
    SafeArray& r = result_.Array();
    for (std::int32_t i = 1; i <= n; ++i) r.Set(r.LBound(1) + i - 1, Variant(pa::CLng(after.Get(i, 1))));
    if (helper) {
      SafeArray back(pa::VarType::Variant, {{1, n}, {1, 1}});
      for (std::int32_t i = 1; i <= n; ++i) back.Set(i, 1, saved[static_cast<std::size_t>(i - 1)]);
      key_cells->SetValue(Variant(std::move(back)));
    } else {
      key_cells->ClearContents();
    }
  });
  frame.Exit();
}

// Runs a table's body and replaces any standard exception with one error, number -2147221404,
// whose source names the routine. A cluster number above clusters_, for instance, makes vector::at
// throw and arrives at the caller as this component failure. The original message is dropped, and
// cells written before the failure stay on the sheet.
template <class F>
void COutputFormatting::TableRoutine(const char* name, F&& body) {
  try {
    body();
  } catch (const std::exception&) {
    pa::ClearErrorInfo();
    pa::RaiseError(static_cast<std::int32_t>(0x80040000u) + 100, "COutputFormatting component failure",
                   Trace(name));
  }
}

// Chooses between one column of cluster numbers and one 0/1 column per cluster.
void COutputFormatting::PrintClusters() {
  if (to_one_column_)
    PrintClustersToOneColumn();
  else
    PrintClustersToMutipleColumns();
}

void COutputFormatting::PrintClustersToOneColumn() {
  TableRoutine("PrintClustersToOneColumn", [&] {
    const RangeRef o = Rng(output_cells_);
    Quietly([&] {
      // Row 0 is the row above the output cell: for E2 the heading lands in E1. It is written
      // quietly, so the numbers still follow when there is no place for it.
      const RangeRef header = o->Cells(0, 1);
      header->SetValue(Variant(std::string("Clusters")));
      header->Font()->SetBold(Variant(true));
    });
    const SafeArray& r = result_.Array();
    for (std::int32_t i = r.LBound(1); i <= r.UBound(1); ++i) {
      const std::int32_t cluster = pa::CLng(r.Get(i));
      // Positions count from the top left cell of the output and may run past its size, so an
      // output of one cell still receives a number for every row.
      const RangeRef cell = o->Cells(i - r.LBound(1) + 1, 1);
      cell->SetValue(Variant(cluster));
      if (set_colors_) FillRangeColor(*cell, ClusterColor(cluster));
    }
    ApplyAutoFilter(*o);
  });
}

void COutputFormatting::PrintClustersToMutipleColumns() {
  TableRoutine("PrintClustersToMutipleColumns", [&] {
    const RangeRef o = Rng(output_cells_);
    Quietly([&] {
      for (std::int32_t k = 1; k <= clusters_; ++k) {
        const RangeRef header = o->Cells(0, k);
        header->SetValue(Variant("Cluster " + std::to_string(k)));
        header->Font()->SetBold(Variant(true));
      }
    });
    const SafeArray& r = result_.Array();
    for (std::int32_t i = r.LBound(1); i <= r.UBound(1); ++i) {
      const std::int32_t cluster = pa::CLng(r.Get(i));
      const std::int32_t row = i - r.LBound(1) + 1;
      // One line of the table, written in a single assignment: with three clusters, a row of
      // cluster 2 becomes 0, 1, 0. The lower limit of 1 keeps the array's bounds valid when
      // clusters_ is 0.
      SafeArray flags(pa::VarType::Variant, {{1, 1}, {1, std::max(clusters_, 1)}});
      for (std::int32_t k = 1; k <= clusters_; ++k)
        flags.Set(1, k, Variant(std::int32_t{cluster == k ? 1 : 0}));
      const RangeRef line = o->Offset(row - 1, 0)->Resize(Variant(1), Variant(clusters_));
      line->SetValue(Variant(std::move(flags)));
      if (set_colors_) FillRangeColor(*line, ClusterColor(cluster));
    }
    ApplyAutoFilter(*o);
  });
}

void COutputFormatting::ApplyAutoFilter(ph::Range& output) {
  Quietly([&] {
    const RangeRef header = output.Offset(-1, 0);
    const Ref<ph::Worksheet> active = App().ActiveSheet();
    if (!active) return;
    // AutoFilter without arguments switches the filter on or off, so it is called only when the
    // active sheet's present mode differs from the wanted one.
    if (set_autofilter_ != active->AutoFilterMode()) header->AutoFilter();
  });
}

// Labels, colours and frames a table whose values are already written, then moves the cursor on,
// so it must be a routine's last step. With the cursor at B42:D42 and two clusters, labels go into
// D42 and D43 and the next table begins in row 44.
void COutputFormatting::FinishTable(const char* suffix, bool weighted) {
  const std::int32_t c = Columns();
  for (std::int32_t k = 1; k <= clusters_; ++k) {
    const RangeRef label = table_cursor_->Cells(k, c + 1);
    label->SetValue(Variant(ClusterLabel(k, suffix)));
    label->Font()->SetBold(Variant(true));
    if (set_colors_)
      FillRangeColor(*table_cursor_->Cells(k, 1)->Resize(Variant(1), Variant(c + 1)), ClusterColor(k));
  }
  // The chart takes the values without the label column, and has to be added while the cursor
  // still points at this table.
  if (weighted && draw_charts_) {
    const RangeRef values = table_cursor_->Resize(Variant(clusters_), Variant(c));
    AddPortraitChart(*values);
  }
  FormatTableRange(*table_cursor_->Resize(Variant(clusters_), Variant(c + 1)));
  table_cursor_->Columns()->EntireColumn()->AutoFit();
  table_cursor_ = table_cursor_->Offset(clusters_, 0);
}

void COutputFormatting::PrintAverages() {
  TableRoutine("PrintAverages", [&] {
    const std::int32_t n = Rows(), c = Columns();
    const SafeArray cells = Block(*input_range_);
    for (std::int32_t j = 1; j <= c; ++j) {
      // Slot 0 is a spare, so that cluster k can use index k. A row numbered 0 would be added
      // there and appear in no table line.
      std::vector<double> sum(static_cast<std::size_t>(clusters_) + 1, 0.0);
      std::vector<std::int64_t> count(sum.size(), 0);
      for (std::int32_t i = 1; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(ClusterOf(i));
        sum.at(k) = CellNumber(cells.Get(i, j)) + sum.at(k);
        count.at(k) += 1;
      }
      for (std::int32_t k = 1; k <= clusters_; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const RangeRef cell = table_cursor_->Cells(k, j);
        // A cluster without rows has no average. It gets the formula =NA() instead of a division
        // by zero.
        if (count[kk] > 0)
          cell->SetValue(Variant(sum[kk] / static_cast<double>(count[kk])));
        else
          cell->SetValue(Variant(std::string("=NA()")));
      }
    }
    FinishTable(" average", false);
  });
}

// Shows how far each cluster's average lies from the average of the whole column, as a share of
// the latter. Values 2, 4, 9 in clusters 1, 1, 2 have a mean of 5; the cluster averages 3 and 9
// give -40.00% and 80.00%. With a negative column mean the sign turns round.
void COutputFormatting::PrintWeightedAverage() {
  TableRoutine("PrintWeightedAverage", [&] {
    const std::int32_t n = Rows(), c = Columns();
    const SafeArray cells = Block(*input_range_);
    for (std::int32_t j = 1; j <= c; ++j) {
      double total = 0;
      std::vector<double> sum(static_cast<std::size_t>(clusters_) + 1, 0.0);
      std::vector<std::int64_t> count(sum.size(), 0);
      for (std::int32_t i = 1; i <= n; ++i) {
        const double v = CellNumber(cells.Get(i, j));
        const auto k = static_cast<std::size_t>(ClusterOf(i));
        total += v;
        sum.at(k) = v + sum.at(k);
        count.at(k) += 1;
      }
      const double mean = total / n;
      for (std::int32_t k = 1; k <= clusters_; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const RangeRef cell = table_cursor_->Cells(k, j);
        // The empty cluster is tested first because its count is the divisor below. A column mean
        // of zero has no relative deviation and shows as a division error.
        if (count[kk] == 0)
          cell->SetValue(Variant(std::string("=NA()")));
        else if (mean == 0)
          cell->SetValue(Variant::ErrorValue(pa::CellError::Div0));
        else
          cell->SetValue(Variant((sum[kk] / static_cast<double>(count[kk]) - mean) / mean));
        cell->SetNumberFormat(Variant(std::string("0.00%")));
      }
    }
    FinishTable(" weighted average (%)", true);
  });
}

void COutputFormatting::PrintMinimums() {
  TableRoutine("PrintMinimums", [&] {
    const std::int32_t n = Rows(), c = Columns();
    const SafeArray cells = Block(*input_range_);
    for (std::int32_t j = 1; j <= c; ++j) {
      // Slots start far above ordinary data, so the first value of a cluster replaces the start. A
      // slot still at the sentinel afterwards belongs to a cluster without rows and becomes =NA().
      std::vector<double> m(static_cast<std::size_t>(clusters_) + 1, kSentinel);
      for (std::int32_t i = 1; i <= n; ++i) {
        const double v = CellNumber(cells.Get(i, j));
        double& best = m.at(static_cast<std::size_t>(ClusterOf(i)));
        if (best > v) best = v;
      }
      for (std::int32_t k = 1; k <= clusters_; ++k) {
        const double v = m[static_cast<std::size_t>(k)];
        table_cursor_->Cells(k, j)->SetValue(v < kSentinel ? Variant(v) : Variant(std::string("=NA()")));
      }
    }
    FinishTable(" minimum", false);
  });
}

void COutputFormatting::PrintMaximums() {
  TableRoutine("PrintMaximums", [&] {
    const std::int32_t n = Rows(), c = Columns();
    const SafeArray cells = Block(*input_range_);
    for (std::int32_t j = 1; j <= c; ++j) {
      // The start is the negative sentinel, not 0, which would win over a column of negative
      // values: -5 and -2 must give -2.
      std::vector<double> m(static_cast<std::size_t>(clusters_) + 1, -kSentinel);
      for (std::int32_t i = 1; i <= n; ++i) {
        const double v = CellNumber(cells.Get(i, j));
        double& best = m.at(static_cast<std::size_t>(ClusterOf(i)));
        if (best < v) best = v;
      }
      for (std::int32_t k = 1; k <= clusters_; ++k) {
        const double v = m[static_cast<std::size_t>(k)];
        table_cursor_->Cells(k, j)->SetValue(v > -kSentinel ? Variant(v) : Variant(std::string("=NA()")));
      }
    }
    FinishTable(" maximum", false);
  });
}

// Writes each cluster's share of the input rows: 20 rows of 40 give 0.5, shown as 50.00%. An empty
// cluster simply gets 0. The single value goes into the last input column, so its label lines up
// with those of the tables above.
void COutputFormatting::PrintClusterWeight() {
  TableRoutine("PrintClusterWeight", [&] {
    const std::int32_t n = Rows(), c = Columns();
    std::vector<std::int64_t> count(static_cast<std::size_t>(clusters_) + 1, 0);
    for (std::int32_t i = 1; i <= n; ++i) count.at(static_cast<std::size_t>(ClusterOf(i))) += 1;
    for (std::int32_t k = 1; k <= clusters_; ++k) {
      const RangeRef cell = table_cursor_->Cells(k, c);
      cell->SetValue(Variant(static_cast<double>(count[static_cast<std::size_t>(k)]) / n));
      cell->SetNumberFormat(Variant(std::string("0.00%")));
      const RangeRef label = table_cursor_->Cells(k, c + 1);
      label->SetValue(Variant(ClusterLabel(k, " weight (%)")));
      label->Font()->SetBold(Variant(true));
      if (set_colors_) FillRangeColor(*cell->Resize(Variant(1), Variant(2)), ClusterColor(k));
    }
    // Column c alone feeds the chart, while the frame below also takes in the label column.
    // FinishTable is not used here because it would frame the full width of the input.
    const RangeRef weights = table_cursor_->Offset(0, c - 1)->Resize(Variant(clusters_), Variant(1));
    if (draw_charts_) AddWeightsChart(*weights);
    FormatTableRange(*table_cursor_->Offset(0, c - 1)->Resize(Variant(clusters_), Variant(2)));
    table_cursor_->Columns()->EntireColumn()->AutoFit();
    table_cursor_ = table_cursor_->Offset(clusters_, 0);
  });
}

void COutputFormatting::ColorInputRows() {
  Quietly([&] {
    const std::int32_t n = Rows(), c = Columns();
    for (std::int32_t i = 1; i <= n; ++i) {
      // The colour is worked out outside the inner Quietly, so a cluster number that cannot be
      // read ends the colouring, while a row that merely refuses its fill is skipped.
      const std::int32_t color = ClusterColor(ClusterOf(i));
      Quietly([&] { FillRangeColor(*input_range_->Cells(i, 1)->Resize(Variant(1), Variant(c)), color); });
    }
  });
}

// Pattern and colour are set as separate quiet statements, so a failure of the first does not keep
// the second from being tried.
void COutputFormatting::FillRangeColor(ph::Range& range, std::int32_t color_index) {
  Quietly([&] {
    const Ref<ph::Interior> interior = range.Interior();
    Quietly([&] { interior->SetPattern(Variant(std::int32_t{1})); });
    Quietly([&] { interior->SetColorIndex(Variant(color_index)); });
  });
}

void COutputFormatting::FormatTableRange(ph::Range& range) {
  Quietly([&] {
    // With cluster colours on, the table's rows already carry their own fill, which grey would
    // cover.
    if (!set_colors_) {
      const Ref<ph::Interior> interior = range.Interior();
      Quietly([&] { interior->SetPattern(Variant(std::int32_t{1})); });
      Quietly([&] { interior->SetColor(Variant(kLightGrey)); });
    }
    const Ref<ph::Borders> borders = range.Borders();
    // Each border is handled on its own, so one that the range cannot take does not stop the
    // others. Indexes up to 10 get weight 2, while 11 and 12 get weight 1.
    for (std::int32_t index : {7, 8, 9, 10, 11, 12}) {
      Quietly([&] {
        const Ref<ph::Border> line = borders->Item(index);
        Quietly([&] { line->SetLineStyle(Variant(std::int32_t{1})); });
        Quietly([&] { line->SetWeight(Variant(std::int32_t{index <= 10 ? 2 : 1})); });
        Quietly([&] { line->SetColorIndex(Variant(std::int32_t{-4105})); });
      });
    }
  });
}

}  // namespace ctvncls
