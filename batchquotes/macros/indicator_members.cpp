// The indicator macros' constants: title, the add-in's function name and where each series and
// list argument goes in the add-in's formula macro.
#include "massivo/indicator_members.h"

#include <vector>

namespace massivo {

namespace {

using K = FormulaArg::Kind;

// Stores the pointer and not a copy of the text, so the argument must outlive the table; the
// string literals in the rows do. The builders place the result as Arg1.
FormulaArg Fn(const char* name) { return {K::Text, 0, name}; }
// Holds its text just as Fn does; only the kind tells a column name from a literal. Using Fn where
// F is meant would pass the word "CLOSE" instead of the cells of that column.
FormulaArg F(const char* field) { return {K::FieldRange, 0, field}; }
// The number is an index into MacroSlots, which counts from 1. Slot 1 is the output address, so
// the series named by the user start at slot 2.
FormulaArg S(std::int16_t slot) { return {K::SlotRange, slot, ""}; }
// Reads the same slots as S but passes the text itself, which suits parameters. For an item
// change(H1,close,10), S(2) stands for the range of the series "close" and T(3) for the text "10".
FormulaArg T(std::int16_t slot) { return {K::SlotText, slot, ""}; }
// A number fixed by the row, which the user's list cannot change. The rows use it for the 30 and
// 70 of the two RSI macros; other parameters come from slots through T.
FormulaArg I(std::int16_t n) { return {K::Integer, n, ""}; }
// Fills the numeric places a row does not use. It has to be defined ahead of One, whose last two
// parameters default to it.
const FormulaArg Z{K::Integer, 0, ""};
// Fills an unused series or text place. It is a text while Z is a whole number, so the two are not
// interchangeable in a row even though both mean that nothing is given.
const FormulaArg E{K::Text, 0, ""};
// A literal word for the add-in, not a series or a slot. Rows pass it as the a7 of One or the a8
// of Multi, where other rows have E or a slot's text, so check which of them a row uses before
// copying it.
const FormulaArg MvAvg{K::Text, 0, "MvAvg"};
// Needs neither number nor text, since the direction is found when the macro runs. The builders
// append it themselves as the last argument, Arg10 for MyFormula and Arg9 for MyFormula4, so no
// row lists it.
const FormulaArg D{K::Direction, 0, ""};

// The two formula macros take their arguments in different layouts, so each name belongs to its
// builders: this one to One, the other to Multi and Levels. Changing the name in a builder without
// its argument list would shift the parameters.
constexpr const char* kMyFormula = "Chartivo.xla!MyFormula";
constexpr const char* kMyFormula4 = "Chartivo.xla!MyFormula4";

// "Chartivo.xla!MyFormula": Arg1 the function, Arg2 the first series, Arg3 a parameter or 0,
// Arg4 the second series or "", Arg5 a parameter or 0, Arg6 0, Arg7, Arg8, Arg9, Arg10 the
// direction. The output column is as long as the first series.
IndicatorMember One(const char* macro, const char* procedure, int slots, const char* title,
                    const char* function, FormulaArg a2, FormulaArg a3, FormulaArg a4, FormulaArg a5,
                    FormulaArg a7, FormulaArg a8 = Z, FormulaArg a9 = Z) {
  // The values fill IndicatorMember by position, so a field added in the middle of that struct
  // must be added here and in the other two builders. For "change" the arguments become
  // "ChangeSingle", the range of slot 2, the text of slot 3, "", 0, 0, "", 0, 0 and the direction.
  // The RSI rows replace the last two zeros with 30 and 70. As a2 is also the size series,
  // swapping the series of a row changes the length of its output.
  return {macro,      procedure,
          slots,      title,
          kMyFormula, {Fn(function), a2, a3, a4, a5, Z, a7, a8, a9, D},
          a2,         IndicatorMember::Output::Column,
          "",         {}};
}

// "Chartivo.xla!MyFormula4": Arg1 the function, Arg2 to Arg5 the series (or ""), Arg6 and Arg7
// the parameters or 0, Arg8, Arg9 the direction.
IndicatorMember Multi(const char* macro, const char* procedure, int slots, const char* title,
                      const char* function, FormulaArg a2, FormulaArg a3, FormulaArg a4, FormulaArg a5,
                      FormulaArg a6, FormulaArg a7, FormulaArg a8, FormulaArg in_range = F("HIGH")) {
  // The output size does not follow a2 here. "averagetruerange" sends CLOSE as Arg2 but sizes its
  // column by HIGH, the default, while "accumdist" and "williamsr" end with an extra C to size by
  // CLOSE. An eighth FormulaArg in a row therefore sets the size and is not sent to the formula.
  // The default is spelled F("HIGH") because H is declared only further down.
  return {macro,       procedure,
          slots,       title,
          kMyFormula4, {Fn(function), a2, a3, a4, a5, a6, a7, a8, D},
          in_range,    IndicatorMember::Output::Column,
          "",          {}};
}

// The price levels: a labelled table through "Chartivo.xla!MyFormula4".
IndicatorMember Levels(const char* macro, const char* procedure, const char* title, const char* function,
                       FormulaArg a2, FormulaArg a3, FormulaArg a4, FormulaArg a5, const char* header,
                       std::vector<const char*> labels) {
  // The slot count is fixed at 1, so these macros take the output address and nothing else; both
  // parameters are sent as 0 and Arg8 as "". The labels are moved in and keep the order written in
  // the row.
  return {macro,       procedure,
          1,           title,
          kMyFormula4, {Fn(function), a2, a3, a4, a5, Z, Z, E, D},
          F("HIGH"),   IndicatorMember::Output::Table,
          header,      std::move(labels)};
}

// These five stand for fixed columns of the ticker, whatever the list item says; a row that lets
// the user choose the series has S(2) instead. Each use copies the value into the row.
const FormulaArg C = F("CLOSE");
// As the a2 of One, as in "aroonup", it also sets the output length. In Multi and Levels the
// length comes from a separate field holding the same column name.
const FormulaArg H = F("HIGH");
const FormulaArg L = F("LOW");
// Comes first in each row that uses it, yet those rows still take their size from HIGH, as they
// are built by Multi or Levels.
const FormulaArg O = F("OPEN");
// Its place decides its effect in One: "averageofvolumeroc" has it first and is sized by it, while
// "obvoscillator" has it as Arg4 and is sized by CLOSE.
const FormulaArg V = F("VOLUME");

// In each row the slot count is the highest slot named by S, T or a "{n}" of the title, or 1 when
// none is named; keep this when adding a row. Macro names must be lower case, as the lookup uses
// lower-cased names. The order of slots in a title need not be the order of the arguments:
// envelope(H1,close,X,20,2) sends "20" as Arg3, "2" as Arg5 and "X" as Arg7, and "easeofmovement"
// sends slot 3 as Arg6 and slot 2 as Arg8. A number in plain parentheses, as in
// "HistoricalVolatility(10)", is fixed title text.
std::vector<IndicatorMember> MakeMembers() {
  return {
      // One series.
      One("acceleration", "Acceleration", 3, "Acceleration({3})", "AccelerationSingle", S(2), T(3), E, Z, E),
      One("advancedeclineline", "AdvanceDeclineLine", 1, "AdvanceDeclineLine", "AdvanceDeclineLineSingle", C,
          Z, E, Z, E),
      One("aroondown", "AroonDown", 1, "AroonDown", "AroonDownSingle", L, Z, E, Z, E),
      One("aroonup", "AroonUp", 1, "AroonUp", "AroonUpSingle", H, Z, E, Z, E),
      One("averagechange", "AverageChange", 3, "AverageChange({3})", "AvgChangeSingle", S(2), T(3), E, Z, E),
      One("averagenegativechange", "AverageNegativeChange", 3, "AverageNegativeChange({3})",
          "AvgNegChangeSingle", S(2), T(3), E, Z, E),
      One("averageofvolumeroc", "AverageOfVolumeROC", 1, "AverageOfVolumeROC", "AverageOfVolumeROCSingle", V,
          Z, E, Z, E),
      One("averagepositivechange", "AveragePositiveChange", 3, "AveragePositiveChange({3})",
          "AvgPosChangeSingle", S(2), T(3), E, Z, E),
      One("bollingerbanddown", "BollingerBandDown", 4, "BollingerBandDown({3},{4})",
          "BollingerBandSingleDown", S(2), T(3), E, T(4), E),
      One("bollingerbandpercent", "BollingerBandPercent", 4, "BollingerBandPercent({3},{4})",
          "BollingerBandPercentSingle", S(2), T(3), E, T(4), E),
      One("bollingerbandup", "BollingerBandUp", 4, "BollingerBandUp({3},{4})", "BollingerBandSingleUp", S(2),
          T(3), E, T(4), E),
      One("bollingerbandwidth", "BollingerBandWidth", 4, "BollingerBandWidth({3},{4})",
          "BollingerBandWidthSingle", S(2), T(3), E, T(4), E),
      One("chaikinvolatility", "ChaikinVolatility", 3, "ChaikinVolatility({2},{3})",
          "VolatilityChaikinSingle", H, T(2), L, T(3), E),
      One("chandemomentumoscillator", "ChandeMomentumOscillator", 2, "ChandeMomentumOscillator({2})",
          "ChandeMomentumOscillatorSingle", C, T(2), E, Z, E),
      One("change", "Change", 3, "Change({3})", "ChangeSingle", S(2), T(3), E, Z, E),
      One("colesrallyday", "ColesRallyDay", 1, "ColesRallyDay", "ColesRallyDaySingle", H, Z, L, Z, E),
      One("colesreactionday", "ColesReactionDay", 1, "ColesReactionDay", "ColesReactionDaySingle", H, Z, L, Z,
          E),
      One("cross", "Cross", 3, "Cross", "CrossSingle", S(2), Z, S(3), Z, E),
      One("cutlerrsi", "CutlerRSI", 3, "CutlerRSI({3})", "CutlerRSISingle", S(2), T(3), E, Z, E, I(30),
          I(70)),
      One("dema26", "DEMA26", 1, "DEMA26", "Dema26", C, Z, E, Z, E),
      One("dema26macd", "DEMA26MACD", 1, "DEMA26-MACD", "Dema26_MACD", C, Z, E, Z, E),
      One("detrendedpriceoscillator", "DetrendedPriceOscillator", 2, "DetrendedPriceOscillator({2})",
          "DPOSingle", C, T(2), E, Z, E),
      One("elderraybearpower", "ElderRayBearPower", 1, "ElderRayBearPower", "ElderRayBearPowerSingle", L, Z,
          C, Z, MvAvg),
      One("elderraybullpower", "ElderRayBullPower", 1, "ElderRayBullPower", "ElderRayBullPowerSingle", H, Z,
          C, Z, MvAvg),
      One("envelope", "Envelope", 5, "Envelope({3},{4},{5})", "EnvelopeSingle", S(2), T(4), E, T(5), T(3)),
      One("highestvalue", "HighestValue", 3, "HighestValue({3})", "HighValSingle", S(2), T(3), E, Z, MvAvg),
      One("historicalvolatility10", "HistoricalVolatility10", 1, "HistoricalVolatility(10)",
          "HistoricalVolatilitySingle10", C, Z, E, Z, MvAvg),
      One("historicalvolatility100", "HistoricalVolatility100", 1, "HistoricalVolatility(100)",
          "HistoricalVolatilitySingle100", C, Z, E, Z, MvAvg),
      One("historicalvolatilityindicator", "HistoricalVolatilityIndicator", 1,
          "HistoricalVolatilityIndicator", "HistoricalVolatilityIndicatorSingle", C, Z, E, Z, MvAvg),
      One("laggedvalue", "LaggedValue", 3, "LaggedValue({3})", "LagValueSingle", S(2), T(3), E, Z, E),
      One("lowestvalue", "LowestValue", 3, "LowestValue({3})", "LowValSingle", S(2), T(3), E, Z, MvAvg),
      One("macd", "MACD", 2, "MACD", "MACDSingle", S(2), Z, E, Z, E),
      One("momentum", "Momentum", 3, "Momentum({3})", "MomentumSingle", S(2), T(3), E, Z, MvAvg),
      One("mvavgexponential", "MvAvgExponential", 3, "ExponentialMovingAverage({3})", "ExpMvAvgSingle", S(2),
          T(3), E, Z, E),
      One("mvavgexponentialdiff", "MvAvgExponentialDiff", 4, "ExponentialMovingAverageDifference({3},{4})",
          "ExpMvAvgDiffSingle", S(2), T(3), E, T(4), MvAvg),
      One("mvavgexponentiallagged", "MvAvgExponentialLagged", 4, "LaggedExponentialMovingAverage({3},{4})",
          "LagExpMvAvgSingle", S(2), T(3), E, T(4), E),
      One("mvavgexponentiallaggeddiff", "MvAvgExponentialLaggedDiff", 4,
          "LaggedExponentialMovingAverageDifference({3},{4})", "LagExpMvAvgDiffSingle", S(2), T(3), E, T(4),
          E),
      One("mvavglineweighted", "MvAvgLineWeighted", 3, "LineWeightedMovingAverage({3})", "LinWgtMvAvgSingle",
          S(2), T(3), E, Z, E),
      One("mvavglineweighteddiff", "MvAvgLineWeightedDiff", 4, "LineWeightedMovingAverageDifference({3},{4})",
          "LinWgtMvAvgDiffSingle", S(2), T(3), E, T(4), MvAvg),
      One("mvavglineweightedlagged", "MvAvgLineWeightedLagged", 4, "LaggedLineWeightedMovingAverage({3},{4})",
          "LagLinWgtMvAvgSingle", S(2), T(3), E, T(4), E),
      One("mvavglineweightedlaggeddiff", "MvAvgLineWeightedLaggedDiff", 4,
          "LaggedLineWeightedMovingAverageDifference({3},{4})", "LagLinWgtMvAvgDiffSingle", S(2), T(3), E,
          T(4), E),
      One("mvavgsimple", "MvAvgSimple", 3, "SimpleMovingAverage({3})", "MvAvgSingle", S(2), T(3), E, Z, E),
      One("mvavgsimplediff", "MvAvgSimpleDiff", 4, "SimpleMovingAverageDifference({3},{4})",
          "MvAvgDiffSingle", S(2), T(3), E, T(4), MvAvg),
      One("mvavgsimplelagged", "MvAvgSimpleLagged", 4, "LaggedSimpleMovingAverage({3},{4})", "LagMvAvgSingle",
          S(2), T(3), E, T(4), E),
      One("mvavgsimplelaggeddiff", "MvAvgSimpleLaggedDiff", 4, "LaggedSimpleMovingAverageDifference({3},{4})",
          "LagMvAvgDiffSingle", S(2), T(3), E, T(4), E),
      One("obvoscillator", "OBVOscillator", 1, "OBVOscillator", "OBVOscillatorSingle", C, Z, V, Z, E),
      One("percentchange", "PercentChange", 3, "PercentChange({3})", "PercentChangeSingle", S(2), T(3), E, Z,
          E),
      One("wilderrsi", "WilderRSI", 3, "WilderRSI({3})", "WilderRSISingle", S(2), T(3), E, Z, E, I(30),
          I(70)),
      // Several series.
      Multi("accumdist", "AccumDist", 1, "Accumulation/Distribution", "AccumDistSingle", C, V, H, L, Z, Z, E,
            C),
      Multi("aroonoscillator", "AroonOscillator", 1, "AroonOscillator", "AroonOscillatorSingle", H, L, E, E,
            Z, Z, E),
      Multi("averagetruerange", "AverageTrueRange", 2, "AverageTrueRange({2})", "AverageTrueRangeSingle", C,
            H, L, E, T(2), Z, E),
      Multi("billwilliamsprofitunity", "BillWilliamsProfitunity", 1, "BillWilliamsProfitunity",
            "BillWilliamsProfitunitySingle", H, L, V, E, Z, Z, E),
      Multi("billwilliamssquatbarvariables", "BillWilliamsSquatBarVariables", 1,
            "BillWilliamsSquatBarVariables", "SquatBarVariablesSingle", V, H, L, E, Z, Z, E),
      Multi("breadthadvancedecline", "BreadthAdvanceDecline", 2, "BreadthAdvanceDecline({2})",
            "BreadthAdvanceDeclineSingle", O, H, E, E, T(2), Z, E),
      Multi("cci", "CCI", 2, "CCI({2})", "CCISingle", C, H, L, E, T(2), Z, E),
      Multi("chaikinadoscillator", "ChaikinADOscillator", 3, "ChaikinADOscillator({2},{3})",
            "ChaikinADOscillatorSingle", C, V, H, L, T(2), T(3), E),
      Multi("chaikinmoneyflow", "ChaikinMoneyFlow", 2, "ChaikinMoneyFlow({2})", "ChaikinMoneyFlowSingle", C,
            V, H, L, T(2), Z, E),
      Multi("dailyvolumeindex", "DailyVolumeIndex", 1, "DailyVolumeIndex", "DailyVolumeIndexSingle", C, H, L,
            V, Z, Z, E),
      Multi("dx", "DX", 2, "DX({2})", "DXSingle", C, H, L, E, T(2), Z, E),
      Multi("easeofmovement", "EaseOfMovement", 3, "EaseOfMovement({2},{3})", "EaseOfMovementSingle", H, L, V,
            E, T(3), Z, T(2)),
      Multi("fosbacksunchangedissues", "FosbacksUnchangedIssues", 1, "Fosback'sUnchangedIssues",
            "FosbackUnchangedIssuesSingle", O, H, L, E, Z, Z, MvAvg),
      Multi("hughesbreadthindex", "HughesBreadthIndex", 1, "HughesBreadthIndex", "HughesBreadthIndexSingle",
            O, H, L, E, Z, Z, MvAvg),
      Multi("mfi", "MFI", 1, "MFI", "MarketFacilitationIndexSingle", H, L, V, E, Z, Z, E),
      Multi("moneyflowindex", "MoneyFlowIndex", 1, "MoneyFlowIndex", "MoneyFlowIndexSingle", C, H, L, V, Z, Z,
            E),
      Multi("resistancelevel1", "ResistanceLevel1", 1, "Resistance (Level 1)", "ResistanceLevel1Single", H, L,
            C, E, Z, Z, E),
      Multi("resistancelevel2", "ResistanceLevel2", 1, "Resistance (Level 2)", "ResistanceLevel2Single", H, L,
            C, E, Z, Z, E),
      Multi("resistancelevel3", "ResistanceLevel3", 1, "Resistance (Level 3)", "ResistanceLevel3Single", H, L,
            C, E, Z, Z, E),
      Multi("stochasticoscillator", "StochasticOscillator", 3, "StochasticOscillator({2},{3})",
            "StochasticOscillatorSingle", H, L, C, E, T(2), T(3), E),
      Multi("supportlevel1", "SupportLevel1", 1, "Support (Level 1)", "SupportLevel1Single", H, L, C, E, Z, Z,
            E),
      Multi("supportlevel2", "SupportLevel2", 1, "Support (Level 2)", "SupportLevel2Single", H, L, C, E, Z, Z,
            E),
      Multi("supportlevel3", "SupportLevel3", 1, "Support (Level 3)", "SupportLevel3Single", H, L, C, E, Z, Z,
            E),
      Multi("williamsr", "WilliamsR", 2, "Williams %R({2})", "WilliamsRSingle", C, H, L, E, T(2), Z, E, C),
      // Price levels.
      Levels("fibonacciretracement", "FibonacciRetracement", "FibonacciRetracement",
             "FibonacciRetracementSingle", H, L, C, E, "Ratios",
             {"0", "0.236", "0.382", "0.50", "0.618", "1"}),
      Levels("pivotpointscamarillas", "PivotPointsCamarillas", "Pivot Points Camarilla's",
             "CamarillasPivotPointsSingle", H, L, C, E, "Resistance/Support",
             {"R4=", "R3=", "R2=", "R1=", "S1=", "S2=", "S3=", "S4="}),
      Levels("pivotpointsdemarks", "PivotPointsDeMarks", "Pivot Points DeMark's", "DeMarksPivotPointsSingle",
             O, H, L, C, "Resistance/Support", {"R1=", "P=", "S1="}),
      Levels("pivotpointsfloor", "PivotPointsFloor", "Pivot Points Floor", "FloorPivotPointsSingle", H, L, C,
             E, "Resistance/Support", {"R3=", "R2=", "R1=", "P=", "S1=", "S2=", "S3="}),
      Levels("pivotpointswoodies", "PivotPointsWoodies", "Pivot Points Woodie's", "WoodiesPivotPointsSingle",
             H, L, C, E, "Resistance/Support", {"R2=", "R1=", "P=", "S1=", "S2="}),
  };
}

}  // namespace

// The first call should come from running code and not from a static initialiser in another source
// file: C, H, L, O and V are set through F at start-up, and the order of initialisation between
// source files is not fixed.
std::span<const IndicatorMember> IndicatorMembers() {
  // Built on the first call, once even if several threads arrive together, and never changed
  // afterwards. Spans and pointers to its elements, such as MacroEntry::indicator, therefore stay
  // valid while the program runs; a table rebuilt or extended later would leave them dangling.
  static const std::vector<IndicatorMember> members = MakeMembers();
  // The span takes its length from the vector, so a new row needs no count adjusted here.
  return members;
}

}  // namespace massivo
