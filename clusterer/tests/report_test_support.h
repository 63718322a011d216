// A workbook and a report writer set up as Classifier3 sets one up, for the report and chart
// tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctvncls/classifier3.h"
#include "ctvncls/output_formatting.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"

namespace ctvncls::testing {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Variant;

// Gives a test a host application and a workbook built from text, runs one COutputFormatting
// report over it, and offers helpers that read cells back. Open comes first: book_ is null until
// then, and the cell helpers dereference it. Report passes the cluster numbers as a 1-based array
// and copies the report's result into last_result_, where the test compares it.
inline Variant ClusterNumbers(const std::vector<std::int32_t>& numbers) {
  pa::SafeArray a(pa::VarType::Long, {{1, static_cast<std::int32_t>(numbers.size())}});
  // The array's lower bound is 1, so element i goes to index i + 1: {2, 1} is stored as a(1) = 2
  // and a(2) = 1.
  for (std::size_t i = 0; i < numbers.size(); ++i)
    a.Set(static_cast<std::int32_t>(i) + 1, Variant(numbers[i]));
  return Variant(std::move(a));
}

// The defaults turn the calculated tables and colors on and leave filter, sort and charts off, so
// a test names only what it changes.
struct ReportOptions {
  bool one_column = true, averages = true, weighted = true, minimums = true, maximums = true, weights = true;
  bool colors = true, filter = false, sort = false, charts = false;
};

class ReportTest : public ::testing::Test {
 protected:
  // The library's handler as the first Classifier3 sets it up.
  ReportTest() { ErrHandler().StartUp(); }

  void Open(const std::string& text) {
    book_ = ph::BuildWorkbook(*app_, text);
    book_->Sheets()->Item(Variant(1))->Activate();
  }

  // One report, set up and written as Classifier3 does it.
  void Report(const std::string& input, const std::string& output, std::int32_t clusters,
              const std::vector<std::int32_t>& numbers, const ReportOptions& o = {}) {
    COutputFormatting report;
    report.ExcelApplication(app_);
    report.Clusters(clusters);
    report.result(ClusterNumbers(numbers));
    report.OutputCells(output);
    report.ToOneColumn(o.one_column);
    // TotalRange gets its own copy, so InputRange receives the caller's text whatever happens to
    // this string.
    std::string address = input;
    report.TotalRange(address);
    report.InputRange(input);
    report.CalculateAverages(o.averages);
    report.CalculateWeightedAverages(o.weighted);
    report.CalculateMinimums(o.minimums);
    report.CalculateMaximums(o.maximums);
    report.CalculateClusterWeight(Variant(o.weights));
    report.SetColors(o.colors);
    report.SetAutofilter(o.filter);
    report.SortData(o.sort);
    report.DrawCharts(o.charts);
    // Runs after all the setters, so the report sees the whole setup; the result is read only
    // afterwards.
    report.PrintData();
    // Cleared so that a second report in the same test does not add to the first one's numbers.
    last_result_.clear();
    for (const Variant& v : report.Result().Array().Elements()) last_result_.push_back(pa::CLng(v));
  }

  ph::Worksheet& Sheet(const char* name = "Data") { return *book_->Sheets()->Item(Variant(name)); }
  pa::Ref<ph::Range> R(const char* address, const char* sheet = "Data") {
    return Sheet(sheet).Range(Variant(address));
  }
  std::string Text(const char* address) { return pa::CStr(R(address)->Text()); }
  Variant Value(const char* address) { return R(address)->Value2(); }

  // The order of these members matters: use_script_ refers to script_, so script_ must be built
  // before it and destroyed after it.
  platform::ui::ScriptedDriver script_;
  platform::ui::ScopedModalDriver use_script_{script_};
  pa::Ref<ph::Application> app_ = ph::Application::Create();
  pa::Ref<ph::Workbook> book_;
  std::vector<std::int32_t> last_result_;
};

}  // namespace ctvncls::testing
