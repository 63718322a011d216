// COutputFormatting: the report writer of the clustering add-in. Classifier3 makes one per
// report, sets the run's results and the report options, places the table cursor below the
// input range (`TotalRange`) and calls `PrintData`, which writes:
//   - each input row's cluster number at the output cell (one column, or one 0/1 column per
//     cluster) under a bold header, optionally with a filter on the header row;
//   - optionally the input rows sorted by cluster first;
//   - up to five statistics tables stacked directly below the input range, one row per
//     cluster, the label in the column right of the input (averages, weighted averages in
//     "0.00%", minimums, maximums, cluster weights in "0.00%");
//   - optionally cluster colours on the output cells, the table rows and the input rows;
//   - optionally two charts beside the cluster numbers ("Clusters profiles" over the weighted
//     averages, "Clusters weights" over the weights), after removing the two charts of an earlier
//     report from the active sheet.
//
// The class is the library's own (not created by ProgID). `TotalRange`, `PrintData` and the
// chart routines are traced procedures of the library's error handler; a table routine that
// fails raises "COutputFormatting component failure" (the object-error base plus 100) to
// `PrintData`, whose handler decides.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace ctvncls {

class COutputFormatting {
 public:
  using Variant = platform::automation::Variant;

  COutputFormatting();
  ~COutputFormatting();
  COutputFormatting(const COutputFormatting&) = delete;
  COutputFormatting& operator=(const COutputFormatting&) = delete;

  // Must be set before InputRange, TotalRange and PrintData.
  void ExcelApplication(platform::automation::Ref<platform::host::Application> application);
  void Clusters(std::int32_t clusters) noexcept { clusters_ = clusters; }
  // One cluster number (1..Clusters) per input row, as a one-dimensional array.
  void result(const Variant& numbers);
  // The first output cell; resolved when the report is written.
  void OutputCells(const std::string& address) { output_cells_ = address; }
  void ToOneColumn(bool on) noexcept { to_one_column_ = on; }
  // Resolved at once through the application (its errors reach the caller).
  void InputRange(const std::string& address);
  void CalculateAverages(bool on) noexcept { averages_ = on; }
  void CalculateWeightedAverages(bool on) noexcept { weighted_ = on; }
  void CalculateMinimums(bool on) noexcept { minimums_ = on; }
  void CalculateMaximums(bool on) noexcept { maximums_ = on; }
  void CalculateClusterWeight(const Variant& on);
  void SetColors(bool on) noexcept { set_colors_ = on; }
  void SetAutofilter(bool on) noexcept { set_autofilter_ = on; }
  void SortData(bool on) noexcept { sort_data_ = on; }
  void DrawCharts(bool on) noexcept { draw_charts_ = on; }

  // Places the table cursor on the row below the range, from its first column to one past its
  // last.
  void TotalRange(std::string& address);
  void PrintData();
  // The fixed style of both charts; `series_border_weight` 2 also styles every point.
  void ModifyChartObject(platform::host::Chart& chart, std::int32_t series_border_weight);

  // The cluster numbers in their current order (after a sort, the sorted order).
  const Variant& Result() const noexcept { return result_; }
  // The colour index of cluster m: entry (m mod 16) of the cluster colours.
  std::int32_t ClusterColor(std::int32_t cluster) const;

  // The cluster colours, which the chart palette repeats.
  static constexpr std::array<std::int32_t, 16> kClusterColors = {35, 36, 50, 38, 39, 40, 10, 34,
                                                                  16, 45, 41, 3,  5,  6,  14, 37};

 private:
  using RangeRef = platform::automation::Ref<platform::host::Range>;

  platform::host::Application& App() const;
  RangeRef Rng(const std::string& address) const;
  std::int32_t Rows() const;
  std::int32_t Columns() const;
  // The cluster of input row i (1-based).
  std::int32_t ClusterOf(std::int32_t i) const;

  void SortInputRange();
  void PrintClusters();
  void PrintClustersToOneColumn();
  void PrintClustersToMutipleColumns();
  void ApplyAutoFilter(platform::host::Range& output);
  void PrintAverages();
  void PrintWeightedAverage();
  void PrintMinimums();
  void PrintMaximums();
  void PrintClusterWeight();
  void ColorInputRows();
  void FillRangeColor(platform::host::Range& range, std::int32_t color_index);
  void FormatTableRange(platform::host::Range& range);
  // The labels, colours, borders and widths of a finished table; then the cursor moves down.
  void FinishTable(const char* suffix, bool weighted);
  // Table routine bodies under the routine's component failure.
  template <class F>
  void TableRoutine(const char* name, F&& body);

  // Charts (output_charts.cpp).
  void DeleteOldCharts();
  void AddPortraitChart(platform::host::Range& source);
  void AddWeightsChart(platform::host::Range& source);
  void PrepareChartSeries();
  void AdjustChartsLocation();

  platform::automation::Ref<platform::host::Application> app_;
  std::string output_cells_;
  bool to_one_column_ = true;
  Variant result_;
  std::int32_t clusters_ = 0;
  RangeRef table_cursor_;
  RangeRef input_range_;
  bool averages_ = true;
  bool maximums_ = true;
  bool minimums_ = true;
  bool weighted_ = false;
  bool cluster_weight_ = true;
  bool set_colors_ = true;
  bool set_autofilter_ = false;
  bool sort_data_ = false;
  bool draw_charts_ = true;
};

}  // namespace ctvncls
