// The code of Holdivo.xla: the portfolio add-in's menu commands as macros and the worksheet
// functions of its portfolio sheets. Each command creates Hdvo4.CPortfolio by its ProgID, hands
// it the application, the add-in workbook and its folder, and calls the command by name:
//
//   Application.Run "Holdivo.xla!ShowCreatePortfolio"   (also DeletePortfolio, SettingsHoldivo,
//                                                        ExportPortfolio, ImportPortfolio)
//   Application.Run "Holdivo.xla!Buy"   (also Sell, SellShort, BuyToCover, LongShort,
//                                        Excercise_CloseDerivate, Transfer, PortfolioSplit)
//
// The worksheet functions of the portfolio sheets compute over the ranges the library writes, which
// take in their own cell and the first row after their rows; none reads the cell of its own
// formula:
//   `CurrentPrice(B, C, H, L)` of a group row is the empty text: a group of several symbols has
//     no one price (symbol and tranche rows hold their own last price in L);
//   `CurrentValue(B, C, M)` of a group row adds M of the symbol rows among its rows (C holding 1);
//     a symbol row whose M holds no number counts at its cost K (two columns left of M), as an
//     unpriced tranche does: an unknown value is never a 0;
//   `TotalCurrentValue(A, B, X)` of the totals row adds X of the group rows (B of ten spaces),
//     the empty text when no group row holds a number there (the gains, which group rows leave
//     empty);
//   `SumTotalTotal(A, X)` of the Total sheet's summary row adds X of each portfolio block's first
//     row (A holding the portfolio's name) in the Total sheet's currency: C(r) units of the
//     block's currency are C(r+1) units of the Total currency, so it adds X(r) * C(r+1) / C(r).
// An error value among the cells read is the result.
#include <algorithm>
#include <memory>
#include <string>

#include "addins/addins.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/host/application.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace addins {
namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Variant;

struct HoldivoState {
  ph::Application* app = nullptr;
  ph::Workbook* workbook = nullptr;

  pa::Ref<pa::Object> NewPortfolio() const {
    pa::Ref<pa::Object> portfolio = pa::CreateObject("Hdvo4.CPortfolio");
    pa::CallByName(*portfolio, "ExcelApplication", pa::MemberKind::PropertySet,
                   Variant(pa::Ref<ph::Application>(app)));
    pa::CallByName(*portfolio, "ThisWorkbookApplication", pa::MemberKind::PropertySet,
                   Variant(pa::Ref<ph::Workbook>(workbook)));
    pa::CallByName(*portfolio, "Path", pa::MemberKind::PropertyLet, Variant(workbook->Path()));
    return portfolio;
  }
};

ph::Range* RangeOf(const Variant& argument) {
  return argument.IsObject() && !argument.IsNothing() ? dynamic_cast<ph::Range*>(argument.AsObject())
                                                      : nullptr;
}

bool IsNumber(const Variant& value) { return value.IsNumber() && value.Type() != pa::VarType::Boolean; }

// The numbers of `values` on the rows where `marks` passes `take`; ranges of one column each.
// The empty text when no such row holds a number and one holds text (formulas showing nothing).
template <class Take>
Variant SumWhere(const Variant& marks, const Variant& values, Take take, std::int32_t at_cost = 0) {
  ph::Range* mark_range = RangeOf(marks);
  ph::Range* value_range = RangeOf(values);
  if (!mark_range || !value_range) return Variant(0.0);
  double sum = 0;
  bool numbers = false, texts = false;
  const std::int32_t n = std::min(mark_range->Count(), value_range->Count());
  for (std::int32_t i = 1; i <= n; ++i) {
    if (!take(mark_range->Item(i)->Value2())) continue;
    pa::Ref<ph::Range> cell = value_range->Item(i);
    Variant value = cell->Value2();
    if (value.IsError()) return value;
    if (at_cost != 0 && !IsNumber(value) && cell->Column() + at_cost >= 1) {
      // The cost `at_cost` columns away stands in for a value that is not known.
      Variant cost = cell->Offset(0, at_cost)->Value2();
      if (cost.IsError()) return cost;
      if (IsNumber(cost)) value = cost;
    }
    if (IsNumber(value)) {
      sum += pa::CDbl(value);
      numbers = true;
    } else if (value.IsString()) {
      texts = true;
    }
  }
  if (!numbers && texts) return Variant("");
  return Variant(sum);
}

