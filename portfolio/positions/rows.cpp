// Placing a deal into the position rows: the group row, the symbol row and the tranche row,
// each a copy of the template row inserted above its anchor, then the order, the recount, the
// defaults of the next deal and the journal row.
#include <optional>
#include <string>
#include <vector>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/strings.h"
#include "position_order.h"
#include "row_order.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;

namespace {

bool NoText(const Variant& value) {
  return value.IsEmpty() || (value.IsString() && value.AsString().empty());
}

// The date part of a value that reads as a date.
Variant DatePart(const Variant& value) {
  const double day = pa::CDate(value);
  return Variant::Date(pr::DateSerial(pr::Year(day), pr::Month(day), pr::Day(day)));
}

[[noreturn]] void Refuse(const std::string& what) {
  pa::RaiseError(pa::errnum::InvalidProcedureCall, "The deal has no " + what + "; nothing was placed.");
}

// The sheet row of the portfolio's total row, below every position row: each row inserted above
// it moves it down by one.
std::int32_t TotalRow(CPortfolio& owner, const std::string& workbook, const std::string& sheet) {
  Ref<ph::Worksheet> ws = owner.WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet));
  return ws->Range(Variant(sheet + "Total"))->Row();
}

// The value the template row gives the column (1 = A) of every new position row.
Variant TemplateValue(CPortfolio& owner, std::int32_t column) {
  try {
    return owner.AddinWorkbook()
        .Worksheets()
        ->Item(Variant("Portfolio"))
        ->Range(Variant("A6"))
        ->Cells(1, column)
        ->Value2();
  } catch (const pa::Error&) {
    pa::Err().Clear();  // no template: the copy fails and says so
    return Variant();
  }
}

}  // namespace

// Inserts a copy of the template row above `anchor_row` (a sheet row) across the title row's
// columns and colours it; the inserted row's sheet row is returned. When the host did not insert
// the row (a protected or full sheet, the user answering the error with Abort or Ignore), `row`
// stays unset and 0 is returned: the anchor row is an existing row, never to be written over.
static std::int32_t InsertTemplateRow(CPortfolio& owner, TracedProcedure& frame, const std::string& workbook,
                                      const std::string& sheet, std::int32_t anchor_row, std::int32_t fill,
                                      std::int32_t font, Ref<ph::Range>& row) {
  std::int32_t columns = 0;
  std::int32_t total = 0;
  frame.Step([&] {
    Ref<ph::Worksheet> ws = owner.WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet));
    columns = ws->Range(Variant(sheet + "LineTitle"))->Columns()->Count();
    total = TotalRow(owner, workbook, sheet);
  });
  if (frame.Aborted()) return 0;
  frame.Step([&] {
    Ref<ph::Worksheet> ws = owner.WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet));
    const std::string target =
        ws->Range(Variant(ws->Cells(anchor_row, 1)), Variant(ws->Cells(anchor_row, columns)))
            ->Address(false, false);
    owner.myCopyRange(workbook, sheet, "A6:Q6", target);
    if (TotalRow(owner, workbook, sheet) != total + 1) return;
    row = ws->Range(Variant(ws->Cells(anchor_row, 1)), Variant(ws->Cells(anchor_row, columns)));
  });
  if (!row) return 0;
  frame.Step([&] { owner.PortfolioInteriorColor(*row, fill); });
  frame.Step([&] { owner.PortfolioFontColor(*row, font); });
  return anchor_row;
}

// The group row at `at` (a sheet row), or directly below the title row for 0.
static void PlaceGroupRow(CPortfolio& owner, const std::string& myWorkbookName, const std::string& mySheet,
                          const Variant& myGroupName, std::int32_t at) {
  TracedProcedure frame(ErrHandler(), Trace("AddNewGroup"));
  std::int32_t anchor = at;
  frame.Step([&] {
    if (anchor != 0) return;
    Ref<ph::Worksheet> ws = owner.WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
    anchor = ws->Range(Variant(mySheet + "LineTitle"))->Row() + 1;
  });
  if (frame.Aborted()) return;
  Ref<ph::Range> row;
  InsertTemplateRow(owner, frame, myWorkbookName, mySheet, anchor, owner.CommonBackColor(),
                    owner.CommonForeColor(), row);
  if (frame.Aborted() || !row) return;
  frame.Step([&] { WriteText(*row->Cells(1, kGroupColumn), pa::CStr(myGroupName)); });
  frame.Step([&] { WriteText(*row->Cells(1, kSymbolColumn), kTenSpaces); });
  frame.Step([&] { owner.WorksheetNumberFormat(myWorkbookName, mySheet, row->Address(), ""); });
  frame.Exit();
}

