// Taking tranches back: the tranche rows selected on a portfolio sheet, each with the journal row
// that opened it, go after the user confirmed the journal rows shown; their cash effect is booked
// back and the sheet is tidied and recounted. Nothing changes before the confirmation.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/screen_guards.h"
#include "deal_values.h"
#include "dialog_kept.h"
#include "frm_message.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/system/settings.h"
#include "platform/ui/form.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
namespace pu = platform::ui;

namespace {

// Values per tranche row: columns A to J.
constexpr std::int32_t kTrancheValues = 10;

// What a tranche's side word says about its opening and its cash reversal.
struct SideRule {
  std::string opening;        // the journal's operation word of the opening row
  double sign = 0;            // H times the sign is the quantity the journal holds
  std::string reversal;       // the operation word the cash goes back with
  DealKind kind = kDealOpen;  // the deal kind of the reversal
  double factor = 0;          // H times the factor is the quantity booked back
};

std::optional<SideRule> RuleOf(CPortfolio& pf, const std::string& side) {
  if (side == pf.TWP(kLong)) return SideRule{pf.TWP(kBuy), 1, pf.TWP(kBuy), kDealOpen, -1};
  if (side == pf.TWP(kHeldLong))
    return SideRule{pf.TWP(kLongHolding), 1, pf.TWP(kBuy), kDealCurrentHolding, -1};
  if (side == pf.TWP(kShort)) return SideRule{pf.TWP(kSellShort), -1, pf.TWP(kSellShort), kDealOpen, 1};
  if (side == pf.TWP(kHeldShort))
    return SideRule{pf.TWP(kShortHolding), -1, pf.TWP(kSellShort), kDealCurrentHolding, 1};
  return std::nullopt;
}

bool Blank(const Variant& value) { return value.IsEmpty() || (value.IsString() && value.AsString().empty()); }

// Cell values compared as values: numbers and dates by number, anything else by its text.
bool SameValue(const Variant& a, const Variant& b) {
  const bool an = !a.IsString() && !a.IsEmpty() && pa::IsNumeric(a);
  const bool bn = !b.IsString() && !b.IsEmpty() && pa::IsNumeric(b);
  if (an && bn) return pa::CDbl(a) == pa::CDbl(b);
  if (an != bn) {
    if (a.IsEmpty() || b.IsEmpty()) return false;
    // A number against a text holding it.
    const Variant& text = an ? b : a;
    const Variant& number = an ? a : b;
    return pa::IsNumeric(text) && pa::CDbl(text) == pa::CDbl(number);
  }
  return pa::CStr(a) == pa::CStr(b);
}

// A journal quantity against a tranche's: the tranche holds it rounded to four places.
bool SameQuantity(const Variant& cell, double number) {
  if (Blank(cell) || !pa::IsNumeric(cell)) return false;
  return Round4(pa::CDbl(cell)) == number;
}

bool SameWord(const Variant& cell, const std::string& text) { return SameText(pa::CStr(cell), text); }

// A block's values as a 1-based rows x columns array, whatever its size; `raw` reads dates as
// their numbers (a symbol row's marker 1 stays 1 under a date format).
pa::SafeArray BlockValues(ph::Range& block, bool raw = false) {
  const Variant values = raw ? block.Value2() : block.Value();
  if (values.IsArray()) return values.Array();
  pa::SafeArray one = pa::SafeArray::Matrix(1, 1);
  one.At(1, 1) = values;
  return one;
}

}  // namespace

bool CPortfolio::RangeIntersect(const std::string& myRange1, const std::string& myRange2) {
  TracedProcedure frame(ErrHandler(), Trace("RangeIntersect"));
  bool result = false;
  frame.Step([&] {
    ph::Application& app = App();
    result = app.Intersect({app.Range(myRange1), app.Range(myRange2)}) != nullptr;
  });
  return frame.Result(result);
}

