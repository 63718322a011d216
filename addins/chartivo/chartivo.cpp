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
#include <memory>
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
  const Variant period = args[1].IsObject() ? pa::DefaultValue(args[1]) : args[1];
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
// "MyFormula4", "UslFormat", "MyOutPut"). Functions over one series and a period are computed
// by Tavex6.Class1's method of the function's name followed by "_"; any other function gives an
// array of empty values, one per price of the first series (one per level for the price-level
// functions), so its column shows the title only.
constexpr const char* kComputedFunctions[] = {"WilderRSISingle",     "CutlerRSISingle", "MvAvgSingle",
                                              "LinWgtMvAvgSingle",   "ExpMvAvgSingle",  "ChangeSingle",
                                              "PercentChangeSingle", "MomentumSingle"};

struct LevelCount {
  const char* function;
  std::int32_t levels;
};
constexpr LevelCount kLevelFunctions[] = {{"FibonacciRetracementSingle", 6},
                                          {"CamarillasPivotPointsSingle", 8},
                                          {"DeMarksPivotPointsSingle", 3},
                                          {"FloorPivotPointsSingle", 7},
                                          {"WoodiesPivotPointsSingle", 5}};

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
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

Variant EmptyValues(std::int32_t count) {
  return Variant(pa::SafeArray::Vector(1, std::max<std::int32_t>(count, 1)));
}

// MyFormula: Arg1 the function, Arg2 the series, Arg3 its period, ..., Arg10 the direction
// (1: newest first, so the series is reversed for the library and the result back).
Variant MyFormula(ChartivoState& state, std::vector<Variant>& args) {
  const std::string function = pa::CStr(Arg(args, 0));
  pa::SafeArray prices = PricesOf(Arg(args, 1));
  const auto count = static_cast<std::int32_t>(prices.Count());
  bool computed = false;
  for (const char* name : kComputedFunctions) computed = computed || SameText(name, function);
  if (!computed) return EmptyValues(count);
  const bool newest_first = pa::CLng(Arg(args, 9)) == 1;
  if (newest_first) prices = Reversed(prices);
  std::vector<Variant> call{Variant(std::move(prices)), Variant(pa::SafeArray::Vector(1, count)),
                            Variant(pa::CLng(Arg(args, 2)))};
  pa::Invoke(state.Indicators(), function + "_", pa::MemberKind::Method, call);
  if (!call[1].IsArray()) return call[1];
  return newest_first ? Variant(Reversed(call[1].Array())) : call[1];
}

// MyFormula4: Arg1 the function, Arg2 to Arg5 the series, Arg6, Arg7 the parameters, Arg8,
// Arg9 the direction.
Variant MyFormula4(std::vector<Variant>& args) {
  const std::string function = pa::CStr(Arg(args, 0));
  for (const LevelCount& level : kLevelFunctions)
    if (SameText(level.function, function)) return EmptyValues(level.levels);
  return EmptyValues(static_cast<std::int32_t>(PricesOf(Arg(args, 1)).Count()));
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
  app.RegisterMacro(book + "MyFormula4", [](std::vector<Variant>& args) { return MyFormula4(args); });
  app.RegisterMacro(book + "UslFormat", [](std::vector<Variant>&) { return Variant(); });
  app.RegisterMacro(book + "MyOutPut", [host](std::vector<Variant>& args) { return MyOutPut(*host, args); });
}

}  // namespace addins
