// Chartivo.xla: its workbook from the shipped text, and its moving-average worksheet functions
// computed through Tavex6.Class1, created by ProgID from the registered server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "addins/addins.h"
#include "marketbook/built_servers.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/system/event_log.h"
#include "platform/system/paths.h"
#include "platform/system/servers.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Variant;

std::string ShippedText(const addins::Addin& addin) {
  return std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + addin.textFile;
}

class ChartivoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* server : marketbook::kBuiltServers) platform::system::RegisterServer(server);
    app_ = ph::Application::Create();
    const addins::Addin* chartivo = addins::FindAddin("chartivo.XLA");
    ASSERT_NE(chartivo, nullptr);
    addin_ = addins::OpenAddinFromText(*app_, *chartivo, ShippedText(*chartivo));
    book_ = ph::BuildWorkbook(*app_, "[Prices]\nA1 = 10\nA2 = 11\nA3 = 12\nA4 = 14\nA5 = 13\nA6 = oops\n");
  }
  void TearDown() override {
    if (app_) app_->Quit();
  }
  // What a formula in B1 of the price sheet gives.
  Variant Result(const std::string& formula) {
    auto cell = app_->Range("Prices!B1");
    cell->SetFormula(formula);
    return cell->Value();
  }

  pa::Ref<ph::Application> app_;
  pa::Ref<ph::Workbook> addin_;
  pa::Ref<ph::Workbook> book_;
};

TEST_F(ChartivoTest, AddinWorkbookComesFromItsText) {
  EXPECT_TRUE(addin_->IsAddin());
  EXPECT_EQ(app_->Workbooks()->Count(), 1);
  EXPECT_EQ(pa::CStr(app_->Range("'[Chartivo.xla]Parameters'!A5")->Value()), "MvAvg");
}

TEST_F(ChartivoTest, MovingAveragesOfAPriceRange) {
  struct Case {
    const char* formula;
    Variant expected;
  };
  const Case cases[] = {
      {"=MvAvg(A1:A5, 3)", Variant(13.0)},
      {"=MvAvg(A1:A4, 2)", Variant(13.0)},
      {"=mvavg(A1:A2, 2)", Variant(10.5)},
      {"=Chartivo.xla!MvAvg(A1:A3, 3)", Variant(11.0)},
      // Seeded with the first price, weight 2 / (period + 1): 10, 32/3, 104/9
      {"=ExpMvAvg(A1:A3, 2)", Variant(104.0 / 9.0)},
      {"=MvAvg(A1:A2, 3)", Variant::ErrorValue(pa::CellError::NA)},
      {"=MvAvg(A1:A5, 0)", Variant::ErrorValue(pa::CellError::Num)},
      {"=MvAvg(A1:A6, 2)", Variant::ErrorValue(pa::CellError::Num)},
      {"=MvAvg(A1:A5)", Variant::ErrorValue(pa::CellError::Value)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const Variant got = Result(c.formula);
    if (c.expected.IsError()) {
      ASSERT_TRUE(got.IsError()) << pa::CStr(got);
      EXPECT_EQ(got.AsLong(), c.expected.AsLong());
    } else {
      EXPECT_NEAR(pa::CDbl(got), c.expected.AsDouble(), 1e-12);
    }
  }
}

TEST_F(ChartivoTest, WithoutTheIndicatorServerTheFunctionsFail) {
  for (const char* server : marketbook::kBuiltServers) platform::system::UnregisterServer(server);
  const Variant got = Result("=MvAvg(A1:A5, 3)");
  ASSERT_TRUE(got.IsError());
  EXPECT_EQ(got.AsLong(), static_cast<std::int32_t>(pa::CellError::Value));
}

TEST_F(ChartivoTest, FormulaMacrosOfTheBatchQuotesRunner) {
  auto run = [&](const char* macro, std::vector<Variant> args) {
    args.resize(30, Variant::Missing());
    return app_->Run(std::string("Chartivo.xla!") + macro, args);
  };
  // Computed by the library: the oldest price first, or newest first (direction 1).
  const Variant prices = Variant(app_->Range("Prices!A1:A5"));
  const Variant sma =
      run("MyFormula", {Variant("MvAvgSingle"), prices, Variant("2"), Variant(""), Variant(std::int16_t{0}),
                        Variant(std::int16_t{0}), Variant(""), Variant(std::int16_t{0}),
                        Variant(std::int16_t{0}), Variant(std::int16_t{0})});
  ASSERT_TRUE(sma.IsArray());
  EXPECT_NEAR(pa::CDbl(sma.Array().Get(2)), 10.5, 1e-12);
  EXPECT_NEAR(pa::CDbl(sma.Array().Get(5)), 13.5, 1e-12);
  const Variant reversed =
      run("MyFormula", {Variant("MvAvgSingle"), prices, Variant("2"), Variant(""), Variant(std::int16_t{0}),
                        Variant(std::int16_t{0}), Variant(""), Variant(std::int16_t{0}),
                        Variant(std::int16_t{0}), Variant(std::int16_t{1})});
  ASSERT_TRUE(reversed.IsArray());
  EXPECT_NEAR(pa::CDbl(reversed.Array().Get(1)), 10.5, 1e-12);  // as if newest first: rows 1 and 2
  EXPECT_NEAR(pa::CDbl(reversed.Array().Get(4)), 13.5, 1e-12);
  // A name no function has: #N/A, one per price, and a log line naming it.
  struct Sink : platform::system::EventLogSink {
    std::vector<std::string> lines;
    void Write(platform::system::EventType, std::string_view source, std::string_view text) override {
      lines.push_back(std::string(source) + ": " + std::string(text));
    }
  };
  auto sink = std::make_shared<Sink>();
  platform::system::SetEventLogSink(sink);
  const Variant unknown = run("MyFormula4", {Variant("NoSuchSingle"), prices});
  platform::system::SetEventLogSink(nullptr);
  ASSERT_TRUE(unknown.IsArray());
  ASSERT_EQ(unknown.Array().Count(), 5u);
  for (const Variant& v : unknown.Array().Elements()) EXPECT_TRUE(v.IsError() && v.AsLong() == 2042);
  ASSERT_EQ(sink->lines.size(), 1u);
  EXPECT_NE(sink->lines[0].find("\"NoSuchSingle\""), std::string::npos) << sink->lines[0];
  // MyOutPut writes down the block; Null and Empty leave empty cells.
  app_->Range("Prices!C1:C3")->SetValue(Variant(1.0));
  run("MyOutPut",
      {Variant(pa::SafeArray::FromValues({Variant(1.5), Variant::Null(), Variant(), Variant("x")}, 1)),
       Variant("'Prices'!C1:C4")});
  EXPECT_EQ(pa::CDbl(app_->Range("Prices!C1")->Value()), 1.5);
  EXPECT_TRUE(app_->Range("Prices!C2")->Value().IsEmpty());
  EXPECT_TRUE(app_->Range("Prices!C3")->Value().IsEmpty());
  EXPECT_EQ(pa::CStr(app_->Range("Prices!C4")->Value()), "x");
  EXPECT_TRUE(run("UslFormat", {Variant("C1:C4")}).IsEmpty());
  // Closed, its macros are gone.
  addin_->Close(Variant(false));
  try {
    run("MyFormula", {Variant("MvAvgSingle"), prices});
    FAIL() << "ran";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), 1004);
  }
}

