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
    if (TotalRow(owner, workbook, sheet) != total + 1) return KeptKeys::Drop();
    KeptKeys::RowInserted(*ws, anchor_row);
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
    cell(kGroupColumn)->SetNumberFormat(Variant("@"));
    cell(kGroupColumn)->Font()->SetColor(hidden);
  });
  frame.Step([&] {
    WriteText(*cell(2), pr::UCase(pa::CStr(myTikker)));
    cell(kSymbolColumn)->SetNumberFormat(Variant("@"));
    cell(kSymbolColumn)->Font()->SetColor(hidden);
  });
  frame.Step([&] { cell(kDateColumn)->SetFormula(DealDateTime(myDate, myTime)); });
  frame.Step([&] {
    const bool dividends = myActive == owner.TWP(kStocks) || myActive == owner.TWP(kFunds);
    if (dividends && pa::IsDate(myDividendDate))
      cell(kDividendOrExpiryColumn)->SetFormula(DatePart(myDividendDate));
  });
  frame.Step([&] { WriteText(*cell(5), myLongShort); });
  frame.Step([&] { WriteText(*cell(6), myActive); });
  const bool option = IsOptionKind(owner, myActive);
  frame.Step([&] {
    if (option) cell(kValueColumn)->SetFormula(Variant(kOptionValueFormula));
  });
  frame.Step([&] {
    if (!NoText(myStrike)) cell(kUnderlyingOrStrikeColumn)->SetFormula(Variant(Round4(pa::CDbl(myStrike))));
  });
  frame.Step([&] {
    const double quantity = Round4(pa::CDbl(myNumber));
    if (IsLongSide(owner, myLongShort))
      cell(kQuantityColumn)->SetFormula(Variant(quantity));
    else if (IsShortSide(owner, myLongShort))
      cell(kQuantityColumn)->SetFormula(Variant(-quantity));
  });
  frame.Step([&] { cell(kPriceColumn)->SetFormula(Variant(Round4(pa::CDbl(myPrice)))); });
  frame.Step([&] { cell(kCommissionColumn)->SetFormula(Variant(pa::CDbl(myCommission))); });
  frame.Step([&] {
    const Variant held = cell(kQuantityColumn)->Value2();
    const double quantity = held.IsEmpty() ? 0.0 : pa::CDbl(held);
    const double cost = pa::CDbl(myCommission) + pa::CDbl(myPrice) * (option ? 100.0 : 1.0) * quantity;
    cell(kCostColumn)->SetFormula(Variant(Round4(cost)));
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

namespace {

// The arguments of a deal line, as `AddLine` was given them.
struct DealLine {
  const std::string& workbook;
  const std::string& sheet;
  const std::string& longShort;
  const std::string& tikker;
  const Variant& date;
  const Variant& number;
  const Variant& price;
  const Variant& commission;
  const Variant& time;
  const std::string& groupName;
  const std::string& active;
  const Variant& dividendDate;
  const std::string& underlyingTicker;
  const Variant& strike;
  const std::string& expiration;
  const std::string& buySell;
  const std::string& priceSource;
};

// Everything the rows need is checked and converted before the first row goes in, so that a
// refused deal leaves the sheet as it was.
bool DealChecked(CPortfolio& owner, TracedProcedure& frame, const DealLine& d) {
  bool checked = false;
  frame.Step([&] {
    if (d.workbook.empty()) Refuse("workbook");
    if (d.sheet.empty()) Refuse("portfolio sheet");
    if (d.groupName.empty()) Refuse("group");
    if (d.tikker.empty()) Refuse("symbol");
    if (d.active.empty()) Refuse("asset kind");
    pa::CDbl(d.number);
    pa::CDbl(d.price);
    pa::CDbl(d.commission);
    if (!NoText(d.strike)) pa::CDbl(d.strike);
    for (const Variant* value : {&d.number, &d.price, &d.commission, &d.strike})
      if (TooLargeForDeal(*value))
        Refuse("quantity, price, commission or strike small enough to make its amounts");
    DealDateTime(d.date, d.time);
    if (!DealDayOnTheSheet(d.date)) Refuse("day from 1/1/1900 on");
    owner.WorkbookNamed(d.workbook)
        .Worksheets()
        ->Item(Variant(d.sheet))
        ->Range(Variant(d.sheet + "LineTitle"));
    checked = true;
  });
  return checked;
}

// Each row this deal needs moves the total row down by one; a row the host refused leaves it
// where it was, and what the deal inserted before goes again.
class RowsMade {
 public:
  RowsMade(CPortfolio& owner, TracedProcedure& frame, const DealLine& d)
      : owner_(owner), frame_(frame), d_(d) {
    frame_.Step([&] { total_ = TotalRow(owner_, d_.workbook, d_.sheet); });
  }

  // Whether the row just asked for is in.
  bool inserted() {
    bool in = false;
    frame_.Step([&] { in = TotalRow(owner_, d_.workbook, d_.sheet) == total_ + made_ + 1; });
    if (in) ++made_;
    return in;
  }

  // The group and symbol rows this deal made go again (message 116); False.
  bool take_back(const std::string& group_name) {
    KeptKeys::Drop();
    if (frame_.Aborted()) return false;
    frame_.Step([&] {
      Ref<ph::Worksheet> ws = owner_.WorkbookNamed(d_.workbook).Worksheets()->Item(Variant(d_.sheet));
      const std::int32_t columns = ws->Range(Variant(d_.sheet + "LineTitle"))->Columns()->Count();
      auto remove = [&](const std::string& address) {
        const std::int32_t at = ws->Range(Variant(address))->Row();
        ws->Range(Variant(ws->Cells(at, 1)), Variant(ws->Cells(at, columns)))
            ->Delete(Variant(ph::xl::ShiftUp));
      };
      if (symbol_made)
        remove(pa::CStr(owner_.AddressGroupSymbol(d_.workbook, d_.sheet, Variant(group_name),
                                                  Variant(d_.tikker), d_.active)));
      if (group_made) remove(owner_.AddressGroup(d_.workbook, d_.sheet, Variant(group_name)));
    });
    frame_.Step([&] { owner_.myBreak(116, d_.tikker, d_.sheet); });
    return frame_.Result(false);
  }

  bool group_made = false, symbol_made = false;

 private:
  CPortfolio& owner_;
  TracedProcedure& frame_;
  const DealLine& d_;
  std::int32_t total_ = 0;
  std::int32_t made_ = 0;  // rows inserted so far
};

// Where the deal's rows go on the sheet.
struct LinePlace {
  Ref<ph::Worksheet> ws;
  std::int32_t top = 0;      // the first position row
  std::string group;         // rows of a group carry the spelling of its group row
  bool new_group = false;    // the group has no group row yet
  bool mixed_group = false;  // rows of the group without its group row
  bool new_symbol = false;
};

// The sheet, and whether the deal needs a group row and a symbol row.
bool FindPlace(CPortfolio& owner, TracedProcedure& frame, const DealLine& d, LinePlace& p) {
  frame.Step([&] {
    p.ws = owner.WorkbookNamed(d.workbook).Worksheets()->Item(Variant(d.sheet));
    p.top = p.ws->Range(Variant(d.sheet + "LineTitle"))->Row() + 1;
    const bool found = owner.FindGroupSheet(d.workbook, d.sheet, d.groupName);
    p.new_group = !found || owner.AddressGroup(d.workbook, d.sheet, Variant(d.groupName)).empty();
    p.mixed_group = found && p.new_group;
  });
  return !frame.Aborted() && p.ws;
}

// The group's spelling as its group row has it.
void TakeGroupSpelling(CPortfolio& owner, TracedProcedure& frame, const DealLine& d, LinePlace& p) {
  frame.Step([&] {
    const std::string address = owner.AddressGroup(d.workbook, d.sheet, Variant(d.groupName));
    if (address.empty()) return;
    p.group = pa::CStr(p.ws->Range(Variant(address))->Value());
  });
}

std::vector<Variant> SymbolKeys(const DealLine& d, const LinePlace& p) {
  return std::vector<Variant>{Variant(p.group), Variant(pr::UCase(d.tikker)), Variant(1.0),
                              Variant(d.active)};
}

// Working out a place is no step of the booking: what fails there leaves the row to the sort.
template <typename Work>
void Quietly(Work&& work) {
  try {
    work();
  } catch (const pa::Error&) {
    pa::Err().Clear();
  }
}

// The rows of a new group and symbol, or the order left as it is; none where the sort must
// decide.
std::optional<std::vector<std::int32_t>> ForeseeGroupAndSymbol(CPortfolio& owner, const DealLine& d,
                                                               const LinePlace& p,
                                                               const std::vector<Variant>& group_keys) {
  std::optional<std::vector<std::int32_t>> places;
  Quietly([&] {
    const BodyRows rows(owner, d.workbook, d.sheet, kKindColumn);
    PositionOrder order(rows, d.sheet);
    if (p.new_group) {
      order.Insert(p.top, group_keys);
      order.Insert(p.top + 1, SymbolKeys(d, p));
    } else if (p.new_symbol) {
      order.Insert(p.ws->Range(Variant(owner.AddressGroup(d.workbook, d.sheet, Variant(p.group))))->Row() + 1,
                   SymbolKeys(d, p));
    }
    places = order.Places();
    if (places && p.new_group && (*places)[1] < (*places)[0]) places.reset();
  });
  return places;
}

// The tranche row's place and keys, when the position rows are in order (place 0 otherwise).
std::int32_t ForeseeTranche(CPortfolio& owner, const DealLine& d, const LinePlace& p,
                            std::vector<Variant>& tranche_keys) {
  std::int32_t tranche_at = 0;
  Quietly([&] {
    double stamp = pa::CDate(DealDateTime(d.date, d.time));
    if (stamp >= 1 && stamp < 61) stamp -= 1;  // the sheet's serial of a day before March 1900
    tranche_keys = {Variant(p.group), Variant(pr::UCase(d.tikker)), Variant(stamp), Variant(d.active)};
    // The look-up of the block and the keys read the rows once.
    const SharedBodyReads shared;
    const Variant last =
        owner.AddressGroupSymbol(d.workbook, d.sheet, Variant(p.group), Variant(d.tikker), d.active);
    const BodyRows rows(owner, d.workbook, d.sheet, kKindColumn);
    PositionOrder order(rows, d.sheet);
    order.Insert(p.ws->Range(Variant(pa::CStr(last)))->Row() + 1, tranche_keys);
    if (const auto at = order.Places()) tranche_at = at->front();
  });
  return tranche_at;
}

// With its rows in: the recount, the defaults of the next deal and the journal row.
void RecordDeal(CPortfolio& owner, TracedProcedure& frame, const DealLine& d, const std::string& group,
                bool in_order) {
  frame.Step([&] { owner.CountBooking(d.workbook, d.sheet, group, d.tikker, d.active, in_order); });
  frame.Step([&] {
    owner.SetProperty(d.workbook, "GroupName_" + d.sheet, group);
    owner.SetProperty(d.workbook, "Active" + d.sheet, d.active);
    owner.SetProperty(d.workbook, "PriceSource" + d.sheet, d.priceSource);
  });
  std::string operation = d.buySell;
  frame.Step([&] {
    if (owner.PrimaryPut() != kDealCurrentHolding) return;
    operation = IsLongSide(owner, d.longShort) ? owner.TWP(kLongHolding) : owner.TWP(kShortHolding);
  });
  frame.Step([&] {
    owner.AddTranzTable(d.workbook, d.sheet, Variant(d.tikker), d.date, d.time, d.number, d.price,
                        d.commission, Variant(group), Variant(d.active), operation, false);
  });
}

}  // namespace

bool CPortfolio::AddLine(const std::string& myWorkbookName, const std::string& mySheet,
                         const std::string& myLongShort, const std::string& myTikker, const Variant& myDate,
                         const Variant& myNumber, const Variant& myPrice, const Variant& myCommission,
                         const Variant& myTime, const std::string& myGroupName, const std::string& myActive,
                         const Variant& myDividendDate, const std::string& myUnderlyineTicker,
                         const Variant& myStrike, const std::string& myExperation,
                         const std::string& myBuySell, const std::string& myPriceSource) {
  TracedProcedure frame(ErrHandler(), Trace("AddLine"));
  const DealLine d{myWorkbookName, mySheet,        myLongShort,        myTikker, myDate,
                   myNumber,       myPrice,        myCommission,       myTime,   myGroupName,
                   myActive,       myDividendDate, myUnderlyineTicker, myStrike, myExperation,
                   myBuySell,      myPriceSource};
  // The booking's look-ups read the key columns once and are told of the rows it writes, as
  // within an import; a booking alone reads them anew when it begins.
  struct KeysRun {
    KeysRun() { KeptKeys::BeginRun(); }
    ~KeysRun() { KeptKeys::EndRun(); }
    KeysRun(const KeysRun&) = delete;
    KeysRun& operator=(const KeysRun&) = delete;
  } keys_run;
  if (!DealChecked(*this, frame, d)) return frame.Result(false);
  // The keys kept for a run take this deal's rows as they stand once it is booked, and go on
  // any failure.
  struct KeysAfter {
    bool booked = false;
    ~KeysAfter() {
      if (booked)
        KeptKeys::Settle();
      else
        KeptKeys::Drop();
    }
  } keys_after;

  RowsMade rows(*this, frame, d);
  if (frame.Aborted()) return false;

  // Where the sorts would put each new row, when the position rows are in order: the row goes
  // straight there and the sorts are left out. A sheet whose rows are out of order, or whose
  // keys do not tell (a group whose rows lost their group row), is sorted as a whole.
  const bool foresee = !WholeSorts::On();
  LinePlace p;
  p.group = myGroupName;
  std::vector<Variant> group_keys;
  std::optional<std::vector<std::int32_t>> places;
  {
    // The look-ups before the first row goes in write nothing: they read the rows once.
    const SharedBodyReads shared;
    if (!FindPlace(*this, frame, d, p)) return false;
    if (!p.new_group) TakeGroupSpelling(*this, frame, d, p);
    frame.Step(
        [&] { p.new_symbol = !FindTikkerSheet(myWorkbookName, mySheet, myTikker, p.group, myActive); });
    group_keys = {Variant(myGroupName), Variant(kTenSpaces), TemplateValue(*this, kDateColumn),
                  TemplateValue(*this, kKindColumn)};
    if (foresee && !p.mixed_group) places = ForeseeGroupAndSymbol(*this, d, p, group_keys);
  }
  if (p.new_group) {
    frame.Step([&] {
      PlaceGroupRow(*this, myWorkbookName, mySheet, Variant(myGroupName), places ? (*places)[0] : 0);
    });
    if (!(rows.group_made = rows.inserted())) return rows.take_back(p.group);
    TakeGroupSpelling(*this, frame, d, p);
  }
  if (p.new_symbol) {
    const std::int32_t at = !places ? 0 : (*places)[p.new_group ? 1 : 0];
    frame.Step([&] {
      PlaceSymbolRow(*this, myWorkbookName, mySheet, Variant(p.group), Variant(myTikker), myActive,
                     myUnderlyineTicker, myExperation, myPriceSource, at);
    });
    if (!(rows.symbol_made = rows.inserted())) return rows.take_back(p.group);
  }
  bool sorted = false;  // the sort put the rows in order: the recount counts them all
  frame.Step([&] {
    // Rows that hold other keys than foreseen (a template that stores them otherwise) are put
    // in order by the sort after all.
    bool in_place = places.has_value();
    if (in_place && p.new_group) in_place = PositionOrder::Holds(*p.ws, 1, (*places)[0], group_keys);
    if (in_place && p.new_symbol)
      in_place = PositionOrder::Holds(*p.ws, 1, (*places)[p.new_group ? 1 : 0], SymbolKeys(d, p));
    if (!in_place) {
      sorted = true;
      SortGroupSymbolTikker(myWorkbookName, mySheet);
    }
  });
  std::vector<Variant> tranche_keys;
  const std::int32_t tranche_at = foresee ? ForeseeTranche(*this, d, p, tranche_keys) : 0;
  frame.Step([&] {
    PlaceTrancheRow(*this, myWorkbookName, mySheet, myLongShort, Variant(myTikker), myDate, myNumber, myPrice,
                    myCommission, myTime, Variant(p.group), myActive, myDividendDate, myStrike, myPriceSource,
                    tranche_at);
  });
  if (!rows.inserted()) return rows.take_back(p.group);
  frame.Step([&] {
    if (tranche_at == 0 || !PositionOrder::Holds(*p.ws, 1, tranche_at, tranche_keys)) {
      sorted = true;
      SortGroupSymbolTikker(myWorkbookName, mySheet);
    }
  });
  RecordDeal(*this, frame, d, p.group, !sorted);
  keys_after.booked = !frame.Aborted();
  return frame.Result(true);
}

}  // namespace hdvo
