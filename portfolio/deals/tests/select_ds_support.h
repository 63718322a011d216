// Fixture of the data-source chooser's tests: a stand-in download manager whose sources follow
// the download library's order of registration (DDE last) with its parameters, and the chooser
// shown as the deal and transfer dialogs show it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/portfolio_test_support.h"
#include "common/testing/fake_download.h"
#include "hdvo/frm_select_ds.h"

namespace hdvo::testing {

namespace cdt = common::testing;

// Rows of the grid once DDE is chosen.
constexpr int kHeadingRow = 1;
constexpr int kServiceRow = 2;
constexpr int kTopicRow = 3;
constexpr int kItemRow = 4;
constexpr int kPeriodRow = 5;
constexpr int kTypeRow = 6;

inline std::vector<Ref<cdt::FakeSource>> ChooserSources() {
  using Defs = std::vector<cdt::FakeParameterDef>;
  const cdt::FakeParameterDef exchange{"EXCHANGE", cdt::kList, Variant(""), {"NYMEX", "CBOT", "COMEX"}};
  const cdt::FakeParameterDef ticker{"TICKER", cdt::kString, Variant(""), {}};
  return {
      pa::MakeRef<cdt::FakeSource>("INOEXCHANGES", 66052, Defs{exchange}),
      pa::MakeRef<cdt::FakeSource>("INOOPTIONS", 66052, Defs{exchange, ticker}),
      pa::MakeRef<cdt::FakeSource>("INOSNAPSHOT", 659, Defs{exchange, ticker}),
      pa::MakeRef<cdt::FakeSource>("INOFUTURESLIST", 576, Defs{exchange, ticker}),
      pa::MakeRef<cdt::FakeSource>("YAHOOREALTIME", 521, Defs{ticker}),
      // Futures sources whose EXCHANGE is a yes/no and a date parameter.
      pa::MakeRef<cdt::FakeSource>("FLAGGED", 2, Defs{{"EXCHANGE", cdt::kBool, Variant(true), {}}, ticker}),
      pa::MakeRef<cdt::FakeSource>("DATED", 2, Defs{{"EXCHANGE", cdt::kDate, Variant("1/5/2005"), {}}}),
      // A currency source whose date has no value yet.
      pa::MakeRef<cdt::FakeSource>("UNDATED", 128, Defs{{"EXCHANGE", cdt::kDate, Variant(), {}}}),
      pa::MakeRef<cdt::FakeSource>(
          "DDE", 1023,
          Defs{{"SERVICE", cdt::kString, Variant(""), {}},
               {"TOPIC", cdt::kString, Variant(""), {}},
               {"ITEM", cdt::kString, Variant(""), {}},
               {"PERIOD", cdt::kNumber, Variant("0"), {}},
               {"TYPE", cdt::kList, Variant("HOTADVISE"), {"REQUEST", "TIMER", "HOTADVISE"}}}),
  };
}

class ChooserTest : public PortfolioTest {
 protected:
  void SetUp() override {
    manager_ = std::make_unique<cdt::FakeManagerRegistration>(ChooserSources());
    PortfolioTest::SetUp();
  }
  void TearDown() override {
    PortfolioTest::TearDown();
    manager_.reset();
  }

  // Shows the chooser as its callers do (owner, kind, text, modal show, owner cleared, unload)
  // and gives back the text it hands back.
  std::string Run(const std::string& active, const std::string& text) {
    frmSelectDS_EX& dialog = TheSelectDSDialog();
    dialog.Owner(pf_.get());
    dialog.Active(active);
    dialog.DataSourse(text);
    dialog.Show(pu::vbModal);
    std::string back = dialog.DataSourse();
    dialog.Owner(nullptr);
    pu::Unload(dialog);
    EXPECT_EQ(script_.Pending(), 0u);
    return back;
  }

  frmSelectDS_EX& Dialog() { return TheSelectDSDialog(); }
  pu::PropertyGrid& Grid() { return Dialog().VSFlexGrid1; }
  // The grid below its header: "[category]" for a heading, "NAME=value" for a property row.
  std::vector<std::string> GridLines() {
    std::vector<std::string> lines;
    pu::PropertyGrid& grid = Grid();
    for (int row = grid.FixedRows(); row < grid.Rows(); ++row)
      lines.push_back(grid.IsSubtotal(row) ? "[" + grid.TextMatrix(row, 1) + "]"
                                           : grid.TextMatrix(row, 2) + "=" + grid.TextMatrix(row, 3));
    return lines;
  }
  // The item behind a grid row, as "NAME=value".
  std::string Item(int row) {
    const Variant data = Grid().RowData(row);
    const auto& item = Dialog().PropertyList().at(static_cast<std::size_t>(pa::CLng(data) - 1));
    return item.Name + "=" + pa::CStr(item.Value);
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> entries;
    for (int i = 0; i < Dialog().ComDataSource.ListCount(); ++i)
      entries.push_back(Dialog().ComDataSource.List(i));
    return entries;
  }
  // The texts of the message boxes shown, from the `from`-th thing shown on.
  std::vector<std::string> Prompts(std::size_t from = 0) const {
    std::vector<std::string> prompts;
    const auto& history = script_.History();
    for (std::size_t i = from; i < history.size(); ++i)
      if (history[i].kind == pu::Shown::Kind::MessageBox) prompts.push_back(history[i].prompt);
    return prompts;
  }
  // A look at the open chooser, queued among the user's actions.
  void Inspect(std::function<void()> check) {
    script_.Do("inspect", [check = std::move(check)](pu::Form&) { check(); });
  }

  std::unique_ptr<cdt::FakeManagerRegistration> manager_;
};

}  // namespace hdvo::testing
