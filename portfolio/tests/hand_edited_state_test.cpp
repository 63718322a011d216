// Portfolio state a user or another program edited by hand: the document properties that list
// the portfolios and the defined names on their sheets. Each shape runs through the commands a
// user runs; none may end in an error report (the handler's Abort/Retry/Ignore box).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/testing/fake_download.h"
#include "portfolio_test_support.h"

namespace hdvo::testing {
namespace {

// Forms answered by a script of their own, message boxes answered as they come: OK, Yes, or
// Ignore for an error report, each recorded.
struct Answering : pu::ModalDriver {
  pu::ScriptedDriver forms;
  std::vector<std::string> boxes, reports;
  void RunModal(pu::Form& form) override { forms.RunModal(form); }
  int MessageBox(const pu::MessageBoxRequest& box) override {
    boxes.push_back(box.prompt);
    if (box.Style() == pu::vbAbortRetryIgnore) {
      if (box.prompt.find("Zoom") == std::string::npos) reports.push_back(box.prompt);
      return pu::vbIgnore;
    }
    for (int answer : {pu::vbOK, pu::vbYes, pu::vbCancel})
      if (box.Offers(answer)) return answer;
    return pu::vbOK;
  }
};

struct Shape {
  std::string what;  // the entry message 113 names; empty: none is told
  std::function<void(ph::Workbook&)> edit;
};

class HandEditedStateTest : public PortfolioTest {
 protected:
  std::vector<std::string> Reports(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < script_.History().size(); ++i) {
      const pu::Shown& shown = script_.History()[i];
      if (shown.kind == pu::Shown::Kind::MessageBox && shown.buttons == pu::vbAbortRetryIgnore)
        out.push_back(shown.prompt);
    }
    return out;
  }
  std::vector<std::string> Prompts(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < script_.History().size(); ++i)
      if (script_.History()[i].kind == pu::Shown::Kind::MessageBox)
        out.push_back(script_.History()[i].prompt);
    return out;
  }
  void AddProperty(ph::Workbook& book, const std::string& name, int type, const Variant& value) {
    book.CustomDocumentProperties()->Add(Variant(name), Variant(false), Variant(type), value);
  }
  pu::ScriptedDriver* driver_ = nullptr;
};

TEST_F(HandEditedStateTest, ARegistryEntryWithoutItsSheetIsToldOnceAndPassedOver) {
  auto entry = [this](const std::string& name, int type, const Variant& value) {
    return [this, name, type, value](ph::Workbook& book) { AddProperty(book, name, type, value); };
  };
  const std::string letters(32000, 'L');
  const std::vector<Shape> shapes = {
      {"", [](ph::Workbook&) {}},
      {"Gone", entry("NamePortfolio_Gone", 4, Variant("Gone"))},
      {"Total", entry("NamePortfolio_Total", 4, Variant("Total"))},
      {"ZZ", entry("NamePortfolio_ZZ", 4, Variant("ZZ"))},
      {letters.substr(0, 64) + "...", entry("NamePortfolio_Long", 4, Variant(letters))},
      {"", entry("NamePortfolio_Empty", 4, Variant(""))},
      {"42", entry("NamePortfolio_N", 1, Variant(42))},
      {"P1_Transactions", entry("NamePortfolio_J", 4, Variant("P1_Transactions"))},
      // A portfolio count past 32 bits: the walk is by the entries, the count only scales progress.
      {"",
       [](ph::Workbook& b) {
         b.CustomDocumentProperties()->Item(Variant("kolPortfolio"))->SetValue(Variant("99999999999"));
       }},
      {"P1",
       [](ph::Workbook& b) {
         b.Application()->DisplayAlerts = false;
         b.Worksheets()->Item(Variant("P1_Transactions"))->Delete();
       }},
  };
  // The commands a user runs on the workbook; each shows its own closing message (or none).
  const std::vector<std::pair<const char*, std::function<void()>>> commands = {
      {"create",
       [this] {
         driver_->SetText("txtPortfolioName", "P2")
             .SetText("txtOpenBalance", "100")
             .SetText("txtCurrency", "$")
             .SetText("txtCurrency1", "1")
             .SetText("txtCurrency2", "1")
             .Press("cmdCreate");
         pf_->ShowCreatePortfolio();
       }},
      {"settings",
       [this] {
         driver_->Press("cmdSave");
         pf_->SettingsHoldivo();
       }},
      {"update", [this] { pf_->UpdateAllPortfolio(); }},
  };
  for (const Shape& shape : shapes)
    for (const auto& [command, run] : commands) {
      SCOPED_TRACE(std::string(shape.what.substr(0, 20)) + " / " + command);
      TearDown();
      SetUp();
      Create("P1");
      shape.edit(*book_);
      common::testing::FakeManagerRegistration manager({});
      Answering answering;
      driver_ = &answering.forms;
      pu::ScopedModalDriver use(answering);
      run();
      EXPECT_EQ(answering.reports, std::vector<std::string>{});
      // Message 113 once, naming the entry (its start only, for a name of thousands of letters),
      // however many walks of the command meet it; none for the sound workbook.
      const std::string told = Message(113, shape.what);
      const auto times = std::count(answering.boxes.begin(), answering.boxes.end(), told);
      EXPECT_EQ(times, shape.what.empty() ? 0 : 1);
    }
}

}  // namespace
}  // namespace hdvo::testing
