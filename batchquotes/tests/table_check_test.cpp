// The table check every run begins with: one message for the first fault of the upper bad row,
// with its additional texts; and the effective value and value lists it reads.
#include <gtest/gtest.h>

#include "massivo_test_support.h"

namespace massivo::testing {
namespace {

// Spoils a sound settings table in various ways and checks which message box FetchivoSettingsAreOk
// shows for the fault. Table builds a fresh project workbook, keeps it in book_ and writes the
// changed cells; a test then queues the box's answer in script_, runs the check and reads the
// recorded boxes. The answer must be queued first, because the box appears during the check
// itself. The last two tests call SettingsValue and ConsistFrom directly, without running the
// whole check.
class TableCheckTest : public MassivoTest {
 protected:
  void SetUp() override {
    UseServers();
    MassivoTest::SetUp();
  }
  // A new workbook made a project with the sound table, then `change` applied to its sheet.
  Ref<ph::Worksheet> Table(const std::string& change) {
    // A new workbook per call keeps the fault of one case from leaking into the next.
    book_ = app_->Workbooks()->Add();
    Ref<ph::Worksheet> settings = MakeProject(ReadText(Fixture("good_table.txt")));
    ph::FillSheet(*settings, change);
    return settings;
  }
};

TEST_F(TableCheckTest, OneFaultOneMessage) {
  struct Case {
    const char* what;
    const char* change;  // cells of the settings sheet; "CLEAR:" a range to empty first
    int message;
    std::vector<std::string> texts;
  };
  // Message 8 serves both date columns and names the one at fault by its first text: E19 for the
  // start date in column B, E20 for the end date in column C.
  const std::string e19 = Param("E19");
  const std::string e20 = Param("E20");
  // Row 2 holds the defaults, row 3 is IBM, row 4 MSFT and row 6 INTC. Clearing a default such as
  // B2 or G2 is therefore reported for IBM, the first row that relied on it. In the last case row
  // 3 gives message 10 and the bad source in row 4 goes unmentioned.
  const Case cases[] = {
      {"nothing below the header", "CLEAR:A2:A6", 3, {}},
      {"header and defaults only", "CLEAR:A3:A6", 4, {}},
      {"no destination sheet", "CLEAR:F4", 6, {"MSFT"}},
      {"a date serial without a date format", "B4 = 36526", 8, {e19, "36526", "MSFT"}},
      {"no start date in the row nor the defaults", "CLEAR:B2", 8, {e19, "", "IBM"}},
      {"an end date that is no date", "C4 = soon", 8, {e20, "soon", "MSFT"}},
      {"a direction not in the list", "E4 = UP", 10, {"UP", "MSFT"}},
      {"a source with a trailing blank", "H4 = \"YAHOOHIST \"", 11, {"YAHOOHIST ", "MSFT"}},
      {"an unknown source", "H6 = NOSUCH", 11, {"NOSUCH", "INTC"}},
      {"a start cell that is no address", "G4 = junk", 13, {"junk", "MSFT"}},
      {"no start cell at all", "CLEAR:G2", 13, {"", "IBM"}},
      {"two bad rows", "E3 = UP\nH4 = NOSUCH", 10, {"UP", "IBM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string change = c.change;
    std::string clear;
    // FillSheet gets an empty change for these cases and the range is emptied afterwards:
    // "CLEAR:A2:A6" loses its six leading characters and leaves "A2:A6".
    if (change.starts_with("CLEAR:")) {
      clear = change.substr(6);
      change.clear();
    }
    Ref<ph::Worksheet> settings = Table(change);
    if (!clear.empty()) settings->Range(Variant(clear))->ClearContents();
    // Boxes pile up over the loop, so a case is judged by the growth of the list and by its last
    // entry.
    const std::size_t before = Boxes().size();
    script_.Answer(pu::vbOK);
    EXPECT_FALSE(controller_->FetchivoSettingsAreOk());
    ASSERT_EQ(Boxes().size(), before + 1);
    const std::vector<std::string>& t = c.texts;
    EXPECT_EQ(Boxes().back().prompt,
              Message(c.message, !t.empty() ? t[0] : "", t.size() > 1 ? t[1] : "", t.size() > 2 ? t[2] : ""));
  }
}

TEST_F(TableCheckTest, ASoundTablePasses) {
  Table("");
  EXPECT_TRUE(controller_->FetchivoSettingsAreOk());
  EXPECT_TRUE(script_.History().empty());
  EXPECT_EQ(app_->ActiveSheet()->Name(), kSettingsSheet);
}

// Table is not called here, so the workbook has no settings sheet; message 2 takes no additional
// texts.
TEST_F(TableCheckTest, NoSettingsSheet) {
  script_.Answer(pu::vbOK);
  EXPECT_FALSE(controller_->FetchivoSettingsAreOk());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(2));
}

// After the insert the symbol MSFT stands in B4 and its destination in G4, yet the message quotes
// A4.
TEST_F(TableCheckTest, MessageSixQuotesColumnAEvenWhenTheTableStartsElsewhere) {
  Ref<ph::Worksheet> settings = Table("");
  settings->Range(Variant("A1"))->EntireColumn()->Insert();  // the table moves to B:L
  settings->Range(Variant("A4"))->SetValue(Variant("left of the table"));
  settings->Range(Variant("G4"))->ClearContents();  // MSFT's DataLocation
  script_.Answer(pu::vbOK);
  EXPECT_FALSE(controller_->FetchivoSettingsAreOk());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(6, "left of the table"));
}

// Row 3 has its own date in B3, which wins; row 4 has none, so the value comes from B2 in the
// defaults row, still typed as a date.
TEST_F(TableCheckTest, SettingsValueFallsBackToTheDefaultsRow) {
  Ref<ph::Worksheet> settings = Table("B3 {dd.mm.yyyy} = 2/3/2001\nD2 = \nL3 = right of the table\n");
  const Variant own = controller_->SettingsValue(*settings, 3, 2);
  EXPECT_EQ(own.Type(), pa::VarType::Date);
  EXPECT_EQ(pa::CStr(own), "2/3/2001");
  const Variant fallback = controller_->SettingsValue(*settings, 4, 2);
  EXPECT_EQ(fallback.Type(), pa::VarType::Date);
  EXPECT_EQ(pa::CStr(fallback), pa::CStr(settings->Range(Variant("B2"))->Value()));
  EXPECT_EQ(pa::CStr(controller_->SettingsValue(*settings, 4, 8)), "yahoohist(adjust values)");
  // Column 13 is M, one to the right of the text in L3, so neither the row nor the defaults row
  // has a value and the result is Empty.
  EXPECT_TRUE(controller_->SettingsValue(*settings, 3, 6 + 7).IsEmpty());  // nothing there or above
}

TEST_F(TableCheckTest, ConsistFromLooksInTheNamedList) {
  struct Case {
    const char* list;
    const char* value;
    bool allowed;
  };
  // Letter case is ignored but blanks count, so "FTB " fails. "DDE(" is accepted with anything or
  // nothing after it, while "YAHOOHIST(" needs a complete entry. An unknown list name allows
  // nothing.
  const Case cases[] = {
      {"Direction of Data", "ftb", true},
      {"Direction of Data", "FBT", true},
      {"Direction of Data", "", false},
      {"Direction of Data", "FTB ", false},
      {"Data to Download", "OI", true},
      {"Data to Download", "x", false},
      {"Source of Data", "DDE(anything", true},
      {"Source of Data", "dDe(", true},
      {"Source of Data", "YAHOOHIST", true},
      {"Source of Data", "Yahoohist(No Adjust Values)", true},
      {"Source of Data", "YAHOOHIST(DAILY)", true},
      {"Source of Data", "YAHOOHIST(", false},
      {"Source of Data", "", false},
      {"Other list", "FTB", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(controller_->ConsistFrom(c.list, c.value), c.allowed) << c.list << " / " << c.value;
  // An empty entry (a trailing "|") lets an empty value pass.
  Parameters().Range(Variant("D3"))->SetValue(Variant("FTB|FBT|"));
  EXPECT_TRUE(controller_->ConsistFrom("Direction of Data", ""));
  // A refused value is only answered with False; showing a message is left to the caller.
  EXPECT_TRUE(script_.History().empty());
}

}  // namespace
}  // namespace massivo::testing
