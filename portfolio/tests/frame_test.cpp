// The class frame: colours from the registry, the properties, the error trap and the handler
// held while any portfolio object lives.
#include <gtest/gtest.h>

#include "platform/system/settings.h"
#include "portfolio_test_support.h"

namespace hdvo::testing {
namespace {

class FrameTest : public PortfolioTest {};

TEST_F(FrameTest, ColoursFromTheRegistry) {
  struct Case {
    const char* stored;  // TotalForeColor's stored text; nullptr: no key
    std::int32_t expected;
  };
  for (const Case& c : {Case{nullptr, 255}, Case{"65280", 65280}, Case{"abc", 255}, Case{"0", 0},
                        Case{"", 255}, Case{"99999999999", 255}}) {
    if (c.stored)
      platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "TotalForeColor", c.stored);
    Ref<CPortfolio> pf = NewPortfolio();
    EXPECT_EQ(pf->TotalForeColor(), c.expected) << (c.stored ? c.stored : "none");
    // The other eight keep their built-in values.
    for (std::size_t i = 0; i + 1 < std::size(kColourKeys); ++i)
      EXPECT_EQ(pf->Colour(i), kColourKeys[i].builtin) << kColourKeys[i].key;
  }
}

TEST_F(FrameTest, PropertiesAndTheAddinPrefix) {
  pf_->PrimaryPut(4);
  pf_->Operation_LongShort("Buy");
  pf_->ActiveNameSheet("P1");
  pf_->ActiveNameWoorkbook("Book1");
  pf_->FirstPortfolio("2");
  EXPECT_EQ(pf_->PrimaryPut(), 4);
  EXPECT_EQ(pf_->Operation_LongShort(), "Buy");
  EXPECT_EQ(pf_->ActiveNameSheet(), "P1");
  EXPECT_EQ(pf_->ActiveNameWoorkbook(), "Book1");
  EXPECT_EQ(pf_->FirstPortfolio(), "2");
  EXPECT_EQ(pf_->XLA_XLS(), "Holdivo.xla!");
  // Path is the library's: another object sees it.
  pf_->Path("C:\\Help");
  EXPECT_EQ(NewPortfolio()->Path(), "C:\\Help");
  EXPECT_EQ(State().DecimalSeparator, ".");
  EXPECT_EQ(State().PortfolioNumberFormat, "0.00");
}

TEST_F(FrameTest, AWorkbookPropertyRefusesARangeAndKeepsTheWorkbook) {
  script_.Answer(pu::vbAbort);
  pf_->ThisWorkbookApplication(Variant(book_->Worksheets()->Item(Variant(1))->Range(Variant("A1"))));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].prompt.find("13"), std::string::npos) << Boxes()[0].prompt;
  EXPECT_EQ(pf_->XLA_XLS(), "Holdivo.xla!");
}

TEST_F(FrameTest, TheTrapAbortsRetriesOrIgnores) {
  // No add-in workbook: TWP fails with 91 each time.
  Ref<CPortfolio> bare = pa::MakeRef<CPortfolio>();
  ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
  script_.Answer(pu::vbAbort);
  EXPECT_EQ(bare->TWP("A1"), "");
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(ErrHandler().CallStackText(0, false), "");  // abort clears the stack
  // Retry runs the failing statement again, which fails again; then abort.
  script_.Answer(pu::vbRetry).Answer(pu::vbAbort);
  EXPECT_EQ(bare->TWP("A1"), "");
  EXPECT_EQ(Boxes().size(), 3u);
  // Ignore goes on to the end, which pops the trace name.
  ErrHandler().CallStackPush("Caller", "");
  script_.Answer(pu::vbIgnore);
  EXPECT_EQ(bare->XLA_XLS(), "");
  EXPECT_EQ(Boxes().size(), 4u);
  EXPECT_NE(Boxes().back().prompt.find("Hdvo4.CPortfolio.XLA_XLS"), std::string::npos)
      << Boxes().back().prompt;
  EXPECT_EQ(ErrHandler().CallStackText(0, false).find("XLA_XLS"), std::string::npos);
}

TEST_F(FrameTest, TheHandlerStaysWhileAnotherObjectLives) {
  Ref<CPortfolio> second = NewPortfolio();
  EXPECT_EQ(LivePortfolios(), 2);
  pf_ = nullptr;
  EXPECT_EQ(LivePortfolios(), 1);
  Ref<CPortfolio> bare = pa::MakeRef<CPortfolio>();
  ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
  bare = nullptr;
  script_.Answer(pu::vbAbort);
  second->ThisWorkbookApplication(Variant(Variant::ErrorValue(2042)));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].buttons, pu::vbAbortRetryIgnore);
  second = nullptr;
  EXPECT_EQ(LivePortfolios(), 0);
}

}  // namespace
}  // namespace hdvo::testing