Variant CPortfolio::CheckMasTransactions(ph::Workbook& myWorkbook, const std::string& mySheet,
                                         const Variant& myValues, std::int32_t myCount) {
  TracedProcedure frame(ErrHandler(), Trace("CheckMasTransactions"));
  Variant result;
  const std::string journal_name = mySheet + kJournalKey;
  Ref<ph::Worksheet> journal;
  Ref<ph::Range> searched;
  frame.Step([&] {
    journal = myWorkbook.Worksheets()->Item(Variant(journal_name));
    journal->Select();
  });
  if (frame.Aborted()) return result;
  frame.Step([&] {
    Ref<ph::Range> title = journal->Range(Variant(journal_name));
    const std::string last = GotoLastCell(myWorkbook.Name(), journal_name, title->Address());
    searched =
        journal->Range(Variant(title->Cells(1, 1)->Offset(2, 0)), Variant(journal->Range(Variant(last))));
  });
  if (frame.Aborted() || !searched) return result;

  frame.Step([&] {
    const pa::SafeArray rows = BlockValues(*searched, true);
    const std::int32_t n = rows.UBound(1);
    const std::int32_t width = rows.UBound(2);
    const std::int32_t top = searched->Row();
    const std::int32_t left = searched->Column();
    auto cell = [&](std::int32_t r, std::int32_t c) -> const Variant& {
      static const Variant empty;
      return c <= width ? rows.Get(r, c) : empty;
    };
    const pa::SafeArray& values = myValues.Array();
    const std::int32_t lower = values.LBound(1);
    const std::int32_t tranches = (values.UBound(1) - lower + 1) / myCount;
    const std::string dividend = TWP(kDividend);
    std::vector<std::string> found;
    std::unordered_set<std::int32_t> taken;
    for (std::int32_t t = 0; t < tranches; ++t) {
      auto v = [&](std::int32_t column) -> const Variant& {
        return values.Get(lower + t * myCount + column - 1);
      };
      const std::string group = pa::CStr(v(1));
      const std::string symbol = pa::CStr(v(2));
      const std::string kind = pa::CStr(v(6));
      const std::optional<SideRule> rule = RuleOf(*this, pa::CStr(v(5)));
      const Variant& h = v(8);
      const bool h_number = !Blank(h) && pa::IsNumeric(h);
      bool dividend_flag = false;
      bool matched = false;
      for (std::int32_t r = 1; r <= n && rule && h_number; ++r) {
        const double quantity = pa::CDbl(h) * rule->sign;
        if (!SameWord(cell(r, 1), group) || !SameWord(cell(r, 2), symbol)) continue;
        if (SameWord(cell(r, 4), dividend) && SameWord(cell(r, 5), kind) &&
            SameQuantity(cell(r, 6), quantity))
          dividend_flag = true;
        if (dividend_flag || !SameValue(cell(r, 3), v(3)) || !SameWord(cell(r, 4), rule->opening) ||
            !SameWord(cell(r, 5), kind) || !SameQuantity(cell(r, 6), quantity) ||
            !SameValue(cell(r, 7), v(9)))
          continue;
        // Two equal tranches take two different journal rows.
        if (!taken.insert(r).second) continue;
        Ref<ph::Range> row = journal->Range(Variant(journal->Cells(top + r - 1, left)),
                                            Variant(journal->Cells(top + r - 1, left + width - 1)));
        found.push_back(row->Address(false, false));
        matched = true;
        break;
      }
      if (!matched) {
        const Variant& stamp = v(3);
        const std::string when = !Blank(stamp) && !stamp.IsString() && pa::IsNumeric(stamp)
                                     ? pa::CStr(Variant::Date(pa::CDbl(stamp)))
                                     : pa::CStr(stamp);
        std::string detail = "Symbol: ";
        detail.append(symbol).append("  Date and Time:").append(when);
        myBreak(dividend_flag ? 51 : 49, journal_name, detail, "");
        return;
      }
    }
    pa::SafeArray list = pa::SafeArray::Vector(1, static_cast<std::int32_t>(found.size()));
    for (std::size_t i = 0; i < found.size(); ++i)
      list.At(static_cast<std::int32_t>(i) + 1) = Variant(found[i]);
    result = Variant(std::move(list));
  });
  return frame.Result(result);
}

