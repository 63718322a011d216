// The dividend pass: for each stock deal row of each portfolio, the dividends paid since its
// due date and before today booked into the journal, the due date moved to today, and the
// portfolio's sum of them booked into its cash; message 56 sums the run up.
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "common/late_bound.h"
#include "common/session_calls.h"
#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/strings.h"
#include "trace.h"
#include "update_pass.h"
#include "update_window.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace rt = platform::runtime;
using update::WindowTrace;

namespace {

// A dividend row's key: group, symbol, day, asset kind and quantity, as the journal holds them.
std::string DividendKey(const Variant& group, const Variant& symbol, double day, const Variant& kind,
                        double quantity) {
  return rt::LCase(pa::CStr(group)) + "\t" + rt::UCase(pa::CStr(symbol)) + "\t" +
         pa::CStr(Variant(std::floor(day))) + "\t" + pa::CStr(kind) + "\t" + pa::CStr(Variant(quantity));
}

// The dividend rows a portfolio's journal already holds, so that a run books none of them again
// (one whose due date was moved onto the day of a dividend booked before). Two tranches alike
// in every key have a row each: the set counts them.
std::multiset<std::string> BookedDividends(CPortfolio& owner, const std::string& book,
                                           const std::string& sheet, const std::string& word) {
  std::multiset<std::string> booked;
  const std::string name = sheet + kJournalKey;
  // A portfolio without its journal is told by the bookings, as before.
  Ref<ph::Worksheet> found = owner.WorkbookNamed(book).FindSheet(name);
  if (!found) return booked;
  ph::Worksheet& journal = *found;
  Ref<ph::Range> title = journal.Range(Variant(name));
  const std::string last = owner.GotoLastCell(book, name, title->Address());
  Ref<ph::Range> first = title->Cells(1, 1)->Offset(2, 0);
  Ref<ph::Range> end = journal.Range(Variant(last));
  if (end->Row() < first->Row()) return booked;
  const Variant values =
      journal.Range(Variant(first), Variant(journal.Cells(end->Row(), first->Column() + 5)))->Value2();
  if (!values.IsArray()) return booked;
  const pa::SafeArray& rows = values.Array();
  for (std::int32_t r = rows.LBound(1); r <= rows.UBound(1); ++r) {
    auto cell = [&](std::int32_t c) -> const Variant& { return rows.Get(r, rows.LBound(2) + c - 1); };
    if (pa::CStr(cell(4)) != word) continue;
    const Variant& day = cell(3);
    const Variant& quantity = cell(6);
    if (day.IsEmpty() || day.IsString() || !pa::IsNumeric(day) || quantity.IsEmpty() ||
        !pa::IsNumeric(quantity))
      continue;
    booked.insert(DividendKey(cell(1), cell(2), pa::CDbl(day), cell(5), pa::CDbl(quantity)));
  }
  return booked;
}

}  // namespace

