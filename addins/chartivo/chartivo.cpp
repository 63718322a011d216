// The code of Chartivo.xla: moving averages of a price range as worksheet functions, computed by
// the indicator library's class Tavex6.Class1, which the add-in creates by its ProgID on first use.
//
//   =MvAvg(B$2:B21, 5)      the simple moving average of the last 5 prices of B2:B21
//   =ExpMvAvg(B$2:B21, 5)   the exponential moving average at the end of B2:B21
//
// With the range's top fixed and its end moving, a column of these formulas gives the average at
// every row. Fewer prices than the period give #N/A; a period or price the library refuses #NUM!.
#include <memory>
#include <string>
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
  if (args.size() != 2 || args[0].IsMissing() || args[1].IsMissing()) return Variant::ErrorValue(CellError::Value);
  const Variant period = args[1].IsObject() ? pa::DefaultValue(args[1]) : args[1];
  if (period.IsError()) return period;
  const std::int32_t lag = pa::CLng(period);
  pa::SafeArray prices = PricesOf(args[0]);
  const auto count = static_cast<std::int32_t>(prices.Count());
  for (const Variant& p : prices.Elements())
    if (p.IsError()) return p;
  if (lag >= 1 && count < lag) return Variant::ErrorValue(CellError::NA);

  std::vector<Variant> call{Variant(std::move(prices)), Variant(pa::SafeArray::Vector(1, count)), Variant(lag)};
  const double code = pa::CDbl(pa::Invoke(state.Indicators(), method, pa::MemberKind::Method, call));
  if (code != 0) return Variant::ErrorValue(CellError::Num);
  const Variant& last = call[1].Array().Get(count);
  if (last.IsEmpty() || last.IsNull()) return Variant::ErrorValue(CellError::NA);
  return last;
}

}  // namespace

void AttachChartivo(platform::host::Application& app, platform::host::Workbook& /*workbook*/) {
  auto state = std::make_shared<ChartivoState>();
  app.RegisterFunction("MvAvg", [state](std::vector<Variant>& args) { return SeriesEnd(*state, "MvAvgSingle_", args); });
  app.RegisterFunction("ExpMvAvg",
                       [state](std::vector<Variant>& args) { return SeriesEnd(*state, "ExpMvAvgSingle_", args); });
}

}  // namespace addins