namespace {

// The host's screen updating and the confirmation window (its owner, its load state) come back
// however the undo ends.
struct UndoKept {
  std::optional<common::ScreenUpdatingKept> screen;
  frmMessage* window = nullptr;
  Ref<ph::Worksheet> portfolio;
  ~UndoKept() {
    if (window) {
      window->Owner(nullptr);
      if (window->IsLoaded()) pu::Unload(*window);
    }
    try {
      if (portfolio) portfolio->Select();
    } catch (const pa::Error&) {
      pa::Err().Clear();
    }
  }
};

// What the undo learns on its way, step by step.
struct Undo {
  Ref<ph::Workbook> book;
  std::string book_name;
  std::string sheet;
  Ref<ph::Worksheet> ws;
  Ref<ph::Range> title;
  Ref<ph::Range> selection;
  // The selected rows: the first, how many, their values A to J row by row, and the rows across
  // the title's columns.
  std::int32_t top = 0;
  std::int32_t rows = 0;
  Variant values;
  Ref<ph::Range> deletion;
  Variant found;  // the journal rows that opened the tranches, by address
  Ref<ph::Worksheet> journal;
  std::vector<Ref<ph::Range>> journal_rows;
  // Per tranche, the amount its opening booked (the journal's H, quantity times the price as
  // typed); empty where the row holds none.
  std::vector<Variant> opened;
};

// The active sheet must be a portfolio (message 28).
bool FindPortfolio(CPortfolio& pf, TracedProcedure& frame, Undo& u) {
  bool portfolio = false;
  frame.Step([&] {
    u.book = pf.App().ActiveWorkbook();
    if (!u.book) pa::RaiseError(pa::errnum::ObjectNotSet);
    u.book_name = u.book->Name();
    u.sheet = pf.App().ActiveSheet() ? pf.App().ActiveSheet()->Name() : std::string();
    portfolio = pf.thatSheetPortfolio(u.book_name, u.sheet);
    if (!portfolio) pf.myBreak(28);
  });
  return portfolio && !frame.Aborted();
}

// From here on the portfolio sheet is selected again and screen updating put back at the end.
bool KeepPortfolio(CPortfolio& pf, TracedProcedure& frame, Undo& u, UndoKept& kept) {
  frame.Step([&] {
    u.ws = u.book->Worksheets()->Item(Variant(u.sheet));
    kept.portfolio = u.ws;
    kept.screen.emplace(pf.App());
  });
  return !frame.Aborted();
}

// The selection: one area with a cell among the position rows (message 46).
bool SelectionAmongPositions(CPortfolio& pf, TracedProcedure& frame, Undo& u) {
  bool inside = false;
  frame.Step([&] {
    u.title = u.ws->Range(Variant(u.sheet + "LineTitle"));
    Ref<ph::Range> total = u.ws->Range(Variant(u.sheet + "Total"));
    u.selection = pf.App().Selection();
    if (!u.selection || u.selection->Worksheet().get() != u.ws.get() || u.selection->Areas()->Count() != 1) {
      pf.myBreak(46);
      return;
    }
    const std::string first = u.title->Cells(1, 1)->Offset(1, 0)->Address(false, false);
    const std::string last = total->Cells(1, total->Columns()->Count())->Offset(-2, 0)->Address(false, false);
    inside = pf.RangeIntersect(first + ":" + last, u.selection->Address(false, false));
    if (!inside) pf.myBreak(46);
  });
  return inside && !frame.Aborted();
}

// The selected rows' values A to J, row by row, and the rows across the title's columns.
bool ReadSelectedRows(TracedProcedure& frame, Undo& u) {
  frame.Step([&] {
    Ref<ph::Range> whole = u.selection->EntireRow();
    u.top = whole->Row();
    u.rows = whole->Rows()->Count();
    const std::int32_t left = u.title->Column();
    Ref<ph::Range> block = u.ws->Range(Variant(u.ws->Cells(u.top, left)),
                                       Variant(u.ws->Cells(u.top + u.rows - 1, left + kTrancheValues - 1)));
    const pa::SafeArray cells = BlockValues(*block, true);
    pa::SafeArray flat = pa::SafeArray::Vector(1, u.rows * kTrancheValues);
    for (std::int32_t r = 1; r <= u.rows; ++r)
      for (std::int32_t c = 1; c <= kTrancheValues; ++c)
        flat.At((r - 1) * kTrancheValues + c) = cells.Get(r, c);
    u.values = Variant(std::move(flat));
    u.deletion =
        u.ws->Range(Variant(u.ws->Cells(u.top, left)),
                    Variant(u.ws->Cells(u.top + u.rows - 1, left + u.title->Columns()->Count() - 1)));
  });
  return !frame.Aborted();
}

// Every selected row is a tranche: a group and a symbol (message 47), no symbol row (48).
bool RowsAreTranches(CPortfolio& pf, TracedProcedure& frame, const Undo& u) {
  bool rows_ok = false;
  frame.Step([&] {
    const pa::SafeArray& flat = u.values.Array();
    for (std::int32_t r = 0; r < u.rows; ++r) {
      auto v = [&](std::int32_t column) -> const Variant& { return flat.Get(r * kTrancheValues + column); };
      if (Blank(v(1)) || Blank(v(2))) {
        pf.myBreak(47);
        return;
      }
      if (pa::CStr(v(3)) == "1") {
        pf.myBreak(48);
        return;
      }
    }
    rows_ok = true;
  });
  return rows_ok && !frame.Aborted();
}

// The window lists the journal rows that will go.
bool ListJournalRows(CPortfolio& pf, TracedProcedure& frame, Undo& u, UndoKept& kept) {
  const std::string journal_name = u.sheet + kJournalKey;
  frame.Step([&] {
    u.journal = u.book->Worksheets()->Item(Variant(journal_name));
    const pa::SafeArray& list = u.found.Array();
    for (std::int32_t k = list.LBound(1); k <= list.UBound(1); ++k) {
      u.journal_rows.push_back(u.journal->Range(Variant(pa::CStr(list.Get(k)))));
      u.opened.push_back(u.journal_rows.back()->Cells(1, 8)->Value2());
    }
    pu::DataArray& grid = GridArray();
    grid.Clear();
    const std::int32_t width = u.journal_rows.front()->Columns()->Count();
    grid.ReDim(0, static_cast<std::int32_t>(u.journal_rows.size()) - 1, 0, width - 1);
    for (std::size_t k = 0; k < u.journal_rows.size(); ++k) {
      const pa::SafeArray cells = BlockValues(*u.journal_rows[k]);
      for (std::int32_t c = 1; c <= width; ++c)
        grid.Value(static_cast<std::int32_t>(k), c - 1, cells.Get(1, c));
    }
    frmMessage& window = TheMessageDialog();
    kept.window = &window;
    window.Owner(&pf);
    window.TDBGridMessage.ReBind();
    const pa::SafeArray headings = BlockValues(*u.journal->Range(Variant(journal_name)));
    for (std::int32_t c = 1; c <= headings.UBound(2) && c <= window.TDBGridMessage.ColumnCount(); ++c)
      window.TDBGridMessage.Columns(c - 1).Caption(pa::CStr(headings.Get(1, c)));
    window.lblMessage.Caption(pf.TWP("E57"));
  });
  return !frame.Aborted();
}

// The journal rows go from the lowest on the sheet upwards, so each address still names its
// row when its turn comes. False when a row could not go.
bool DeleteJournalRows(CPortfolio& pf, TracedProcedure& frame, Undo& u) {
  frame.Step([&] {
    pf.App().ScreenUpdating = false;
    u.journal->Select();
  });
  std::sort(u.journal_rows.begin(), u.journal_rows.end(),
            [](const Ref<ph::Range>& a, const Ref<ph::Range>& b) { return a->Row() > b->Row(); });
  for (const Ref<ph::Range>& row : u.journal_rows)
    if (!frame.Step([&] { row->Delete(Variant(ph::xl::ShiftUp)); })) return false;
  const std::string journal_name = u.sheet + kJournalKey;
  frame.Step([&] {
    Ref<ph::Range> sum = u.journal->Range(Variant(journal_name))->Cells(2, 9);
    const Variant value = sum->Value();
    if (value.IsError() || !pa::IsNumeric(value)) sum->ClearContents();
  });
  return true;
}

// The cash effect of each tranche goes back: its opening booking with the quantity and the
// commission negated. The amount is the one the opening booked, not the tranche's quantity
// times its price, which are rounded to four places. False when a booking failed.
bool BookCashBack(CPortfolio& pf, TracedProcedure& frame, const Undo& u) {
  const pa::SafeArray& flat = u.values.Array();
  for (std::int32_t r = 0; r < u.rows; ++r) {
    const bool ok = frame.Step([&] {
      auto v = [&](std::int32_t column) -> const Variant& { return flat.Get(r * kTrancheValues + column); };
      const std::string side = pa::CStr(v(5));
      const std::optional<SideRule> rule = RuleOf(pf, side);
      if (!rule) return;
      pf.PrimaryPut(rule->kind);
      const Variant& commission = v(10);
      const std::string kind = pa::CStr(v(6));
      Variant number(pa::CDbl(v(8)) * rule->factor);
      Variant price(pa::CDbl(v(9)));
      const Variant& amount = u.opened[static_cast<std::size_t>(r)];
      if (!Blank(amount) && !amount.IsString() && pa::IsNumeric(amount)) {
        // The booking multiplies by the contract's 100 again.
        number = Variant(-1.0);
        price = Variant(pa::CDbl(amount) / (IsOptionKind(pf, kind) ? 100.0 : 1.0));
      }
      const double paid = Blank(commission) ? 0.0 : pa::CDbl(commission);
      pf.EditMoneyPortfolio(u.book_name, u.sheet, side, number, price, Variant(-paid), kind, rule->reversal,
                            "", "");
      // A holding booked with a commission (one that arrived by a transfer) has it back too,
      // which the holding's own booking leaves aside.
      if (rule->kind == kDealCurrentHolding && paid != 0) {
        pf.PrimaryPut(kDealOpen);
        pf.EditMoneyPortfolio(u.book_name, u.sheet, side, Variant(0.0), Variant(0.0), Variant(-paid), kind,
                              "", "", "");
        pf.PrimaryPut(rule->kind);
      }
    });
    if (!ok) return false;
  }
  return true;
}

// The tranche rows go, with their symbol row when no tranche of it is left; the sheet is
// recounted and fitted, and the user told how many went.
void TidyPortfolio(CPortfolio& pf, TracedProcedure& frame, Undo& u) {
  frame.Step([&] {
    u.ws->Select();
    const std::int32_t date_column = u.title->Column() + 2;
    const std::string above = pa::CStr(u.ws->Cells(u.top - 1, date_column)->Value2());
    if (above == "1") {
      // A date below is a further tranche of the symbol; a symbol row's marker 1 (shown under
      // the date format as well), a group row or the spacer row is none.
      const Variant below = u.ws->Cells(u.top + u.rows, date_column)->Value2();
      const bool tranche_follows =
          !Blank(below) && pa::CStr(below) != "1" && (pa::IsNumeric(below) || pa::IsDate(below));
      if (!tranche_follows)
        u.deletion = u.ws->Range(Variant(u.deletion->Cells(0, 1)),
                                 Variant(u.deletion->Cells(u.rows, u.deletion->Columns()->Count())));
    }
    u.deletion->Delete(Variant(ph::xl::ShiftUp));
  });
  frame.Step([&] { pf.Delete_TikkerDate_Group_CountALL(u.book_name, u.sheet); });
  frame.Step([&] {
    const std::string fit =
        platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "True");
    if (pa::CBool(Variant(fit))) pf.IncludeAutoFit(*u.book, {u.sheet});
  });
  frame.Step([&] { pf.myBreak(50, u.sheet, std::to_string(u.rows), ""); });
}

}  // namespace

