// Fixture of the chart macro tests: a project with three ticker rows (IBM, MSFT, AAPL), the
// first one's data on the sheet "Prices" (Date, Open, High, Low, Close, Volume from A1, rows 2
// to 250), the run's state for that row (its ticker cell selected on the settings sheet, the data
// sheet active), and the chart logs of what the macros drew.
#pragma once

#include <string>
#include <vector>

#include "../../tests/massivo_test_support.h"
#include "massivo/ctavex.h"
#include "platform/automation/safearray.h"
#include "platform/host/chart.h"

namespace massivo::testing {

class ChartMacroTest : public MassivoTest {
 protected:
  void SetUp() override {
    MassivoTest::SetUp();
    settings_ = MakeProject("A3 = IBM\nF3 = Prices\nA4 = MSFT\nF4 = MSFT\nA5 = AAPL\nF5 = AAPL\n");
    data_ = book_->Worksheets()->Add();
    data_->SetName("Prices");
    FillPrices(249);
    EnterRow(3);
  }

  // `records` rows of prices from row 2: open 15 + r % 7, high open + 5, low open - 5 (10 to
  // 16 and 20 to 30 over all), close open + 1, volume 2,500,000 + 1000 r.
  void FillPrices(int records, const char* headers = "Date|Open|High|Low|Close|Volume") {
    std::string header_list = headers;
    int column = 1;
    for (std::size_t start = 0;; ++column) {
      const auto bar = header_list.find('|', start);
      data_->Cells(1, column)->SetValue(
          Variant(header_list.substr(start, bar == std::string::npos ? bar : bar - start)));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    pa::SafeArray block = pa::SafeArray::Matrix(records, 6);
    for (int r = 1; r <= records; ++r) {
      const double open = 15 + r % 7;
      block.Set(r, 1, Variant::Date(40000.0 + r));
      block.Set(r, 2, Variant(open));
      block.Set(r, 3, Variant(open + 5 + (r == 3 ? 7 : 0)));  // high 30 once
      block.Set(r, 4, Variant(open - 5));                     // low 10 at least once
      block.Set(r, 5, Variant(open + 1));
      block.Set(r, 6, Variant(2500000.0 + 1000 * r));
    }
    data_->Range(Variant("A2"))->Resize(Variant(records), Variant(6))->SetValue(Variant(std::move(block)));
  }

  // The state a batch run gives a row's macros.
  void EnterRow(int row, const std::string& sheet = "Prices") {
    settings_->Activate();
    settings_->Cells(row, 1)->Select();
    book_->Worksheets()->Item(Variant(sheet))->Activate();
  }

  Ref<Ctavex> Runner() {
    auto runner = pa::MakeRef<Ctavex>();
    runner->ExcelApplication(Variant(app_));
    runner->ThisWorkbookApplication(Variant(addin_));
    runner->Owner(Variant(controller_));
    return runner;
  }
  std::string Run(std::string list) { return Runner()->RunMyMacro(list); }

  // The charts on a sheet, in shape order.
  std::vector<Ref<ph::Chart>> Charts(ph::Worksheet& sheet) { return ph::ChartsOf(sheet); }
  std::vector<Ref<ph::Chart>> Charts() { return Charts(*data_); }

  // The entries of a log that begin with `prefix`.
  static std::vector<std::string> Entries(const ph::Chart& chart, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& e : chart.Log())
      if (e.rfind(prefix, 0) == 0) found.push_back(e);
    return found;
  }

  Ref<ph::Worksheet> settings_;
  Ref<ph::Worksheet> data_;
};

}  // namespace massivo::testing