// The Total sheet's summary: each block's amount converted by its rate into the Total currency.
Variant SumInTotalCurrency(const Variant& keys, const Variant& values) {
  ph::Range* key_range = RangeOf(keys);
  ph::Range* value_range = RangeOf(values);
  if (!key_range || !value_range) return Variant::ErrorValue(pa::CellError::Value);
  double sum = 0;
  const std::int32_t n = std::min(key_range->Count(), value_range->Count());
  for (std::int32_t i = 1; i <= n; ++i) {
    pa::Ref<ph::Range> key = key_range->Item(i);
    const Variant name = key->Value2();
    if (name.IsEmpty() || (name.IsString() && name.AsString().empty())) continue;
    Variant value = value_range->Item(i)->Value2();
    if (value.IsError()) return value;
    if (!IsNumber(value)) continue;
    Variant own = key->Offset(0, 2)->Value2();    // C(r): units of the block's currency
    Variant total = key->Offset(1, 2)->Value2();  // C(r+1): as many units of the Total currency
    if (own.IsError()) return own;
    if (total.IsError()) return total;
    if (!IsNumber(own) || !IsNumber(total)) return Variant::ErrorValue(pa::CellError::Value);
    if (pa::CDbl(own) == 0) return Variant::ErrorValue(pa::CellError::Div0);
    sum += pa::CDbl(value) * pa::CDbl(total) / pa::CDbl(own);
  }
  return Variant(sum);
}

bool SymbolMark(const Variant& c) { return !c.IsEmpty() && pa::CStr(c) == "1"; }
bool GroupMark(const Variant& b) { return b.IsString() && b.AsString() == "          "; }

// The template's conditional formats, which the text form cannot hold: a short quantity of a
// position row and negative gains of row 3 show in their own font (the library recolours the
// last condition of each cell).
void AddConditionalFormats(ph::Workbook& workbook) {
  ph::Worksheet& templates = *workbook.FindSheet("Portfolio");
  auto add = [&](const char* address, std::int32_t op, const char* formula) {
    templates.Range(Variant(address))
        ->FormatConditions()
        ->Add(ph::xl::CellValue, Variant(op), Variant(formula));
  };
  add("H6", ph::xl::Less, "0");
  add("N6", ph::xl::Less, "0");
  add("N3", ph::xl::Less, "0");
  // Gain % carries three conditions: far below, below and above zero.
  add("O3", ph::xl::Less, "-0.5");
  add("O3", ph::xl::Greater, "0");
  add("O3", ph::xl::Less, "0");
}

}  // namespace

void AttachHoldivo(ph::Application& app, ph::Workbook& workbook) {
  auto state = std::make_shared<HoldivoState>();
  state->app = &app;
  state->workbook = &workbook;
  AddConditionalFormats(workbook);
  const std::string book = workbook.Name();
  // The portfolio commands, the deal and transfer commands.
  for (const char* command :
       {"ShowCreatePortfolio", "DeletePortfolio", "SettingsHoldivo", "ExportPortfolio", "ImportPortfolio",
        "Buy", "Sell", "SellShort", "BuyToCover", "LongShort", "Excercise_CloseDerivate", "Transfer",
        "PortfolioSplit", "UpdateAllPortfolio", "UpdateAllDividends"}) {
    app.RegisterMacro(book + "!" + command, [state, command](std::vector<Variant>&) {
      return pa::CallByName(*state->NewPortfolio(), command, pa::MemberKind::Method);
    });
  }
  // Each reads nothing but the cells of the ranges it is given and makes from them.
  constexpr auto cells_only = ph::FunctionReads::CellsOnly;
  app.RegisterFunction(
      "CurrentPrice", [](std::vector<Variant>&) { return Variant(""); }, cells_only);
  app.RegisterFunction(
      "CurrentValue",
      [](std::vector<Variant>& args) {
        return args.size() < 3 ? Variant(0.0) : SumWhere(args[1], args[2], SymbolMark, -2);
      },
      cells_only);
  // The library writes (A, B, X); a two-range call (B, X) is read the same way.
  app.RegisterFunction(
      "TotalCurrentValue",
      [](std::vector<Variant>& args) {
        return args.size() < 2 ? Variant(0.0)
                               : SumWhere(args[args.size() - 2], args[args.size() - 1], GroupMark);
      },
      cells_only);
  app.RegisterFunction(
      "SumTotalTotal",
      [](std::vector<Variant>& args) {
        return args.size() < 2 ? Variant(0.0) : SumInTotalCurrency(args[0], args[1]);
      },
      cells_only);
}

}  // namespace addins
