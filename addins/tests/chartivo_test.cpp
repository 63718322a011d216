// Chartivo.xla: its workbook from the shipped text, and its moving-average worksheet functions
// computed through Tavex6.Class1, created by ProgID from the registered server.
#include <gtest/gtest.h>

#include <string>

#include "addins/addins.h"
#include "marketbook/built_servers.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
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
  // Any other function: empty values, one per price; a price level one per level.
  const Variant other = run("MyFormula", {Variant("MACDSingle"), prices});
  ASSERT_TRUE(other.IsArray());
  EXPECT_EQ(other.Array().Count(), 5u);
  EXPECT_EQ(run("MyFormula4", {Variant("FloorPivotPointsSingle"), prices}).Array().Count(), 7u);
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
