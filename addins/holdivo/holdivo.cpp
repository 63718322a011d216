// The code of Holdivo.xla: the portfolio add-in's menu commands as macros and the worksheet
// functions of its portfolio sheets. Each command creates Hdvo4.CPortfolio by its ProgID, hands
// it the application, the add-in workbook and its folder, and calls the command by name:
//
//   Application.Run "Holdivo.xla!ShowCreatePortfolio"   (also DeletePortfolio, SettingsHoldivo,
//                                                        ExportPortfolio, ImportPortfolio)
//   Application.Run "Holdivo.xla!Buy"   (also Sell, SellShort, BuyToCover, LongShort,
//                                        Excercise_CloseDerivate, Transfer, PortfolioSplit)
//
// `SumTotalTotal(keys, values)` adds the numbers of `values` (the Total sheet's summary row);
// an error value among them is the result. The position rows' functions are plain sums:
// `CurrentPrice(B, C, H, L)` and `CurrentValue(B, C, M)` of a group row add L or M of the
// symbol rows among their rows (C holding 1), `TotalCurrentValue(A, B, M)` of the totals row
// adds M (or N) of the group rows (B of ten spaces); none reads the cell of its own formula,
// though their ranges hold it.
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

// The numbers of a range (or of a value), an error value the result as soon as one is met.
Variant SumOf(const Variant& argument) {
  double sum = 0;
  auto add = [&](const Variant& value) -> bool {
    if (value.IsError()) return false;
    if (value.IsNumber() && value.Type() != pa::VarType::Boolean) sum += pa::CDbl(value);
    return true;
  };
  if (argument.IsObject() && !argument.IsNothing())
    if (auto* range = dynamic_cast<ph::Range*>(argument.AsObject())) {
      for (std::int32_t i = 1; i <= range->Count(); ++i) {
        const Variant value = range->Item(i)->Value();
        if (!add(value)) return value;
      }
      return Variant(sum);
    }
  if (!add(argument)) return argument;
  return Variant(sum);
}

// The numbers of `values` on the rows where `marks` passes `take`; ranges of one column each.
template <class Take>
Variant SumWhere(const Variant& marks, const Variant& values, Take take) {
  auto* mark_range = marks.IsObject() && !marks.IsNothing() ? dynamic_cast<ph::Range*>(marks.AsObject()) : nullptr;
  auto* value_range = values.IsObject() && !values.IsNothing() ? dynamic_cast<ph::Range*>(values.AsObject()) : nullptr;
  if (!mark_range || !value_range) return Variant(0.0);
  double sum = 0;
  const std::int32_t n = std::min(mark_range->Count(), value_range->Count());
  for (std::int32_t i = 1; i <= n; ++i) {
    if (!take(mark_range->Item(i)->Value2())) continue;
    const Variant value = value_range->Item(i)->Value2();
    if (value.IsError()) return value;
    if (value.IsNumber() && value.Type() != pa::VarType::Boolean) sum += pa::CDbl(value);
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
    templates.Range(Variant(address))->FormatConditions()->Add(ph::xl::CellValue, Variant(op), Variant(formula));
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
  for (const char* command : {"ShowCreatePortfolio", "DeletePortfolio", "SettingsHoldivo", "ExportPortfolio",
                              "ImportPortfolio", "Buy", "Sell", "SellShort", "BuyToCover", "LongShort",
                              "Excercise_CloseDerivate", "Transfer", "PortfolioSplit", "UpdateAllPortfolio",
                              "UpdateAllDividends"}) {
    app.RegisterMacro(book + "!" + command, [state, command](std::vector<Variant>&) {
      return pa::CallByName(*state->NewPortfolio(), command, pa::MemberKind::Method);
    });
  }
  app.RegisterFunction("CurrentPrice", [](std::vector<Variant>& args) {
    return args.size() < 4 ? Variant(0.0) : SumWhere(args[1], args[3], SymbolMark);
  });
  app.RegisterFunction("CurrentValue", [](std::vector<Variant>& args) {
    return args.size() < 3 ? Variant(0.0) : SumWhere(args[1], args[2], SymbolMark);
  });
  app.RegisterFunction("TotalCurrentValue", [](std::vector<Variant>& args) {
    return args.size() < 3 ? Variant(0.0) : SumWhere(args[1], args[2], GroupMark);
  });
  app.RegisterFunction("SumTotalTotal", [](std::vector<Variant>& args) {
    return args.size() < 2 ? Variant(0.0) : SumOf(args[1]);
  });
}

}  // namespace addins
