// Converting a format-1 portfolio whose journal holds 100 or 1,000 rows (three purchases of a
// symbol to each sale, over 20 symbols): the second instance opening the saved file, the row
// reads and the bookings, per row. Beside it the same deals booked directly into a new portfolio
// through AddLine and the cash, and SellToStockTable with the cash, tidy-up and journal row:
// the overhead of the instance and the reads. Per row the time should grow no faster than
// R log R in the rows already booked.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "addins/addins.h"
#include "hdvo/cportfolio.h"
#include "hdvo/frm_converter.h"
#include "hdvo/library.h"
#include "hdvo_bench_support.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/system/paths.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using pa::Variant;

struct Deal {
  bool buy;
  std::string symbol;
  double number, price;
};

std::vector<Deal> Deals(int rows) {
  std::vector<Deal> deals;
  for (int i = 0; i < rows; ++i) {
    // A sale sells half of what the row before it bought.
    if (i % 4 == 3) {
      deals.push_back(Deal{false, deals.back().symbol, 5, 11});
      continue;
    }
    deals.push_back(Deal{true, "S" + std::to_string(i % 20), 10, 10.0 + i % 7});
  }
  return deals;
}

// Answers the converter dialog and the closing message.
class Driver : public pu::ModalDriver {
 public:
  void RunModal(pu::Form& form) override {
    auto& dialog = dynamic_cast<hdvo::frmConverter&>(form);
    dialog.txtFileName.Text("C:\\Bench.xls");
    dialog.cmbPortfolioName.Text("G");
    dialog.txtCurrency.Text("$");
    dialog.cmdCreate.UserClick();
  }
  int MessageBox(const pu::MessageBoxRequest& box) override {
    if (box.Style() != pu::vbOKOnly) {
      if (!failed) std::fprintf(stderr, "%s\n", box.prompt.c_str());
      failed = true;
      return pu::vbAbort;
    }
    return pu::vbOK;
  }
  bool failed = false;
};

struct Host : hdvo_bench::HoldivoHost {
  Driver driver;
  pu::ScopedModalDriver use{driver};
  explicit Host(int rows) : HoldivoHost("hdvo-convert-bench") {
    ph::InstallProcessWorkbookFiles();
    std::filesystem::create_directories(platform::system::DriveRoot('C'));
    std::string text =
        "[G]\nB1 = 100000\nB2 = 1\nB3 = " + std::to_string(rows) + "\n[G_Transactions]\nA1 = Date\n";
    const std::vector<Deal> deals = Deals(rows);
    for (int i = 0; i < rows; ++i) {
      const std::string r = std::to_string(i + 2);
      text += "A" + r + " = " + std::to_string(38000 + i) + "\nC" + r + " = " + deals[i].symbol + "\nD" + r +
              " = " + (deals[i].buy ? "Buy" : "Sell") + "\nE" + r + " = " +
              pa::CStr(Variant(deals[i].number)) + "\nF" + r + " = " + pa::CStr(Variant(deals[i].price)) +
              "\nH" + r + " = 1\n";
    }
    text +=
        "name GBalance = =G!$B$1\nname GCommission = =G!$B$2\nname GKolStrokTr = =G!$B$3\n"
        "name G_Transactions = =G_Transactions!$A$1:$H$1\n";
    pa::Ref<ph::Application> maker = ph::Application::Create(false);
    ph::WriteWorkbookFile(*ph::BuildWorkbook(*maker, text), "C:\\Bench.xls", -4143);
    maker->Quit();
  }
  ~Host() { ph::Application::SetProcessFileHandlers({}, {}, {}); }
  pa::Ref<hdvo::CPortfolio> Portfolio() {
    pa::Ref<hdvo::CPortfolio> made = NewPortfolio();
    hdvo::ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
    return made;
  }
  // A new target workbook in place of the last one, and a portfolio object; untimed.
  pa::Ref<hdvo::CPortfolio> Fresh(benchmark::State& state, pa::Ref<ph::Workbook>& book) {
    state.PauseTiming();
    if (book) book->Close(Variant(false));
    book = app->Workbooks()->Add();
    pa::Ref<hdvo::CPortfolio> made = Portfolio();
    state.ResumeTiming();
    return made;
  }
};

void Done(benchmark::State& state, ph::Workbook& book, int rows) {
  if (pa::CStr(book.FindSheet("G_Transactions")->Cells(2 + rows, 4)->Value2()).empty())
    state.SkipWithError("not every deal was booked");
  state.counters["rows"] = rows;
  state.counters["per_row_us"] = benchmark::Counter(
      static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Convert(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Host host(rows);
  pa::Ref<ph::Workbook> book;
  for (auto _ : state) {
    pa::Ref<hdvo::CPortfolio> pf = host.Fresh(state, book);
    pf->ShowConverterFromPrt1IntoPrt2();
  }
  if (host.driver.failed) state.SkipWithError("the conversion reported an error");
  Done(state, *book, rows);
}
BENCHMARK(BM_Convert)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same deals booked straight into a new portfolio, purchases then sales.
void BM_BookDirectly(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Host host(rows);
  const std::vector<Deal> deals = Deals(rows);
  pa::Ref<ph::Workbook> book;
  for (auto _ : state) {
    pa::Ref<hdvo::CPortfolio> pf = host.Fresh(state, book);
    const std::string name = book->Name();
    pf->FirstPortfolio("");
    pf->CreatePortfolio(*book, "G", "1", "100000", "$", "", "", "", "");
    pf->PrimaryPut(0);
    for (int i = 0; i < rows; ++i)
      if (deals[i].buy) {
        pf->AddLine(name, "G", "Long", deals[i].symbol, Variant::Date(38000 + i), Variant(deals[i].number),
                    Variant(deals[i].price), Variant(1.0), Variant(), "Common", "Stocks(Securities)",
                    Variant::Date(38000 + i), "", Variant(""), "", "Buy", "YAHOOREALTIME");
        pf->EditMoneyPortfolio(name, "G", "Long", Variant(deals[i].number), Variant(deals[i].price),
                               Variant(1.0), "Stocks(Securities)", "Buy", "", "");
      }
    pf->PrimaryPut(3);
    for (int i = 0; i < rows; ++i)
      if (!deals[i].buy) {
        const std::string number = pa::CStr(Variant(deals[i].number)),
                          price = pa::CStr(Variant(deals[i].price));
        pf->SellToStockTable(name, "G", "Common", "Stocks(Securities)", deals[i].symbol, "Long", "", number,
                             price, "1");
        pf->EditMoneyPortfolio(name, "G", "Long", Variant(number), Variant(price), Variant("1"),
                               "Stocks(Securities)", "Sell", "", "");
        pf->Delete_TikkerDate_Group_CountALL(name, "G");
        pf->AddTranzTable(name, "G", Variant(deals[i].symbol), Variant::Date(38000 + i), Variant(),
                          Variant(deals[i].number), Variant(deals[i].price), Variant(1.0), Variant("Common"),
                          Variant("Stocks(Securities)"), "Sell", false);
      }
  }
  Done(state, *book, rows);
}
BENCHMARK(BM_BookDirectly)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