void CPortfolio::AddNewGroup(const std::string& myWorkbookName, const std::string& mySheet,
                             const Variant& myGroupName) {
  PlaceGroupRow(*this, myWorkbookName, mySheet, myGroupName, 0);
}

// The symbol row at `at` (a sheet row), or directly below the group's row for 0.
static void PlaceSymbolRow(CPortfolio& owner, const std::string& myWorkbookName, const std::string& mySheet,
                           const Variant& myGroupName, const Variant& myTikker, const std::string& myActive,
                           const std::string& myUnderlyineTicker, const std::string& myExperation,
                           const std::string& myPriceSource, std::int32_t at) {
  TracedProcedure frame(ErrHandler(), Trace("AddNewGroupTikker"));
  std::int32_t anchor = at;
  frame.Step([&] {
    if (anchor != 0) return;
    const std::string group = owner.AddressGroup(myWorkbookName, mySheet, myGroupName);
    Ref<ph::Worksheet> ws = owner.WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
    anchor = ws->Range(Variant(group))->Row() + 1;  // 1004 for a group without its row
  });
  if (frame.Aborted()) return;
  Ref<ph::Range> row;
  InsertTemplateRow(owner, frame, myWorkbookName, mySheet, anchor, owner.GroupBackColor(),
                    owner.GroupForeColor(), row);
  if (frame.Aborted() || !row) return;
  const Variant hidden(owner.GroupBackColor());
  frame.Step([&] {
    WriteText(*row->Cells(1, kGroupColumn), pa::CStr(myGroupName));
    row->Cells(1, kGroupColumn)->SetNumberFormat(Variant("@"));
    row->Cells(1, kGroupColumn)->Font()->SetColor(hidden);
  });
  frame.Step([&] {
    WriteText(*row->Cells(1, kSymbolColumn), pr::UCase(pa::CStr(myTikker)));
    row->Cells(1, kSymbolColumn)->SetNumberFormat(Variant("@"));
  });
  frame.Step([&] {
    row->Cells(1, kDateColumn)->SetFormula(Variant(1.0));
    row->Cells(1, kDateColumn)->Font()->SetColor(hidden);
  });
  frame.Step([&] {
    if (!myUnderlyineTicker.empty()) WriteText(*row->Cells(1, kUnderlyingOrStrikeColumn), myUnderlyineTicker);
  });
  frame.Step([&] {
    const bool derivative = IsDerivativeKind(owner, myActive);
    if (derivative && pa::IsDate(Variant(myExperation)))
      row->Cells(1, kDividendOrExpiryColumn)->SetFormula(DatePart(Variant(myExperation)));
  });
  frame.Step([&] {
    WriteText(*row->Cells(1, kKindColumn), myActive);
    row->Cells(1, kKindColumn)->Font()->SetColor(hidden);
  });
  frame.Step([&] { row->Cells(1, kQuantityColumn)->Font()->SetColor(hidden); });
  frame.Step([&] { WriteText(*row->Cells(1, kPriceSourceColumn), myPriceSource); });
  frame.Step([&] { owner.WorksheetNumberFormat(myWorkbookName, mySheet, row->Address(), ""); });
  frame.Exit();
}

void CPortfolio::AddNewGroupTikker(const std::string& myWorkbookName, const std::string& mySheet,
                                   const Variant& myGroupName, const Variant& myTikker,
                                   const std::string& myActive, const std::string& myUnderlyineTicker,
                                   const std::string& myExperation, const std::string& myPriceSource) {
  PlaceSymbolRow(*this, myWorkbookName, mySheet, myGroupName, myTikker, myActive, myUnderlyineTicker,
                 myExperation, myPriceSource, 0);
}