// A row's macro list with one function of each family over the sample prices (60 days, oldest
// first): MACD (one series) and the stochastic oscillator (several series) as Tavex6.Class1
// computes them called directly; DeMark's pivot points (a price level the library has), the
// floor pivot points and the first support level (names the library has no method for) against
// their formulas: P = (H + L + C) / 3, R1 = 2P - L, S1 = 2P - H, R2 = P + (H - L), S2 = P - (H - L),
// R3 = H + 2 (P - L), S3 = L - 2 (H - P), the pivot set over the highest high, the lowest low and the
// last close, the support level of each bar from its own prices.
TEST_F(ChartivoTest, AMacroListComputesEveryFamily) {
  // The batch-quotes library keeps its download settings on drive C.
  std::filesystem::create_directories(platform::system::DriveRoot('C'));
  const addins::Addin* massivon = addins::FindAddin("Massivon.xla");
  ASSERT_NE(massivon, nullptr);
  addins::OpenAddinFromText(*app_, *massivon, ShippedText(*massivon));
  std::ifstream file(std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/../samples/macros-project.xlsx.txt");
  std::stringstream text;
  text << file.rdbuf();
  pa::Ref<ph::Workbook> project = ph::BuildWorkbook(*app_, text.str());
  project->Activate();
  app_->Range("'Massivon Settings'!J3")
      ->SetValue(Variant("macd(H1,close);stochasticoscillator(I1,14,3);pivotpointsdemarks(J1);"
                         "pivotpointsfloor(L1);supportlevel1(N1)"));
  std::vector<Variant> none;
  app_->Run("Massivon.xla!RunOnlyMacros", none);

  auto column = [&](const char* letter) {
    pa::SafeArray a = pa::SafeArray::Vector(1, 60);
    for (std::int32_t r = 2; r <= 61; ++r)
      a.Set(r - 1, app_->Range("Prices!" + std::string(letter) + std::to_string(r))->Value());
    return a;
  };
  const pa::SafeArray open = column("B"), high = column("C"), low = column("D"), close = column("E");
  auto cell = [&](const std::string& address) { return app_->Range("Prices!" + address)->Value(); };
  // A computed series beside the prices: Null (the points before its period) as an empty cell.
  auto expect_series = [&](const char* letter, const pa::SafeArray& expected) {
    for (std::int32_t i = 1; i <= 60; ++i) {
      const Variant got = cell(letter + std::to_string(i + 1));
      const Variant& want = expected.Get(i);
      if (want.IsNull() || want.IsEmpty())
        EXPECT_TRUE(got.IsEmpty()) << letter << i + 1 << " " << pa::CStr(got);
      else
        EXPECT_NEAR(pa::CDbl(got), pa::CDbl(want), 1e-9) << letter << i + 1;
    }
  };
  pa::Ref<pa::Object> library = pa::CreateObject("Tavex6.Class1");
  {
    std::vector<Variant> call{Variant(close), Variant(pa::SafeArray::Vector(1, 60)), Variant(12),
                              Variant(26)};
    EXPECT_EQ(pa::CDbl(pa::Invoke(*library, "MACDSingle_", pa::MemberKind::Method, call)), 0);
    EXPECT_EQ(pa::CStr(cell("H1")), "MACD");
    expect_series("H", call[1].Array());
    EXPECT_FALSE(cell("H61").IsEmpty());
  }
  {
    std::vector<Variant> call{Variant(high),  Variant(low),
                              Variant(close), Variant(pa::SafeArray::Vector(1, 60)),
                              Variant(14),    Variant(3)};
    EXPECT_EQ(pa::CDbl(pa::Invoke(*library, "StochasticOscillatorSingle_", pa::MemberKind::Method, call)), 0);
    EXPECT_EQ(pa::CStr(cell("I1")), "StochasticOscillator(14,3)");
    expect_series("I", call[3].Array());
  }
  {
    std::vector<Variant> call{Variant(open), Variant(high), Variant(low), Variant(close),
                              Variant(pa::SafeArray::Vector(1, 60))};
    EXPECT_EQ(pa::CDbl(pa::Invoke(*library, "DeMarksPivotPointsSingle_", pa::MemberKind::Method, call)), 0);
    EXPECT_EQ(pa::CStr(cell("J2")), "R1=");
    for (std::int32_t i = 1; i <= 3; ++i)
      EXPECT_NEAR(pa::CDbl(cell("K" + std::to_string(i + 1))), pa::CDbl(call[4].Array().Get(i)), 1e-9) << i;
  }
  double h = -1e300, l = 1e300;
  for (std::int32_t i = 1; i <= 60; ++i) {
    h = std::max(h, pa::CDbl(high.Get(i)));
    l = std::min(l, pa::CDbl(low.Get(i)));
  }
  const double c = pa::CDbl(close.Get(60)), p = (h + l + c) / 3;
  const double floor[] = {h + 2 * (p - l), p + (h - l), 2 * p - l,      p,
                          2 * p - h,       p - (h - l), l - 2 * (h - p)};
  const char* labels[] = {"R3=", "R2=", "R1=", "P=", "S1=", "S2=", "S3="};
  EXPECT_EQ(pa::CStr(cell("M1")), "Pivot Points Floor");
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(pa::CStr(cell("L" + std::to_string(k + 2))), labels[k]);
    EXPECT_NEAR(pa::CDbl(cell("M" + std::to_string(k + 2))), floor[k], 1e-9) << labels[k];
  }
  EXPECT_TRUE(cell("M9").IsEmpty());
  pa::SafeArray support = pa::SafeArray::Vector(1, 60);
  for (std::int32_t i = 1; i <= 60; ++i) {
    const double hi = pa::CDbl(high.Get(i)), lo = pa::CDbl(low.Get(i)), cl = pa::CDbl(close.Get(i));
    support.Set(i, Variant(2 * (hi + lo + cl) / 3 - hi));
  }
  EXPECT_EQ(pa::CStr(cell("N1")), "Support (Level 1)");
  expect_series("N", support);
  // The first bar by hand: H 48.53, L 47.07, C 47.17, P 47.59, S1 = 2 x 47.59 - 48.53 = 46.65.
  EXPECT_NEAR(pa::CDbl(cell("N2")), 46.65, 1e-9);
}

TEST(Addins, MalformedTextLeavesNoAddinOpen) {
  const std::string path = ::testing::TempDir() + "/Broken.xla.txt";
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("[Parameters]\nthis is no cell\n", f);
    std::fclose(f);
  }
  auto app = ph::Application::Create();
  const addins::Addin* chartivo = addins::FindAddin("Chartivo.xla");
  EXPECT_THROW(addins::OpenAddinFromText(*app, *chartivo, path), pa::Error);
  EXPECT_FALSE(app->FindWorkbook("Chartivo.xla"));
  EXPECT_THROW(addins::OpenAddinFromText(*app, *chartivo, path + ".missing"), pa::Error);
  EXPECT_EQ(addins::FindAddin("Other.xla"), nullptr);
  app->Quit();
}

}  // namespace
