// The code of Chartivo.xla: moving averages of a price range as worksheet functions, computed by
// the indicator library's class Tavex6.Class1, which the add-in creates by its ProgID on first use.
//
//   =MvAvg(B$2:B21, 5)      the simple moving average of the last 5 prices of B2:B21
//   =ExpMvAvg(B$2:B21, 5)   the exponential moving average at the end of B2:B21
//
// With the range's top fixed and its end moving, a column of these formulas gives the average at
// every row. Fewer prices than the period give #N/A; a period or price the library refuses #NUM!.
//
// It also offers the batch-quotes macro runner its formula macros (below).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addins/addins.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/system/event_log.h"

namespace addins {
namespace {

namespace pa = platform::automation;
using pa::CellError;
using pa::Variant;

struct ChartivoState {
  pa::Ref<pa::Object> indicators;  // the add-in's Tavex6.Class1

  pa::Object& Indicators() {
    if (!indicators) indicators = pa::CreateObject("Tavex6.Class1");
    return *indicators;
  }
};

// The prices of an argument as a one-dimensional array from 1: a range's cells row by row, an
// array's elements, or one value.
pa::SafeArray PricesOf(const Variant& argument) {
  Variant values = argument;
  if (argument.IsObject()) {
    auto* range = dynamic_cast<platform::host::Range*>(argument.AsObject());
    values = range ? range->Value() : pa::DefaultValue(argument);
  }
  std::vector<Variant> prices;
  if (values.IsArray() && values.Array().Dimensions() == 2) {
    const pa::SafeArray& a = values.Array();
    for (std::int32_t r = a.LBound(1); r <= a.UBound(1); ++r)
      for (std::int32_t c = a.LBound(2); c <= a.UBound(2); ++c) prices.push_back(a.Get(r, c));
  } else if (values.IsArray()) {
    for (const Variant& v : values.Array().Elements()) prices.push_back(v);
  } else {
    prices.push_back(values);
  }
  pa::SafeArray series = pa::SafeArray::Vector(1, static_cast<std::int32_t>(prices.size()));
  for (std::size_t i = 0; i < prices.size(); ++i) series.Set(static_cast<std::int32_t>(i + 1), prices[i]);
  return series;
}

Variant SeriesEnd(ChartivoState& state, const char* method, std::vector<Variant>& args) {
  if (args.size() != 2 || args[0].IsMissing() || args[1].IsMissing())
    return Variant::ErrorValue(CellError::Value);
  Variant period = args[1].IsObject() ? pa::DefaultValue(args[1]) : args[1];
  if (period.IsError()) return period;
  const std::int32_t lag = pa::CLng(period);
  pa::SafeArray prices = PricesOf(args[0]);
  const auto count = static_cast<std::int32_t>(prices.Count());
  for (const Variant& p : prices.Elements())
    if (p.IsError()) return p;
  if (lag >= 1 && count < lag) return Variant::ErrorValue(CellError::NA);

  std::vector<Variant> call{Variant(std::move(prices)), Variant(pa::SafeArray::Vector(1, count)),
                            Variant(lag)};
  const double code = pa::CDbl(pa::Invoke(state.Indicators(), method, pa::MemberKind::Method, call));
  if (code != 0) return Variant::ErrorValue(CellError::Num);
  const Variant& last = call[1].Array().Get(count);
  if (last.IsEmpty() || last.IsNull()) return Variant::ErrorValue(CellError::NA);
  return last;
}

// The formula macros the batch-quotes runner calls by name ("Chartivo.xla!MyFormula",
// "MyFormula4", "UslFormat", "MyOutPut"). Every function a macro list can name is in the table
// below: most are computed by Tavex6.Class1's method of the function's name followed by "_", the
// arguments in that method's order; the names the library has no method for are computed by
// another of its methods with a fixed selector, or by the add-in's own formula. A name the table
// lacks gives an array of #N/A, one per price of the first series, and a line in the log.
//
// What the macro hands over: MyFormula  Arg2 and Arg4 the series, Arg3 and Arg5 the parameters,
// Arg7 the method text, Arg10 the direction; MyFormula4  Arg2 to Arg5 the series, Arg6 and Arg7
// the parameters, Arg8 the method text, Arg9 the direction (1: newest first, so each series is
// reversed for the computation and a series result back). A parameter the list leaves empty (or
// that the macro passes as 0, having none) takes the function's usual default.

// Where one argument of a library call comes from.
enum class From {
  S1,
  S2,
  S3,
  S4,   // the series, in the macro's order
  Out,  // the result array, as long as the first series
  P1,
  P2,      // the parameters as whole numbers (periods)
  D2,      // the second parameter as a number (deviations, percent)
  NegD2,   // the same, negated (the lower band)
  Method,  // the method text
  Fixed,   // the entry's fixed number
  Name,    // the function's name (a selector's label)
};

enum class Own { None, Chande, Dpo, Mfi, Dvi, R1, S1, R2, S2, R3, S3 };

struct Function {
  const char* name;
  const char* member;  // the Class1 method; nullptr for the add-in's own formula
  std::vector<From> args;
  double fixed = 0;         // the number of From::Fixed
  double default1 = 0;      // the first parameter when none is given
  double default2 = 0;      // the second
  std::int32_t levels = 0;  // price levels: the number of values (a table, not a series)
  Own own = Own::None;
};

using F = From;

const std::vector<Function>& Functions() {
  static const std::vector<Function> table = {
      // One series (MyFormula).
      {"AccelerationSingle", "AccelerationSingle_", {F::S1, F::Out, F::P1}, 0, 1},
      {"AdvanceDeclineLineSingle", "AdvanceDeclineLineSingle_", {F::S1, F::Out}},
      {"AroonDownSingle", "AroonDownSingle_", {F::S1, F::Out}},
      {"AroonUpSingle", "AroonUpSingle_", {F::S1, F::Out}},
      {"AvgChangeSingle", "AvgChangeSingle_", {F::S1, F::Out, F::P1}, 0, 14},
      {"AvgNegChangeSingle", "AvgNegChangeSingle_", {F::S1, F::Out, F::P1}, 0, 14},
      {"AvgPosChangeSingle", "AvgPosChangeSingle_", {F::S1, F::Out, F::P1}, 0, 14},
      {"AverageOfVolumeROCSingle", "AverageOfVolumeROCSingle_", {F::S1, F::Out, F::P1}, 0, 12},
      {"BollingerBandPercentSingle", "BollingerBandPercentSingle_", {F::S1, F::Out, F::P1, F::D2}, 0, 20, 2},
      {"BollingerBandWidthSingle", "BollingerBandWidthSingle_", {F::S1, F::Out, F::P1, F::D2}, 0, 20, 2},
      // The bands: the average plus (minus) the deviations times the standard deviation.
      {"BollingerBandSingleUp", "BollingerBandSingle_", {F::S1, F::Out, F::P1, F::D2}, 0, 20, 2},
      {"BollingerBandSingleDown", "BollingerBandSingle_", {F::S1, F::Out, F::P1, F::NegD2}, 0, 20, 2},
      {"VolatilityChaikinSingle",
       "VolatilityChaikinSingle_",
       {F::S1, F::S2, F::Out, F::P1, F::P2},
       0,
       10,
       10},
      {"ChandeMomentumOscillatorSingle", nullptr, {}, 0, 14, 0, 0, Own::Chande},
      {"ChangeSingle", "ChangeSingle_", {F::S1, F::Out, F::P1}, 0, 1},
      // Coles' days: a higher high and a higher low (rally), a lower high and a lower low (reaction).
      {"ColesRallyDaySingle", "ColesAll1Single_", {F::S1, F::S2, F::Out, F::Fixed}, 2},
      {"ColesReactionDaySingle", "ColesAll1Single_", {F::S1, F::S2, F::Out, F::Fixed}, 1},
      {"CrossSingle", "CrossSingle_", {F::S1, F::S2, F::Out}},
      {"CutlerRSISingle", "CutlerRSISingle_", {F::S1, F::Out, F::P1}, 0, 14},
      {"Dema26", "Dema26_", {F::S1, F::Out}},
      {"Dema26_MACD", "Dema26_MACD_", {F::S1, F::Out}},
      {"DPOSingle", nullptr, {}, 0, 20, 0, 0, Own::Dpo},
      // Elder's powers: the high (low) less the 13-point exponential average of the close.
      {"ElderRayBearPowerSingle", "ColesAll1Single_", {F::S1, F::S2, F::Out, F::Fixed}, 6},
      {"ElderRayBullPowerSingle", "ColesAll1Single_", {F::S1, F::S2, F::Out, F::Fixed}, 5},
      {"EnvelopeSingle", "EnvelopeSingle_", {F::Method, F::S1, F::Out, F::P1, F::D2}, 0, 20, 5},
      {"HighValSingle", "HighValSingle_", {F::S1, F::Out, F::P1}, 0, 14},
      {"HistoricalVolatilitySingle10", "HistoricalVolatilitySingle_", {F::S1, F::Out, F::Fixed}, 10},
      {"HistoricalVolatilitySingle100", "HistoricalVolatilitySingle_", {F::S1, F::Out, F::Fixed}, 100},
      {"HistoricalVolatilityIndicatorSingle",
       "HistoricalVolatilityIndicatorSingle_",
       {F::S1, F::Out, F::P1},
       0,
       10},
      {"LagValueSingle", "LagValueSingle_", {F::S1, F::Out, F::P1}, 0, 1},
      {"LowValSingle", "LowValSingle_", {F::S1, F::Out, F::P1}, 0, 14},
      {"MACDSingle", "MACDSingle_", {F::S1, F::Out, F::P1, F::P2}, 0, 12, 26},
      {"MomentumSingle", "MomentumSingle_", {F::S1, F::Out, F::P1}, 0, 10},
      {"ExpMvAvgSingle", "ExpMvAvgSingle_", {F::S1, F::Out, F::P1}, 0, 10},
      {"ExpMvAvgDiffSingle", "ExpMvAvgDiffSingle_", {F::S1, F::Out, F::P1, F::P2}, 0, 12, 26},
      {"LagExpMvAvgSingle", "LagExpMvAvgSingle_", {F::S1, F::Out, F::P1, F::P2}, 0, 10, 5},
      {"LagExpMvAvgDiffSingle", "LagExpMvAvgDiffSingle_", {F::S1, F::Out, F::P1, F::P2}, 0, 10, 5},
      {"LinWgtMvAvgSingle", "LinWgtMvAvgSingle_", {F::S1, F::Out, F::P1}, 0, 10},
      {"LinWgtMvAvgDiffSingle", "LinWgtMvAvgDiffSingle_", {F::S1, F::Out, F::P1, F::P2}, 0, 12, 26},
      {"LagLinWgtMvAvgSingle", "LagLinWgtMvAvgSingle_", {F::S1, F::Out, F::P1, F::P2}, 0, 10, 5},
      {"LagLinWgtMvAvgDiffSingle", "LagLinWgtMvAvgDiffSingle_", {F::S1, F::Out, F::P1, F::P2}, 0, 10, 5},
      {"MvAvgSingle", "MvAvgSingle_", {F::S1, F::Out, F::P1}, 0, 10},
      {"MvAvgDiffSingle", "MvAvgDiffSingle_", {F::S1, F::Out, F::P1, F::P2}, 0, 12, 26},
      {"LagMvAvgSingle", "LagMvAvgSingle_", {F::S1, F::Out, F::P1, F::P2}, 0, 10, 5},
      {"LagMvAvgDiffSingle", "LagMvAvgDiffSingle_", {F::S1, F::Out, F::P1, F::P2}, 0, 10, 5},
      {"OBVOscillatorSingle", "OBVOscillatorSingle_", {F::S1, F::S2, F::Out, F::P1}, 0, 20},
      {"PercentChangeSingle", "PercentChangeSingle_", {F::S1, F::Out, F::P1}, 0, 1},
      {"WilderRSISingle", "WilderRSISingle_", {F::S1, F::Out, F::P1}, 0, 14},
      // Several series (MyFormula4).
      {"AccumDistSingle", "AccumDistSingle_", {F::S1, F::S2, F::S3, F::S4, F::Out}},
      // Aroon up less Aroon down.
      {"AroonOscillatorSingle", "ColesAll1Single_", {F::S1, F::S2, F::Out, F::Fixed}, 3},
      // Wilder's average true range (the selector's other choice is the range in percent).
      {"AverageTrueRangeSingle", "ClHiLoAll2Single_", {F::S1, F::S2, F::S3, F::Out, F::P1, F::Fixed}, 2, 14},
      {"BillWilliamsProfitunitySingle", "BillWilliamsProfitunitySingle_", {F::S1, F::S2, F::S3, F::Out}},
      {"SquatBarVariablesSingle", "SquatBarVariablesSingle_", {F::S1, F::S2, F::S3, F::Out}},
      {"BreadthAdvanceDeclineSingle", "BreadthAdvanceDeclineSingle_", {F::S1, F::S2, F::Out, F::P1}, 0, 10},
      {"CCISingle", "CCISingle_", {F::S1, F::S2, F::S3, F::Out, F::P1}, 0, 20},
      {"ChaikinADOscillatorSingle",
       "ChaikinADOscillatorSingle_",
       {F::S1, F::S2, F::S3, F::S4, F::Out, F::P1, F::P2},
       0,
       3,
       10},
      {"ChaikinMoneyFlowSingle",
       "ChaikinMoneyFlowSingle_",
       {F::S1, F::S2, F::S3, F::S4, F::Out, F::P1},
       0,
       21},
      {"DailyVolumeIndexSingle", nullptr, {}, 0, 0, 0, 0, Own::Dvi},
      {"DXSingle", "DXSingle_", {F::S1, F::S2, F::S3, F::Out, F::P1}, 0, 14},
      {"EaseOfMovementSingle",
       "EaseOfMovementSingle_",
       {F::Method, F::S1, F::S2, F::S3, F::Out, F::P1},
       0,
       14},
      {"FosbackUnchangedIssuesSingle", "FosbackUnchangedIssuesSingle_", {F::S1, F::S2, F::S3, F::Out}},
      {"HughesBreadthIndexSingle", "HughesBreadthIndexSingle_", {F::S1, F::S2, F::S3, F::Out}},
      {"MarketFacilitationIndexSingle", nullptr, {}, 0, 0, 0, 0, Own::Mfi},
      {"MoneyFlowIndexSingle", "MoneyFlowIndexSingle_", {F::S1, F::S2, F::S3, F::S4, F::Out}},
      // Each bar's floor levels (for the next bar) from its high, low and close.
      {"ResistanceLevel1Single", nullptr, {}, 0, 0, 0, 0, Own::R1},
      {"ResistanceLevel2Single", nullptr, {}, 0, 0, 0, 0, Own::R2},
      {"ResistanceLevel3Single", nullptr, {}, 0, 0, 0, 0, Own::R3},
      {"SupportLevel1Single", nullptr, {}, 0, 0, 0, 0, Own::S1},
      {"SupportLevel2Single", nullptr, {}, 0, 0, 0, 0, Own::S2},
      {"SupportLevel3Single", nullptr, {}, 0, 0, 0, 0, Own::S3},
      {"StochasticOscillatorSingle",
       "StochasticOscillatorSingle_",
       {F::S1, F::S2, F::S3, F::Out, F::P1, F::P2},
       0,
       14,
       3},
      {"WilliamsRSingle", "WilliamsRSingle_", {F::S1, F::S2, F::S3, F::Out, F::P1}, 0, 14},
      // Price levels of the whole series (MyFormula4), in the order of the runner's labels: the
      // pivot sets from the highest high, the lowest low and the last close.
      {"FibonacciRetracementSingle",
       "FibonacciRetracementSingle_",
       {F::S1, F::S2, F::S3, F::Out},
       0,
       0,
       0,
       6},
      {"DeMarksPivotPointsSingle",
       "DeMarksPivotPointsSingle_",
       {F::S1, F::S2, F::S3, F::S4, F::Out},
       0,
       0,
       0,
       3},
      {"FloorPivotPointsSingle",
       "HiLoClAll1Single_",
       {F::S1, F::S2, F::S3, F::Out, F::Fixed, F::Name},
       14,
       0,
       0,
       7},
      {"WoodiesPivotPointsSingle",
       "HiLoClAll1Single_",
       {F::S1, F::S2, F::S3, F::Out, F::Fixed, F::Name},
       15,
       0,
       0,
       5},
      {"CamarillasPivotPointsSingle",
       "HiLoClAll1Single_",
       {F::S1, F::S2, F::S3, F::Out, F::Fixed, F::Name},
       16,
       0,
       0,
       8},
  };
  return table;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

const Function* FindFunction(std::string_view name) {
  for (const Function& f : Functions())
    if (SameText(f.name, name)) return &f;
  return nullptr;
}

Variant Arg(const std::vector<Variant>& args, std::size_t i) {
  return i < args.size() ? args[i] : Variant::Missing();
}

pa::SafeArray Reversed(const pa::SafeArray& series) {
  pa::SafeArray out = pa::SafeArray::Vector(series.LBound(1), series.UBound(1));
  for (std::int32_t i = series.LBound(1), j = series.UBound(1); i <= series.UBound(1); ++i, --j)
    out.Set(i, series.Get(j));
  return out;
}

// A list parameter as a number: the text the list holds (or a number); the default when it is
// missing, empty, not a number or 0 (the macros pass 0 where the list has no parameter).
double Parameter(const Variant& given, double fallback) {
  Variant v = given.IsObject() ? pa::DefaultValue(given) : given;
  if (v.IsMissing() || v.IsEmpty() || v.IsNull() || v.IsError()) return fallback;
  if (v.IsString()) {
    const std::string& text = v.AsString();
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || *end != '\0') return fallback;
    return d == 0 ? fallback : d;
  }
  if (!v.IsNumber()) return fallback;
  const double d = pa::CDbl(v);
  return d == 0 ? fallback : d;
}

Variant ValuesOf(const Variant& value, std::int32_t count) {
  pa::SafeArray out = pa::SafeArray::Vector(1, std::max<std::int32_t>(count, 1));
  for (std::int32_t i = 1; i <= out.UBound(1); ++i) out.Set(i, value);
  return Variant(std::move(out));
}

// What one formula macro was handed, in the same shape for both.
struct Call {
  std::string function;
  std::vector<pa::SafeArray> series;  // oldest first
  Variant p1, p2, method;
  bool newest_first = false;
};

// The number of a series element, or none (an empty cell, a text, an error).
std::optional<double> NumberAt(const pa::SafeArray& a, std::int32_t i) {
  if (i < a.LBound(1) || i > a.UBound(1)) return std::nullopt;
  const Variant& v = a.Get(i);
  if (!v.IsNumber() || v.Type() == pa::VarType::Boolean) return std::nullopt;
  return pa::CDbl(v);
}

// The add-in's own formulas, over series from index 1, oldest first; Empty where a value cannot be
// formed (too few points, a missing price, a division by 0).
pa::SafeArray OwnFormula(const Function& f, const Call& call) {
  const pa::SafeArray none = pa::SafeArray::Vector(1, 0);
  auto s = [&](std::size_t k) -> const pa::SafeArray& {
    return k < call.series.size() ? call.series[k] : none;
  };
  const std::int32_t n = static_cast<std::int32_t>(s(0).Count());
  pa::SafeArray out = pa::SafeArray::Vector(1, std::max<std::int32_t>(n, 1));
  const auto lag = static_cast<std::int32_t>(Parameter(call.p1, f.default1));
  auto put = [&](std::int32_t i, std::optional<double> v) {
    if (v && std::isfinite(*v)) out.Set(i, Variant(*v));
  };
  switch (f.own) {
    case Own::Chande:  // 100 (gains - losses) / (gains + losses) of the last Lag changes
      for (std::int32_t i = lag + 1; lag >= 1 && i <= n; ++i) {
        double up = 0, down = 0;
        bool ok = true;
        for (std::int32_t k = i - lag + 1; k <= i && ok; ++k) {
          const auto a = NumberAt(s(0), k - 1), b = NumberAt(s(0), k);
          ok = a && b;
          if (ok) (*b > *a ? up : down) += std::fabs(*b - *a);
        }
        if (ok && up + down != 0) put(i, 100 * (up - down) / (up + down));
        if (ok && up + down == 0) put(i, 0.0);
      }
      break;
    case Own::Dpo: {  // the close less the Lag-point average of Lag / 2 + 1 points earlier
      const std::int32_t back = lag / 2 + 1;
      for (std::int32_t i = lag + back; lag >= 1 && i <= n; ++i) {
        double sum = 0;
        bool ok = true;
        for (std::int32_t k = i - back - lag + 1; k <= i - back && ok; ++k) {
          const auto v = NumberAt(s(0), k);
          ok = v.has_value();
          if (ok) sum += *v;
        }
        const auto c = NumberAt(s(0), i);
        if (ok && c) put(i, *c - sum / lag);
      }
      break;
    }
    case Own::Mfi:  // (high - low) / volume
      for (std::int32_t i = 1; i <= n; ++i) {
        const auto h = NumberAt(s(0), i), l = NumberAt(s(1), i), v = NumberAt(s(2), i);
        if (h && l && v && *v != 0) put(i, (*h - *l) / *v);
      }
      break;
    case Own::Dvi:  // ((close - low) - (high - close)) / close * volume
      for (std::int32_t i = 1; i <= n; ++i) {
        const auto c = NumberAt(s(0), i), h = NumberAt(s(1), i), l = NumberAt(s(2), i), v = NumberAt(s(3), i);
        if (c && h && l && v && *c != 0) put(i, ((*c - *l) - (*h - *c)) / *c * *v);
      }
      break;
    default:  // the floor levels: P = (H + L + C) / 3
      for (std::int32_t i = 1; i <= n; ++i) {
        const auto h = NumberAt(s(0), i), l = NumberAt(s(1), i), c = NumberAt(s(2), i);
        if (!h || !l || !c) continue;
        const double p = (*h + *l + *c) / 3;
        switch (f.own) {
          case Own::R1:
            put(i, 2 * p - *l);
            break;
          case Own::S1:
            put(i, 2 * p - *h);
            break;
          case Own::R2:
            put(i, p + (*h - *l));
            break;
          case Own::S2:
            put(i, p - (*h - *l));
            break;
          case Own::R3:
            put(i, *h + 2 * (p - *l));
            break;
          default:
            put(i, *l - 2 * (*h - p));
            break;
        }
      }
  }
  return out;
}

Variant Compute(ChartivoState& state, const char* macro, const Call& call) {
  const Function* f = FindFunction(call.function);
  const std::int32_t count = call.series.empty() ? 1 : static_cast<std::int32_t>(call.series[0].Count());
  if (!f) {
    platform::system::ReportEvent(platform::system::EventType::Warning, "Chartivo.xla",
                                  std::string(macro) + ": no indicator function is named \"" + call.function +
                                      "\"; its values are #N/A.");
    return ValuesOf(Variant::ErrorValue(CellError::NA), count);
  }
  std::vector<pa::SafeArray> series = call.series;
  if (call.newest_first)
    for (pa::SafeArray& one : series) one = Reversed(one);
  pa::SafeArray result;
  if (!f->member) {
    Call oldest_first = call;
    oldest_first.series = series;
    result = OwnFormula(*f, oldest_first);
  } else {
    std::vector<Variant> args;
    std::size_t out_at = 0;
    for (From from : f->args) {
      switch (from) {
        case From::S1:
        case From::S2:
        case From::S3:
        case From::S4: {
          const auto k = static_cast<std::size_t>(from) - static_cast<std::size_t>(From::S1);
          args.push_back(Variant(k < series.size() ? series[k] : pa::SafeArray::Vector(1, 0)));
          break;
        }
        case From::Out:
          out_at = args.size();
          args.push_back(Variant(pa::SafeArray::Vector(1, count)));
          break;
        case From::P1:
          args.push_back(Variant(static_cast<std::int32_t>(Parameter(call.p1, f->default1))));
          break;
        case From::P2:
          args.push_back(Variant(static_cast<std::int32_t>(Parameter(call.p2, f->default2))));
          break;
        case From::D2:
          args.push_back(Variant(Parameter(call.p2, f->default2)));
          break;
        case From::NegD2:
          args.push_back(Variant(-Parameter(call.p2, f->default2)));
          break;
        case From::Method:
          args.push_back(Variant(pa::CStr(call.method.IsMissing() ? Variant("") : call.method)));
          break;
        case From::Fixed:
          args.push_back(Variant(f->fixed));
          break;
        case From::Name:
          args.push_back(Variant(std::string(f->name)));
          break;
      }
    }
    pa::Invoke(state.Indicators(), std::string(f->member), pa::MemberKind::Method, args);
    if (!args[out_at].IsArray()) return args[out_at];
    result = args[out_at].Array();
  }
  // Null values (a refused call, the points before a period) show as empty cells.
  if (f->levels > 0) {
    pa::SafeArray levels = pa::SafeArray::Vector(1, f->levels);
    for (std::int32_t i = 0; i < f->levels; ++i) {
      const std::int32_t at = result.LBound(1) + i;
      if (at <= result.UBound(1)) levels.Set(i + 1, result.Get(at));
    }
    return Variant(std::move(levels));
  }
  return Variant(call.newest_first ? Reversed(result) : std::move(result));
}

// MyFormula: Arg1 the function, Arg2 and Arg4 the series, Arg3 and Arg5 the parameters, Arg7 the
// method text, Arg10 the direction.
Variant MyFormula(ChartivoState& state, std::vector<Variant>& args) {
  Call call;
  call.function = pa::CStr(Arg(args, 0));
  call.series.push_back(PricesOf(Arg(args, 1)));
  const Variant second = Arg(args, 3);
  if (second.IsObject()) call.series.push_back(PricesOf(second));
  call.p1 = Arg(args, 2);
  call.p2 = Arg(args, 4);
  call.method = Arg(args, 6);
  call.newest_first = Parameter(Arg(args, 9), 0) == 1;
  return Compute(state, "MyFormula", call);
}

// MyFormula4: Arg1 the function, Arg2 to Arg5 the series, Arg6 and Arg7 the parameters, Arg8 the
// method text, Arg9 the direction.
Variant MyFormula4(ChartivoState& state, std::vector<Variant>& args) {
  Call call;
  call.function = pa::CStr(Arg(args, 0));
  for (std::size_t i = 1; i <= 4; ++i) {
    const Variant range = Arg(args, i);
    if (range.IsObject()) call.series.push_back(PricesOf(range));
  }
  call.p1 = Arg(args, 5);
  call.p2 = Arg(args, 6);
  call.method = Arg(args, 7);
  call.newest_first = Parameter(Arg(args, 8), 0) == 1;
  return Compute(state, "MyFormula4", call);
}

// MyOutPut: writes the values (an array, or one value) down the block at the address, from its
// first cell; Null and Empty leave empty cells.
Variant MyOutPut(platform::host::Application& app, std::vector<Variant>& args) {
  pa::Ref<platform::host::Range> block = app.Range(pa::CStr(Arg(args, 1)));
  const Variant values = Arg(args, 0);
  std::vector<Variant> column;
  if (values.IsArray() && values.Array().Dimensions() == 2) {
    const pa::SafeArray& a = values.Array();
    for (std::int32_t r = a.LBound(1); r <= a.UBound(1); ++r) column.push_back(a.Get(r, a.LBound(2)));
  } else if (values.IsArray()) {
    for (const Variant& v : values.Array().Elements()) column.push_back(v);
  } else {
    column.push_back(values);
  }
  if (column.empty()) return Variant();
  pa::SafeArray cells = pa::SafeArray::Matrix(static_cast<std::int32_t>(column.size()), 1);
  for (std::size_t i = 0; i < column.size(); ++i)
    cells.Set(static_cast<std::int32_t>(i + 1), 1, column[i].IsNull() ? Variant() : column[i]);
  block->Cells(1, 1)
      ->Resize(Variant(static_cast<std::int32_t>(column.size())), Variant(1))
      ->SetValue(Variant(std::move(cells)));
  return Variant();
}

}  // namespace

void AttachChartivo(platform::host::Application& app, platform::host::Workbook& workbook) {
  auto state = std::make_shared<ChartivoState>();
  app.RegisterFunction(
      "MvAvg", [state](std::vector<Variant>& args) { return SeriesEnd(*state, "MvAvgSingle_", args); });
  app.RegisterFunction(
      "ExpMvAvg", [state](std::vector<Variant>& args) { return SeriesEnd(*state, "ExpMvAvgSingle_", args); });
  // The formula macros, registered under the workbook's name so they go when it is closed.
  const std::string book = workbook.Name() + "!";
  platform::host::Application* host = &app;
  app.RegisterMacro(book + "MyFormula",
                    [state](std::vector<Variant>& args) { return MyFormula(*state, args); });
  app.RegisterMacro(book + "MyFormula4",
                    [state](std::vector<Variant>& args) { return MyFormula4(*state, args); });
  app.RegisterMacro(book + "UslFormat", [](std::vector<Variant>&) { return Variant(); });
  app.RegisterMacro(book + "MyOutPut", [host](std::vector<Variant>& args) { return MyOutPut(*host, args); });
}

}  // namespace addins
