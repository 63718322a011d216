// The 77 indicator macros against a recording "Chartivo.xla": what each hands the add-in and
// where its output goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro_test_support.h"
#include "massivo/indicator_members.h"
#include "massivo/macro_table.h"
#include "platform/automation/dispatch.h"

namespace massivo::testing {
namespace {

// Columns of unequal length, so the output's length tells which series sized it: Open B2:B6,
// High C2:C7, Low D2:D6, Close E2:E5, Volume F2:F6.
class MembersTest : public MacroRunnerTest {
 protected:
  // The base fixture has to run first, because data_ is already used here; the two edits then make
  // the High and Close columns differ in length from the rest.
  void SetUp() override {
    MacroRunnerTest::SetUp();
    // High now runs one row past the other columns, so a block ending at row 7 can only have been
    // sized by C2:C7.
    data_->Range(Variant("C7"))->SetValue(Variant(99.0));
    // Close now ends one row early. A block that ends at row 5 was sized by Close, one that ends
    // at row 6 by Open, Low or Volume.
    data_->Range(Variant("E6"))->ClearContents();
  }
  // A call as "Function E 'text' 0 ...": ranges by their column, texts quoted, numbers bare.
  static std::string Compact(const RecordedCall& call) {
    // The recorded arguments come in as "Type:value" texts and are joined by blanks. For example
    // "String:CCISingle", "Range:$E$2:$E$5", "String:close", "Integer:0" become CCISingle E
    // 'close' 0. An argument of another type keeps its prefix, so an unexpected type shows up as a
    // mismatch.
    std::string text;
    for (const std::string& a : call.args) {
      // The blank goes in before the type is looked at, so text is empty only for the first
      // argument. That is how the function name stays bare while later strings are quoted, which
      // also makes an empty string visible as ''.
      if (!text.empty()) text += " ";
      // "Range:$" is seven characters long, so the character at index 7 is the column letter. Only
      // one letter is taken, which suffices for columns A to Z; the rows are dropped and are
      // checked through the output block instead.
      if (a.rfind("Range:$", 0) == 0)
        text += a.substr(7, 1);
      else if (a.rfind("String:", 0) == 0 && text.empty())
        text += a.substr(7);
      else if (a.rfind("String:", 0) == 0)
        text += "'" + a.substr(7) + "'";
      else if (a.rfind("Integer:", 0) == 0)
        text += a.substr(8);
      else
        text += a;
    }
    return text;
  }
  // The result is a reference into the table that IndicatorMembers() returns, not a copy, so a
  // test can compare its address with the pointer held by the dispatch entry. The name is compared
  // as written, so it has to be given in lower case like the table's.
  const IndicatorMember& Member(const std::string& macro) {
    for (const IndicatorMember& m : IndicatorMembers())
      if (m.macro == macro) return m;
    // ADD_FAILURE marks the test as failed but doesn't leave the function, so a reference must
    // still be returned. The first member serves for that, and the checks that follow then compare
    // against the wrong member and may fail too.
    ADD_FAILURE() << "no member " << macro;
    return IndicatorMembers().front();
  }
};

// One row gives what a member must produce from the same five slots. last_row is kept apart from
// args because the first range handed over does not settle the size: accumdist and cci both begin
// with Close, yet the first ends at row 5 with Close and the second at row 7 with High.
struct Expected {
  const char* macro;
  const char* title;
  const char* args;  // Arg1 onwards, the direction (0) last
  int last_row;      // of the value block below the title in H1; 0 for a labelled table
};

// Slots: a1 H1, a2 close, a3 open, a4 7, a5 9.
const Expected kMembers[] = {
    {"acceleration", "Acceleration(open)", "AccelerationSingle E 'open' '' 0 0 '' 0 0 0", 5},
    {"advancedeclineline", "AdvanceDeclineLine", "AdvanceDeclineLineSingle E 0 '' 0 0 '' 0 0 0", 5},
    {"aroondown", "AroonDown", "AroonDownSingle D 0 '' 0 0 '' 0 0 0", 6},
    {"aroonup", "AroonUp", "AroonUpSingle C 0 '' 0 0 '' 0 0 0", 7},
    {"averagechange", "AverageChange(open)", "AvgChangeSingle E 'open' '' 0 0 '' 0 0 0", 5},
    {"averagenegativechange", "AverageNegativeChange(open)", "AvgNegChangeSingle E 'open' '' 0 0 '' 0 0 0",
     5},
    {"averageofvolumeroc", "AverageOfVolumeROC", "AverageOfVolumeROCSingle F 0 '' 0 0 '' 0 0 0", 6},
    {"averagepositivechange", "AveragePositiveChange(open)", "AvgPosChangeSingle E 'open' '' 0 0 '' 0 0 0",
     5},
    {"bollingerbanddown", "BollingerBandDown(open,7)", "BollingerBandSingleDown E 'open' '' '7' 0 '' 0 0 0",
     5},
    {"bollingerbandpercent", "BollingerBandPercent(open,7)",
     "BollingerBandPercentSingle E 'open' '' '7' 0 '' 0 0 0", 5},
    {"bollingerbandup", "BollingerBandUp(open,7)", "BollingerBandSingleUp E 'open' '' '7' 0 '' 0 0 0", 5},
    {"bollingerbandwidth", "BollingerBandWidth(open,7)",
     "BollingerBandWidthSingle E 'open' '' '7' 0 '' 0 0 0", 5},
    {"chaikinvolatility", "ChaikinVolatility(close,open)",
     "VolatilityChaikinSingle C 'close' D 'open' 0 '' 0 0 0", 7},
    {"chandemomentumoscillator", "ChandeMomentumOscillator(close)",
     "ChandeMomentumOscillatorSingle E 'close' '' 0 0 '' 0 0 0", 5},
    {"change", "Change(open)", "ChangeSingle E 'open' '' 0 0 '' 0 0 0", 5},
    {"colesrallyday", "ColesRallyDay", "ColesRallyDaySingle C 0 D 0 0 '' 0 0 0", 7},
    {"colesreactionday", "ColesReactionDay", "ColesReactionDaySingle C 0 D 0 0 '' 0 0 0", 7},
    {"cross", "Cross", "CrossSingle E 0 B 0 0 '' 0 0 0", 5},
    {"cutlerrsi", "CutlerRSI(open)", "CutlerRSISingle E 'open' '' 0 0 '' 30 70 0", 5},
    {"dema26", "DEMA26", "Dema26 E 0 '' 0 0 '' 0 0 0", 5},
    {"dema26macd", "DEMA26-MACD", "Dema26_MACD E 0 '' 0 0 '' 0 0 0", 5},
    {"detrendedpriceoscillator", "DetrendedPriceOscillator(close)", "DPOSingle E 'close' '' 0 0 '' 0 0 0", 5},
    {"elderraybearpower", "ElderRayBearPower", "ElderRayBearPowerSingle D 0 E 0 0 'MvAvg' 0 0 0", 6},
    {"elderraybullpower", "ElderRayBullPower", "ElderRayBullPowerSingle C 0 E 0 0 'MvAvg' 0 0 0", 7},
    {"envelope", "Envelope(open,7,9)", "EnvelopeSingle E '7' '' '9' 0 'open' 0 0 0", 5},
    {"highestvalue", "HighestValue(open)", "HighValSingle E 'open' '' 0 0 'MvAvg' 0 0 0", 5},
    {"historicalvolatility10", "HistoricalVolatility(10)",
     "HistoricalVolatilitySingle10 E 0 '' 0 0 'MvAvg' 0 0 0", 5},
    {"historicalvolatility100", "HistoricalVolatility(100)",
     "HistoricalVolatilitySingle100 E 0 '' 0 0 'MvAvg' 0 0 0", 5},
    {"historicalvolatilityindicator", "HistoricalVolatilityIndicator",
     "HistoricalVolatilityIndicatorSingle E 0 '' 0 0 'MvAvg' 0 0 0", 5},
    {"laggedvalue", "LaggedValue(open)", "LagValueSingle E 'open' '' 0 0 '' 0 0 0", 5},
    {"lowestvalue", "LowestValue(open)", "LowValSingle E 'open' '' 0 0 'MvAvg' 0 0 0", 5},
    {"macd", "MACD", "MACDSingle E 0 '' 0 0 '' 0 0 0", 5},
    {"momentum", "Momentum(open)", "MomentumSingle E 'open' '' 0 0 'MvAvg' 0 0 0", 5},
    {"mvavgexponential", "ExponentialMovingAverage(open)", "ExpMvAvgSingle E 'open' '' 0 0 '' 0 0 0", 5},
    {"mvavgexponentialdiff", "ExponentialMovingAverageDifference(open,7)",
     "ExpMvAvgDiffSingle E 'open' '' '7' 0 'MvAvg' 0 0 0", 5},
    {"mvavgexponentiallagged", "LaggedExponentialMovingAverage(open,7)",
     "LagExpMvAvgSingle E 'open' '' '7' 0 '' 0 0 0", 5},
    {"mvavgexponentiallaggeddiff", "LaggedExponentialMovingAverageDifference(open,7)",
     "LagExpMvAvgDiffSingle E 'open' '' '7' 0 '' 0 0 0", 5},
    {"mvavglineweighted", "LineWeightedMovingAverage(open)", "LinWgtMvAvgSingle E 'open' '' 0 0 '' 0 0 0", 5},
    {"mvavglineweighteddiff", "LineWeightedMovingAverageDifference(open,7)",
     "LinWgtMvAvgDiffSingle E 'open' '' '7' 0 'MvAvg' 0 0 0", 5},
    {"mvavglineweightedlagged", "LaggedLineWeightedMovingAverage(open,7)",
     "LagLinWgtMvAvgSingle E 'open' '' '7' 0 '' 0 0 0", 5},
    {"mvavglineweightedlaggeddiff", "LaggedLineWeightedMovingAverageDifference(open,7)",
     "LagLinWgtMvAvgDiffSingle E 'open' '' '7' 0 '' 0 0 0", 5},
    {"mvavgsimple", "SimpleMovingAverage(open)", "MvAvgSingle E 'open' '' 0 0 '' 0 0 0", 5},
    {"mvavgsimplediff", "SimpleMovingAverageDifference(open,7)",
     "MvAvgDiffSingle E 'open' '' '7' 0 'MvAvg' 0 0 0", 5},
    {"mvavgsimplelagged", "LaggedSimpleMovingAverage(open,7)", "LagMvAvgSingle E 'open' '' '7' 0 '' 0 0 0",
     5},
    {"mvavgsimplelaggeddiff", "LaggedSimpleMovingAverageDifference(open,7)",
     "LagMvAvgDiffSingle E 'open' '' '7' 0 '' 0 0 0", 5},
    {"obvoscillator", "OBVOscillator", "OBVOscillatorSingle E 0 F 0 0 '' 0 0 0", 5},
    {"percentchange", "PercentChange(open)", "PercentChangeSingle E 'open' '' 0 0 '' 0 0 0", 5},
    {"wilderrsi", "WilderRSI(open)", "WilderRSISingle E 'open' '' 0 0 '' 30 70 0", 5},
    {"accumdist", "Accumulation/Distribution", "AccumDistSingle E F C D 0 0 '' 0", 5},
    {"aroonoscillator", "AroonOscillator", "AroonOscillatorSingle C D '' '' 0 0 '' 0", 7},
    {"averagetruerange", "AverageTrueRange(close)", "AverageTrueRangeSingle E C D '' 'close' 0 '' 0", 7},
    {"billwilliamsprofitunity", "BillWilliamsProfitunity", "BillWilliamsProfitunitySingle C D F '' 0 0 '' 0",
     7},
    {"billwilliamssquatbarvariables", "BillWilliamsSquatBarVariables",
     "SquatBarVariablesSingle F C D '' 0 0 '' 0", 7},
    {"breadthadvancedecline", "BreadthAdvanceDecline(close)",
     "BreadthAdvanceDeclineSingle B C '' '' 'close' 0 '' 0", 7},
    {"cci", "CCI(close)", "CCISingle E C D '' 'close' 0 '' 0", 7},
    {"chaikinadoscillator", "ChaikinADOscillator(close,open)",
     "ChaikinADOscillatorSingle E F C D 'close' 'open' '' 0", 7},
    {"chaikinmoneyflow", "ChaikinMoneyFlow(close)", "ChaikinMoneyFlowSingle E F C D 'close' 0 '' 0", 7},
    {"dailyvolumeindex", "DailyVolumeIndex", "DailyVolumeIndexSingle E C D F 0 0 '' 0", 7},
    {"dx", "DX(close)", "DXSingle E C D '' 'close' 0 '' 0", 7},
    {"easeofmovement", "EaseOfMovement(close,open)", "EaseOfMovementSingle C D F '' 'open' 0 'close' 0", 7},
    {"fosbacksunchangedissues", "Fosback'sUnchangedIssues",
     "FosbackUnchangedIssuesSingle B C D '' 0 0 'MvAvg' 0", 7},
    {"hughesbreadthindex", "HughesBreadthIndex", "HughesBreadthIndexSingle B C D '' 0 0 'MvAvg' 0", 7},
    {"mfi", "MFI", "MarketFacilitationIndexSingle C D F '' 0 0 '' 0", 7},
    {"moneyflowindex", "MoneyFlowIndex", "MoneyFlowIndexSingle E C D F 0 0 '' 0", 7},
    {"resistancelevel1", "Resistance (Level 1)", "ResistanceLevel1Single C D E '' 0 0 '' 0", 7},
    {"resistancelevel2", "Resistance (Level 2)", "ResistanceLevel2Single C D E '' 0 0 '' 0", 7},
    {"resistancelevel3", "Resistance (Level 3)", "ResistanceLevel3Single C D E '' 0 0 '' 0", 7},
    {"stochasticoscillator", "StochasticOscillator(close,open)",
     "StochasticOscillatorSingle C D E '' 'close' 'open' '' 0", 7},
    {"supportlevel1", "Support (Level 1)", "SupportLevel1Single C D E '' 0 0 '' 0", 7},
    {"supportlevel2", "Support (Level 2)", "SupportLevel2Single C D E '' 0 0 '' 0", 7},
    {"supportlevel3", "Support (Level 3)", "SupportLevel3Single C D E '' 0 0 '' 0", 7},
    {"williamsr", "Williams %R(close)", "WilliamsRSingle E C D '' 'close' 0 '' 0", 5},
    {"fibonacciretracement", "FibonacciRetracement", "FibonacciRetracementSingle C D E '' 0 0 '' 0", 0},
    {"pivotpointscamarillas", "Pivot Points Camarilla's", "CamarillasPivotPointsSingle C D E '' 0 0 '' 0", 0},
    {"pivotpointsdemarks", "Pivot Points DeMark's", "DeMarksPivotPointsSingle B C D E 0 0 '' 0", 0},
    {"pivotpointsfloor", "Pivot Points Floor", "FloorPivotPointsSingle C D E '' 0 0 '' 0", 0},
    {"pivotpointswoodies", "Pivot Points Woodie's", "WoodiesPivotPointsSingle C D E '' 0 0 '' 0", 0},
};

// Each member is run directly with filled slots, without a macro list, so this test covers the
// member's own data and RunIndicator but not the parsing. A labelled table and a plain value block
// leave different calls behind, hence the two branches at the end.
TEST_F(MembersTest, EveryMemberAsTranscribed) {
  // The counts must agree before the loop, since the loop only visits the rows above. A member
  // added to the table without a row here would otherwise go unnoticed.
  ASSERT_EQ(std::size(kMembers), IndicatorMembers().size());
  for (const Expected& e : kMembers) {
    SCOPED_TRACE(e.macro);
    const IndicatorMember& member = Member(e.macro);
    // This is an ASSERT because the next check dereferences the entry.
    ASSERT_NE(FindBuiltInMacro(e.macro), nullptr);
    // Addresses are compared, not contents: the dispatch entry must point at this very element of
    // the member table.
    EXPECT_EQ(FindBuiltInMacro(e.macro)->indicator, &member);
    data_->Range(Variant("H1:I20"))->Clear();
    // The checks below expect exact numbers of calls, so the record must hold this member's calls
    // alone.
    calls_.clear();
    // The slots are built anew for each member because the run writes into them: a slot that named
    // a series comes back holding its address, and the next member would then start from the
    // address.
    MacroSlots slots;
    slots[1] = "H1";
    slots[2] = "close";
    slots[3] = "open";
    slots[4] = "7";
    slots[5] = "9";
    // The slots are passed as a variable since the changes made to them are checked afterwards.
    RunIndicator(*Runner(), slots, member);
    // The first 13 characters are "Chartivo.xla!", eight for the name, four for the extension and
    // one for the exclamation mark. What remains, such as MyFormula, is the name under which the
    // recording add-in lists its calls.
    const auto formulas = CallsOf(std::string(member.formula).substr(13));
    ASSERT_EQ(formulas.size(), 1u);
    EXPECT_EQ(Compact(formulas[0]), e.args);
    // A series argument holds its address afterwards.
    const bool series_a2 = member.args[1].kind == FormulaArg::Kind::SlotRange;
    // When the member takes its series from slot 2, "close" has been replaced by the column's
    // filled cells, rows 2 to 5 because E6 was cleared. A member with fixed columns leaves the
    // slot as it was given.
    EXPECT_EQ(slots[2], series_a2 ? "$E$2:$E$5" : "close");
    // cross is the one row here that reads a second series from slot 3, so "open" becomes B2 to B6
    // there. For the others slot 3 is a plain parameter and must keep its text.
    EXPECT_EQ(slots[3], std::string(e.macro) == "cross" ? "$B$2:$B$6" : "open");
    if (e.last_row) {
      EXPECT_EQ(Cell("H1"), e.title);
      // The block starts in row 2, under the title, and is expected with absolute addresses. For
      // aroondown, with last_row 6, the text is "String:$H$2:$H$6".
      const std::string block = "String:$H$2:$H$" + std::to_string(e.last_row);
      ASSERT_EQ(CallsOf("UslFormat").size(), 1u);
      // UslFormat gets the block as its first argument and MyOutPut as its second. Both must name
      // the same cells, otherwise the number format and the values would cover different rows.
      EXPECT_EQ(CallsOf("UslFormat")[0].args[0], block);
      ASSERT_EQ(CallsOf("MyOutPut").size(), 1u);
      EXPECT_EQ(CallsOf("MyOutPut")[0].args[1], block);
    } else {
      // A labelled table takes two columns: the labels' header stands in the output cell itself
      // and the title moves one column to the right.
      EXPECT_EQ(Cell("H1"), member.labelsHeader);
      EXPECT_EQ(Cell("I1"), e.title);
      const auto outputs = CallsOf("MyOutPut");
      // The labels are written first and the values second; the indexes used below depend on that
      // order.
      ASSERT_EQ(outputs.size(), 2u);
      // The labels begin in row 2, so the last row is one more than their number: six labels end
      // at H7. These addresses are relative, unlike those of the value blocks above.
      EXPECT_EQ(outputs[0].args[1], "String:H2:H" + std::to_string(1 + member.labels.size()));
      // Both lists are joined with blanks and compared as one text, which checks the order of the
      // labels as well as their wording.
      std::string labels;
      for (const char* label : member.labels) labels += std::string(labels.empty() ? "" : " ") + label;
      std::string given;
      // The raw value is needed here, because the labels are handed over as one array in the first
      // argument.
      for (const Variant& v : outputs[0].values[0].Array().Elements())
        given += (given.empty() ? "" : " ") + pa::CStr(v);
      EXPECT_EQ(given, labels);
      EXPECT_EQ(outputs[1].args[1], "String:I2:I3");  // the two values returned
    }
    EXPECT_EQ(State().StatusMessage, "");
  }
}

// These cases go through RunMyMacro, so they also check how the parameters of a list reach the
// slots. The title keeps the order in which the user typed them, while the add-in can receive them
// in another order and at scattered positions.
TEST_F(MembersTest, ParametersInListOrder) {
  struct Case {
    const char* list;
    const char* formula;
    const char* cell;
    const char* title;
  };
  // envelope(H1,close,M,20,5) is titled Envelope(M,20,5), yet 20 arrives as Arg2, 5 as Arg4 and M
  // only as Arg6. The last two cases show that a parameter left out and one left blank both arrive
  // as an empty string and leave the parentheses of the title empty.
  const Case cases[] = {
      {"envelope(H1,close,M,20,5)", "EnvelopeSingle E '20' '' '5' 0 'M' 0 0 0", "H1", "Envelope(M,20,5)"},
      {"EaseOfMovement(J1,M,14)", "EaseOfMovementSingle C D F '' '14' 0 'M' 0", "J1", "EaseOfMovement(M,14)"},
      {"cci(K1)", "CCISingle E C D '' '' 0 '' 0", "K1", "CCI()"},
      {"WilderRSI(L1,close,)", "WilderRSISingle E '' '' 0 0 '' 30 70 0", "L1", "WilderRSI()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    calls_.clear();
    // RunMyMacro takes the list by reference and can change it, so a copy in a variable is passed.
    std::string list = c.list;
    EXPECT_EQ(Runner()->RunMyMacro(list), "Ok");
    // The next check reads the first recorded call, so an empty record has to stop the test here.
    ASSERT_FALSE(calls_.empty());
    // The formula call is the first that reaches the add-in; formatting and output come after it.
    EXPECT_EQ(Compact(calls_[0]), c.formula);
    EXPECT_EQ(Cell(c.cell), c.title);
  }
}

TEST_F(MembersTest, AMissingSeriesEndsQuietly) {
  // No Volume column: the volume members write nothing and say nothing; the others work.
  settings_->Range(Variant("I3"))->SetValue(Variant("d;o;h;l;c"));
  // The first three members need Volume, the last one only High, Low and Close. It stands at the
  // end to show that a member which stops early does not stop the list.
  std::string list = "chaikinmoneyflow(H1,21);mfi(J1);obvoscillator(K1);stochasticoscillator(L1,14,3)";
  EXPECT_EQ(Runner()->RunMyMacro(list), "Ok");
  EXPECT_EQ(Cell("H1"), "");
  EXPECT_EQ(Cell("J1"), "");
  EXPECT_EQ(Cell("K1"), "");
  EXPECT_EQ(Cell("L1"), "StochasticOscillator(14,3)");
  // The one recorded call belongs to stochasticoscillator. The others stopped at the missing
  // column before anything was handed to the add-in.
  ASSERT_EQ(CallsOf("MyFormula4").size(), 1u);
  EXPECT_EQ(State().StatusMessage, "");
  // DeMark's levels need the Open column.
  data_->Range(Variant("B1"))->SetValue(Variant("Opening"));
  // The call of the first list has to go, because the count of MyFormula4 calls is checked again
  // further down.
  calls_.clear();
  // With the Open header renamed, pivotpointsdemarks finds no Open column, whereas
  // pivotpointsfloor takes only High, Low and Close and still writes its table.
  list = "pivotpointsdemarks(N1);pivotpointsfloor(P1)";
  EXPECT_EQ(Runner()->RunMyMacro(list), "Ok");
  EXPECT_EQ(Cell("N1"), "");
  EXPECT_EQ(Cell("P1"), "Resistance/Support");
  EXPECT_EQ(Cell("Q1"), "Pivot Points Floor");
  EXPECT_EQ(State().StatusMessage, "");
  // Without an output address the levels are still computed, then nothing is written.
  calls_.clear();
  list = "pivotpointsfloor";
  EXPECT_EQ(Runner()->RunMyMacro(list), "Ok");
  EXPECT_EQ(CallsOf("MyFormula4").size(), 1u);
  EXPECT_TRUE(CallsOf("MyOutPut").empty());
  EXPECT_EQ(State().StatusMessage, "");
}

// A failing indicator is treated differently from a failing host macro: no box appears, the list
// goes on to the next entry and the verdict is still "Ok". The failure is told only through the
// pending status and its error flag, and the output cells end up empty.
TEST_F(MembersTest, AFailureAfterTheTitleIsNamedInTheStatus) {
  chartivo_->Close(Variant(false));  // its macros go with it
  // The blank before the semicolon is deliberate in the expectation below: the entry is named in
  // the status without it.
  std::string list = "wilderrsi(H1,close,14) ;mvavgsimple(J1,close,3)";
  EXPECT_EQ(Runner()->RunMyMacro(list), "Ok");
  EXPECT_EQ(Cell("H1"), "");
  EXPECT_EQ(Cell("J1"), "");
  EXPECT_TRUE(Boxes().empty());
  const std::string cannot =
      ": Cannot run the macro 'Chartivo.xla!MyFormula'. The macro may not be available in this workbook.";
  // Each failure adds a blank, the entry as typed, a colon, the error text and a full stop. The
  // error text ends in a full stop of its own, so two stand together between the entries: "...in
  // this workbook.. mvavgsimple(J1,close,3): ...".
  EXPECT_EQ(State().StatusMessage,
            " wilderrsi(H1,close,14)" + cannot + ". mvavgsimple(J1,close,3)" + cannot + ".");
  EXPECT_TRUE(State().StatusIsError);
}

// The two columns are sized independently. The six labels always fill H2:H7, while the values take
// as many rows as the add-in returned: three values end at I4 and eight at I9. Neither list is cut
// or padded to match the other.
TEST_F(MembersTest, LevelArraysShorterAndLongerThanTheLabels) {
  for (int n : {3, 8}) {
    SCOPED_TRACE(n);
    // The bounds are 1 to n, so the number of elements equals n. Their contents do not matter,
    // since only the addresses are checked.
    pa::SafeArray values = pa::SafeArray::Vector(1, n);
    // This is what the recording add-in returns from the formula call, so it must be set before
    // the list runs.
    formula_result_ = Variant(std::move(values));
    calls_.clear();
    std::string list = "FibonacciRetracement(H1)";
    EXPECT_EQ(Runner()->RunMyMacro(list), "Ok");
    const auto outputs = CallsOf("MyOutPut");
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].args[1], "String:H2:H7");
    EXPECT_EQ(outputs[1].args[1], "String:I2:I" + std::to_string(1 + n));
  }
}

// The same figures are computed twice, once by the macro through the add-in and once by calling
// the library directly, and then compared cell by cell. That leaves no expected numbers to keep in
// the test.
TEST_F(MembersTest, TheComputingStandInWritesWhatTheLibraryGives) {
  // The shipped Chartivo.xla in place of the recording one.
  chartivo_->Close(Variant(false));
  // The library's server is registered before the add-in is opened and before CreateObject asks
  // for its class below.
  platform::system::RegisterServer(marketbook::BuiltServer("Tavex7"));
  const addins::Addin* chartivo = addins::FindAddin("Chartivo.xla");
  ASSERT_NE(chartivo, nullptr);
  addins::OpenAddinFromText(*app_, *chartivo,
                            std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + chartivo->textFile);
  // The uneven columns of the fixture are wiped before the 30 rows are filled in, so that every
  // series covers rows 2 to 31.
  data_->Range(Variant("A2:F7"))->ClearContents();
  FillData(*data_, 30);
  EnterRow(3, "IBM");
  std::string list = "wilderrsi(H1,close,14)";
  EXPECT_EQ(Runner()->RunMyMacro(list), "Ok");
  EXPECT_EQ(State().StatusMessage, "");
  EXPECT_EQ(Cell("H1"), "WilderRSI(14)");

  Ref<pa::Object> library = pa::CreateObject("Tavex6.Class1");
  // The closes are copied into an array from 1 to 30. Element r comes from sheet row r + 1,
  // because row 1 holds the headers, and column 5 is E.
  pa::SafeArray closes = pa::SafeArray::Vector(1, 30);
  for (int r = 1; r <= 30; ++r) closes.Set(r, data_->Cells(r + 1, 5)->Value());
  // The second argument is an array of the same length for the library to fill. The results are
  // read back from call[1], so the vector must stay alive and unmoved after the call.
  std::vector<Variant> call{Variant(std::move(closes)), Variant(pa::SafeArray::Vector(1, 30)), Variant(14)};
  // The function's own return value is only a code, 0 here; the computed series does not come back
  // through it.
  EXPECT_EQ(pa::CDbl(pa::Invoke(*library, "WilderRSISingle_", pa::MemberKind::Method, call)), 0.0);
  // Counts the rows with a real number, so that the comparison cannot pass merely because
  // everything is blank on both sides.
  int values = 0;
  for (int r = 1; r <= 30; ++r) {
    // An element that the library left empty or null must be a blank cell, not a zero. For the
    // others the cell in column 8, which is H, must hold the same number.
    const Variant expected = call[1].Array().Get(r);
    const Variant written = data_->Cells(r + 1, 8)->Value();
    if (expected.IsEmpty() || expected.IsNull()) {
      EXPECT_TRUE(written.IsEmpty()) << "row " << r + 1;
    } else {
      ++values;
      EXPECT_DOUBLE_EQ(pa::CDbl(written), pa::CDbl(expected)) << "row " << r + 1;
    }
  }
  // With 30 closes and a length of 14 the first rows have no value yet, but more than ten must
  // have one.
  EXPECT_GT(values, 10);
  // The format is checked on all 30 rows, including those whose cells stayed blank.
  EXPECT_EQ(pa::CStr(data_->Range(Variant("H2:H31"))->NumberFormat()), "0.00");
}

}  // namespace
}  // namespace massivo::testing