// The tranche row at `at` (a sheet row), or directly below the symbol's block for 0.
static void PlaceTrancheRow(CPortfolio& owner, const std::string& myWorkbookName, const std::string& mySheet,
                            const std::string& myLongShort, const Variant& myTikker, const Variant& myDate,
                            const Variant& myNumber, const Variant& myPrice, const Variant& myCommission,
                            const Variant& myTime, const Variant& myGroupName, const std::string& myActive,
                            const Variant& myDividendDate, const Variant& myStrike,
                            const std::string& myPriceSource, std::int32_t at) {
  TracedProcedure frame(ErrHandler(), Trace("AddNewTikker"));
  std::int32_t anchor = at;
  frame.Step([&] {
    if (anchor != 0) return;
    const Variant last = owner.AddressGroupSymbol(myWorkbookName, mySheet, myGroupName, myTikker, myActive);
    Ref<ph::Worksheet> ws = owner.WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
    anchor = ws->Range(Variant(pa::CStr(last)))->Row() + 1;
  });
  if (frame.Aborted()) return;
  Ref<ph::Range> row;
  InsertTemplateRow(owner, frame, myWorkbookName, mySheet, anchor, owner.GroupBackColor(),
                    owner.TickerForeColorP(), row);
  if (frame.Aborted() || !row) return;
  const Variant hidden(owner.GroupBackColor());
  auto cell = [&](std::int32_t column) { return row->Cells(1, column); };
  frame.Step([&] {
    WriteText(*cell(1), pa::CStr(myGroupName));
    cell(1)->SetNumberFormat(Variant("@"));
    cell(1)->Font()->SetColor(hidden);
  });
  frame.Step([&] {
    WriteText(*cell(2), pr::UCase(pa::CStr(myTikker)));
    cell(2)->SetNumberFormat(Variant("@"));
    cell(2)->Font()->SetColor(hidden);
  });
  frame.Step([&] { cell(3)->SetFormula(DealDateTime(myDate, myTime)); });
  frame.Step([&] {
    const bool dividends = myActive == owner.TWP(kStocks) || myActive == owner.TWP(kFunds);
    if (dividends && pa::IsDate(myDividendDate)) cell(4)->SetFormula(DatePart(myDividendDate));
  });
  frame.Step([&] { WriteText(*cell(5), myLongShort); });
  frame.Step([&] { WriteText(*cell(6), myActive); });
  const bool option = IsOptionKind(owner, myActive);
  frame.Step([&] {
    if (option) cell(13)->SetFormula(Variant(kOptionValueFormula));
  });
  frame.Step([&] {
    if (!NoText(myStrike)) cell(7)->SetFormula(Variant(Round4(pa::CDbl(myStrike))));
  });
  frame.Step([&] {
    const double quantity = Round4(pa::CDbl(myNumber));
    if (IsLongSide(owner, myLongShort))
      cell(8)->SetFormula(Variant(quantity));
    else if (IsShortSide(owner, myLongShort))
      cell(8)->SetFormula(Variant(-quantity));
  });
  frame.Step([&] { cell(9)->SetFormula(Variant(Round4(pa::CDbl(myPrice)))); });
  frame.Step([&] { cell(10)->SetFormula(Variant(pa::CDbl(myCommission))); });
  frame.Step([&] {
    const Variant held = cell(8)->Value2();
    const double quantity = held.IsEmpty() ? 0.0 : pa::CDbl(held);
    const double cost = pa::CDbl(myCommission) + pa::CDbl(myPrice) * (option ? 100.0 : 1.0) * quantity;
    cell(11)->SetFormula(Variant(Round4(cost)));
  });
  frame.Step([&] { WriteText(*cell(17), myPriceSource); });
  frame.Step([&] { owner.WorksheetNumberFormat(myWorkbookName, mySheet, row->Address(), ""); });
  frame.Exit();
}

void CPortfolio::AddNewTikker(const std::string& myWorkbookName, const std::string& mySheet,
                              const std::string& myLongShort, const Variant& myTikker, const Variant& myDate,
                              const Variant& myNumber, const Variant& myPrice, const Variant& myCommission,
                              const Variant& myTime, const Variant& myGroupName, const std::string& myActive,
                              const Variant& myDividendDate, const Variant& myStrike,
                              const std::string& myPriceSource) {
  PlaceTrancheRow(*this, myWorkbookName, mySheet, myLongShort, myTikker, myDate, myNumber, myPrice,
                  myCommission, myTime, myGroupName, myActive, myDividendDate, myStrike, myPriceSource, 0);
}