void CPortfolio::DeleteSymbolTransaction() {
  TracedProcedure frame(ErrHandler(), Trace("DeleteSymbolTransaction"));
  Undo u;
  if (!FindPortfolio(*this, frame, u)) return frame.Exit();
  UndoKept kept;
  if (!KeepPortfolio(*this, frame, u, kept)) return;
  if (!SelectionAmongPositions(*this, frame, u)) return frame.Exit();
  if (!ReadSelectedRows(frame, u)) return;
  if (!RowsAreTranches(*this, frame, u)) return frame.Exit();
  frame.Step([&] { u.found = CheckMasTransactions(*u.book, u.sheet, u.values, kTrancheValues); });
  if (frame.Aborted() || !u.found.IsArray()) return frame.Exit();

  // Nothing changes before the user confirmed the journal rows shown.
  if (!ListJournalRows(*this, frame, u, kept)) return;
  frame.Step([&] { TheMessageDialog().Show(pu::vbModal); });
  if (frame.Aborted()) return;
  bool confirmed = false;
  frame.Step([&] { confirmed = Confirmed(TheMessageDialog().Tag()); });
  if (!confirmed || frame.Aborted()) return frame.Exit();

  if (!DeleteJournalRows(*this, frame, u)) return;
  if (!BookCashBack(*this, frame, u)) return;
  TidyPortfolio(*this, frame, u);
  frame.Exit();
}

}  // namespace hdvo