void ProgressBarWindow::QuiryTikkerDividends() {
  TracedProcedure frame(ErrHandler(), WindowTrace("QuiryTikkerDividends"));
  DownloadData& state = Download();
  std::int32_t booked = 0;
  double amount = 0;
  std::string shares, dividend_word, cash_word;
  if (!frame.Step([&] {
        CPortfolio& owner = OwnerObject();
        shares = owner.TWP(kStocks);
        dividend_word = owner.TWP(kDividend);
        cash_word = owner.TWP(kSellShort);
      }))
    return;
  const double today = rt::Today();
  // The manager's source of each source key, looked up once a run: the manager and its sources
  // stay as they are while the window runs.
  std::map<std::string, Variant> sources;
  auto source_named = [&](const std::string& key) -> Variant {
    if (const auto found = sources.find(key); found != sources.end()) return found->second;
    return sources.emplace(key, SourceNamed(key)).first->second;
  };
  const bool walked =
      Walk(frame, "", [&](const std::string& book, const std::string& sheet, ph::Worksheet& ws) {
        CPortfolio& owner = OwnerObject();
        const Variant rows = owner.CreateMasDividends(book, sheet);
        if (!rows.IsArray()) return WalkStep::Counted;
        // Sums in double precision; the cash gets the portfolio's sum after its last row, or at a
        // cancel after the row that was booked last.
        double sum = 0;
        auto book_cash = [&] {
          owner.EditMoneyPortfolio(book, sheet, "", Variant("1"), Variant(sum), Variant("0"), shares,
                                   cash_word, "", "");
        };
        std::multiset<std::string> already = BookedDividends(owner, book, sheet, dividend_word);
        const pa::SafeArray& a = rows.Array();
        const std::int32_t first = a.LBound(1), last = a.UBound(1);
        for (std::int32_t i = first; i <= last; ++i) {
          const Variant& symbol = a.Get(i, 2);
          const Variant& due = a.Get(i, 3);
          const double quantity = pa::CDbl(a.Get(i, 4));
          const std::string address = pa::CStr(a.Get(i, 5));
          Variant source;
          // A row without a due date asks for nothing.
          if (due.Type() == pa::VarType::Date || (pa::IsDate(due) && !due.IsString()))
            source = source_named(pa::CStr(a.Get(i, 7)));
          if (source.IsObject() && !source.IsNothing()) {
            const double start = pa::CDate(due);
            const Variant session = RunSession(
                common::ObjectIn(source),
                [&](pa::Object& p) {
                  common::SetParameter(p, "TICKER", symbol);
                  // Dates as dates: a date text would be read in the user's day-month order.
                  common::SetParameter(p, "STARTDATE", Variant::Date(start));
                  common::SetParameter(p, "ENDDATE", Variant::Date(today));
                },
                m_Message + " " + pa::CStr(symbol));
            pa::Object& s = common::ObjectIn(session);
            const Variant data = common::Get(s, "Data");
            // A session without data books nothing, as one that failed.
            if (!update::SessionError(s) && !state.CancelDownload && data.IsObject() && !data.IsNothing()) {
              const Ref<pa::Object> fields = update::ResultItem(s, "HISTORICAL");
              if (!fields) pa::RaiseError(pa::errnum::ObjectNotSet);
              const Variant dates = update::FieldData(*fields, "DATE");
              if (dates.IsArray()) {
                const Variant amounts = update::FieldData(*fields, "DIVIDENDS");
                const double sign = quantity < 0 ? -1 : 1;
                const pa::SafeArray& d = dates.Array();
                for (std::int32_t j = d.LBound(1); j <= d.UBound(1); ++j) {
                  const double paid = pa::CDate(d.Get(j));
                  // Today's dividends wait for the next run, which starts from today.
                  if (std::floor(paid) >= today) continue;
                  const double per_share = pa::CDbl(amounts.Array().Get(j));
                  const auto seen =
                      already.find(DividendKey(a.Get(i, 1), symbol, paid, a.Get(i, 6), quantity * sign));
                  if (seen != already.end()) {
                    already.erase(seen);
                    continue;
                  }
                  owner.AddTranzTable(book, sheet, symbol, d.Get(j), Variant(""), Variant(quantity * sign),
                                      Variant(per_share * sign), Variant(0.0), a.Get(i, 1), a.Get(i, 6),
                                      dividend_word, false);
                  ++booked;
                  amount += per_share * quantity;
                  sum += per_share * quantity;
                }
                ws.Range(Variant(address))->SetValue(Variant::Date(today));
              }
            }
          }
          if (state.CancelDownload) {
            book_cash();
            return WalkStep::Stop;
          }
          ShowShare(C1ElaProgressBar, i - first + 1, last - first + 1);
        }
        book_cash();
        return WalkStep::Counted;
      });
  if (walked && booked > 0)
    frame.Step([&] {
      OwnerObject().myBreak(56, OwnerObject().App().ActiveWorkbook()->Name(), std::to_string(booked),
                            pa::CStr(Variant(Round4(amount))));
    });
  frame.Exit();
}

}  // namespace hdvo