bool CPortfolio::AddLine(const std::string& myWorkbookName, const std::string& mySheet,
                         const std::string& myLongShort, const std::string& myTikker, const Variant& myDate,
                         const Variant& myNumber, const Variant& myPrice, const Variant& myCommission,
                         const Variant& myTime, const std::string& myGroupName, const std::string& myActive,
                         const Variant& myDividendDate, const std::string& myUnderlyineTicker,
                         const Variant& myStrike, const std::string& myExperation,
                         const std::string& myBuySell, const std::string& myPriceSource) {
  TracedProcedure frame(ErrHandler(), Trace("AddLine"));
  // Everything the rows need is checked and converted before the first row goes in, so that a
  // refused deal leaves the sheet as it was.
  bool checked = false;
  frame.Step([&] {
    if (myWorkbookName.empty()) Refuse("workbook");
    if (mySheet.empty()) Refuse("portfolio sheet");
    if (myGroupName.empty()) Refuse("group");
    if (myTikker.empty()) Refuse("symbol");
    if (myActive.empty()) Refuse("asset kind");
    pa::CDbl(myNumber);
    pa::CDbl(myPrice);
    pa::CDbl(myCommission);
    if (!NoText(myStrike)) pa::CDbl(myStrike);
    for (const Variant* value : {&myNumber, &myPrice, &myCommission, &myStrike})
      if (TooLargeForDeal(*value))
        Refuse("quantity, price, commission or strike small enough to make its amounts");
    DealDateTime(myDate, myTime);
    if (!DealDayOnTheSheet(myDate)) Refuse("day from 1/1/1900 on");
    WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet))->Range(Variant(mySheet + "LineTitle"));
    checked = true;
  });
  if (!checked) return frame.Result(false);

  // Each row this deal needs moves the total row down by one; a row the host refused leaves it
  // where it was, and what the deal inserted before goes again.
  std::int32_t total = 0;
  std::int32_t made = 0;  // rows inserted so far
  bool new_group = false, new_symbol = false, group_made = false, symbol_made = false;
  frame.Step([&] { total = TotalRow(*this, myWorkbookName, mySheet); });
  // Whether the row just asked for is in.
  auto inserted = [&] {
    bool in = false;
    frame.Step([&] { in = TotalRow(*this, myWorkbookName, mySheet) == total + made + 1; });
    if (in) ++made;
    return in;
  };
  auto take_back = [&](const std::string& group_name) {
    if (frame.Aborted()) return false;
    frame.Step([&] {
      Ref<ph::Worksheet> ws = WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
      const std::int32_t columns = ws->Range(Variant(mySheet + "LineTitle"))->Columns()->Count();
      auto remove = [&](const std::string& address) {
        const std::int32_t at = ws->Range(Variant(address))->Row();
        ws->Range(Variant(ws->Cells(at, 1)), Variant(ws->Cells(at, columns)))
            ->Delete(Variant(ph::xl::ShiftUp));
      };
      if (symbol_made)
        remove(pa::CStr(
            AddressGroupSymbol(myWorkbookName, mySheet, Variant(group_name), Variant(myTikker), myActive)));
      if (group_made) remove(AddressGroup(myWorkbookName, mySheet, Variant(group_name)));
    });
    frame.Step([&] { myBreak(116, myTikker, mySheet); });
    return frame.Result(false);
  };
  if (frame.Aborted()) return false;

  // Rows of a group carry the spelling of its group row.
  std::string group = myGroupName;
  // Where the sorts would put each new row, when the position rows are in order: the row goes
  // straight there and the sorts are left out. A sheet whose rows are out of order, or whose
  // keys do not tell (a group whose rows lost their group row), is sorted as a whole.
  const bool foresee = !WholeSorts::On();
  Ref<ph::Worksheet> ws;
  std::int32_t top = 0;
  bool mixed_group = false;  // rows of the group without its group row
  frame.Step([&] {
    ws = WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
    top = ws->Range(Variant(mySheet + "LineTitle"))->Row() + 1;
    const bool found = FindGroupSheet(myWorkbookName, mySheet, myGroupName);
    new_group = !found || AddressGroup(myWorkbookName, mySheet, Variant(myGroupName)).empty();
    mixed_group = found && new_group;
  });
  if (frame.Aborted() || !ws) return false;
  auto spelling = [&] {
    frame.Step([&] {
      const std::string address = AddressGroup(myWorkbookName, mySheet, Variant(myGroupName));
      if (address.empty()) return;
      group = pa::CStr(ws->Range(Variant(address))->Value());
    });
  };
  if (!new_group) spelling();
  frame.Step([&] { new_symbol = !FindTikkerSheet(myWorkbookName, mySheet, myTikker, group, myActive); });
  const std::vector<Variant> group_keys = {Variant(myGroupName), Variant(kTenSpaces), TemplateValue(*this, 3),
                                           TemplateValue(*this, 6)};
  auto symbol_keys = [&] {
    return std::vector<Variant>{Variant(group), Variant(pr::UCase(myTikker)), Variant(1.0),
                                Variant(myActive)};
  };
  // Working out a place is no step of the booking: what fails there leaves the row to the sort.
  auto quietly = [](auto&& work) {
    try {
      work();
    } catch (const pa::Error&) {
      pa::Err().Clear();
    }
  };
  // The rows of a new group and symbol, or the order left as it is.
  std::optional<std::vector<std::int32_t>> places;
  if (foresee && !mixed_group)
    quietly([&] {
      PositionOrder order(*ws, mySheet);
      if (new_group) {
        order.Insert(top, group_keys);
        order.Insert(top + 1, symbol_keys());
      } else if (new_symbol) {
        order.Insert(ws->Range(Variant(AddressGroup(myWorkbookName, mySheet, Variant(group))))->Row() + 1,
                     symbol_keys());
      }
      places = order.Places();
      if (places && new_group && (*places)[1] < (*places)[0]) places.reset();
    });
  if (new_group) {
    frame.Step([&] {
      PlaceGroupRow(*this, myWorkbookName, mySheet, Variant(myGroupName), places ? (*places)[0] : 0);
    });
    if (!(group_made = inserted())) return take_back(group);
    spelling();
  }
  if (new_symbol) {
    const std::int32_t at = !places ? 0 : (*places)[new_group ? 1 : 0];
    frame.Step([&] {
      PlaceSymbolRow(*this, myWorkbookName, mySheet, Variant(group), Variant(myTikker), myActive,
                     myUnderlyineTicker, myExperation, myPriceSource, at);
    });
    if (!(symbol_made = inserted())) return take_back(group);
  }
  frame.Step([&] {
    // Rows that hold other keys than foreseen (a template that stores them otherwise) are put
    // in order by the sort after all.
    bool in_place = places.has_value();
    if (in_place && new_group) in_place = PositionOrder::Holds(*ws, 1, (*places)[0], group_keys);
    if (in_place && new_symbol)
      in_place = PositionOrder::Holds(*ws, 1, (*places)[new_group ? 1 : 0], symbol_keys());
    if (!in_place) SortGroupSymbolTikker(myWorkbookName, mySheet);
  });
  std::vector<Variant> tranche_keys;
  std::int32_t tranche_at = 0;
  if (foresee)
    quietly([&] {
      double stamp = pa::CDate(DealDateTime(myDate, myTime));
      if (stamp >= 1 && stamp < 61) stamp -= 1;  // the sheet's serial of a day before March 1900
      tranche_keys = {Variant(group), Variant(pr::UCase(myTikker)), Variant(stamp), Variant(myActive)};
      const Variant last =
          AddressGroupSymbol(myWorkbookName, mySheet, Variant(group), Variant(myTikker), myActive);
      PositionOrder order(*ws, mySheet);
      order.Insert(ws->Range(Variant(pa::CStr(last)))->Row() + 1, tranche_keys);
      if (const auto at = order.Places()) tranche_at = at->front();
    });
  frame.Step([&] {
    PlaceTrancheRow(*this, myWorkbookName, mySheet, myLongShort, Variant(myTikker), myDate, myNumber, myPrice,
                    myCommission, myTime, Variant(group), myActive, myDividendDate, myStrike, myPriceSource,
                    tranche_at);
  });
  if (!inserted()) return take_back(group);
  frame.Step([&] {
    if (tranche_at == 0 || !PositionOrder::Holds(*ws, 1, tranche_at, tranche_keys))
      SortGroupSymbolTikker(myWorkbookName, mySheet);
  });
  frame.Step([&] { CountAll(myWorkbookName, mySheet); });
  frame.Step([&] {
    SetProperty(myWorkbookName, "GroupName_" + mySheet, group);
    SetProperty(myWorkbookName, "Active" + mySheet, myActive);
    SetProperty(myWorkbookName, "PriceSource" + mySheet, myPriceSource);
  });
  std::string operation = myBuySell;
  frame.Step([&] {
    if (PrimaryPut() != kDealCurrentHolding) return;
    operation = IsLongSide(*this, myLongShort) ? TWP(kLongHolding) : TWP(kShortHolding);
  });
  frame.Step([&] {
    AddTranzTable(myWorkbookName, mySheet, Variant(myTikker), myDate, myTime, myNumber, myPrice, myCommission,
                  Variant(group), Variant(myActive), operation, false);
  });
  return frame.Result(true);
}

}  // namespace hdvo
