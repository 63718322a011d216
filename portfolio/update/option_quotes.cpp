// The option-quote pass: the option tranches of each portfolio gathered by source text,
// underlying and contract, one chain (or quote) downloaded per source and underlying, a price
// chosen for each contract and written back with its note.
#include <string>
#include <unordered_map>

#include "common/late_bound.h"
#include "common/session_calls.h"
#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "sheet_names.h"
#include "trace.h"
#include "update_pass.h"
#include "update_window.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace rt = platform::runtime;
using update::WindowTrace;

namespace {

// What the parameters of a source's session say about its result.
enum class Shape { Single, Exchange, Period, Other };

// A lone parameter gives Single whatever its name. Otherwise the loop runs to the end, so where
// both names occur the later one decides: PERIOD followed by EXCHANGE gives Exchange. With neither
// name it is Other.
Shape ShapeOf(pa::Object& parameters) {
  if (pa::CLng(common::Get(parameters, "Count")) == 1) return Shape::Single;
  Shape shape = Shape::Other;
  common::ForEach(parameters, [&](const Variant& parameter) {
    const std::string name = pa::CStr(common::Get(common::ObjectIn(parameter), "Name"));
    if (name == "EXCHANGE") shape = Shape::Exchange;
    if (name == "PERIOD") shape = Shape::Period;
  });
  return shape;
}

// The notes of the Parameters sheet.
struct Notes {
  // DownloadFromOptions fills these by position, so a change of order here must be made there too.
  std::string not_found, last, last_exchange, middle, bid, ask, none;
};

// The price rule over last, ask and bid (missing fields are 0).
void PriceRule(CName& contract, double last, double ask, double bid, const std::string& last_note,
               const Notes& notes) {
  // A last price outranks the other two. Without one, ask 2.40 and bid 2.00 give 2.20 with the
  // middle note, and a bid of 2.00 alone gives 2.00 with the bid note. With all three at 0 only
  // the note is set: Value and Priced stay untouched.
  if (last != 0) {
    contract.Value = last;
    contract.Execution = last_note;
  } else if (ask == 0 && bid == 0) {
    contract.Execution = notes.none;
    return;
  } else if (ask != 0 && bid != 0) {
    contract.Value = (ask + bid) / 2;
    contract.Execution = notes.middle;
  } else if (ask == 0) {
    contract.Value = bid;
    contract.Execution = notes.bid;
  } else {
    contract.Value = ask;
    contract.Execution = notes.ask;
  }
  contract.Priced = true;
}

// A field may hold one plain value instead of an array; the index is then ignored.
double Element(const Variant& data, std::int32_t j) {
  return data.IsArray() ? pa::CDbl(data.Array().Get(j)) : pa::CDbl(data);
}

// A symbol as the chain and the positions are compared by: in capitals, without the blanks a
// page may pad its cells with.
std::string SymbolKey(const std::string& symbol) { return rt::UCase(rt::Trim(symbol)); }

// The chain's contracts by their symbols, first index of each.
std::unordered_map<std::string, std::int32_t> SymbolIndex(const Variant& symbols) {
  // emplace leaves an existing key alone, which is what keeps the first index of a repeated
  // symbol. The stored index is the array's own, so it can be used directly on the price fields
  // that run parallel to the symbols.
  std::unordered_map<std::string, std::int32_t> index;
  const pa::SafeArray& a = symbols.Array();
  for (std::int32_t j = a.LBound(1); j <= a.UBound(1); ++j) index.emplace(SymbolKey(pa::CStr(a.Get(j))), j);
  return index;
}

}  // namespace

// For each portfolio the contracts are gathered into m_SourceNames, DownloadFromOptions fills
// their prices and notes, and Update_LastTradeOptions writes them to the sheet. The three share
// that member, so their order is fixed.
void ProgressBarWindow::QuiryOptions() {
  TracedProcedure frame(ErrHandler(), WindowTrace("QuiryOptions"));
  Walk(frame, " ( Options Call/Put )",
       [&](const std::string& book, const std::string& sheet, ph::Worksheet& ws) {
         const Variant rows = TransMatrix(OwnerObject().Add_masOptions(book, sheet));
         if (!rows.IsArray()) return WalkStep::Next;
         m_SourceNames = std::make_unique<CSourceNames>();
         const pa::SafeArray& a = rows.Array();
         for (std::int32_t i = a.LBound(1); i <= a.UBound(1); ++i) {
           // The keys are source text, underlying and contract symbol, in that order. Tranches of
           // the same contract under the same source share one entry and so one price.
           CName& contract = m_SourceNames->Item(a.Get(i, 1)).Item(a.Get(i, 2)).Item(a.Get(i, 3));
           contract.Name = pa::CStr(a.Get(i, 3));
           contract.Activate = pa::CStr(a.Get(i, 4));
         }
         DownloadFromOptions();
         // A cancel leaves before the writing, so this portfolio's sheet gets none of the prices
         // gathered for it.
         if (Download().CancelDownload) return WalkStep::Stop;
         Update_LastTradeOptions(book, sheet);
         // Released only now, since Update_LastTradeOptions raises ObjectNotSet without it. The
         // group totals follow once the new prices are in the sheet.
         m_SourceNames.reset();
         OwnerObject().EditTotalGroup(book, sheet);
         AutoFit(ws, sheet);
         return WalkStep::Counted;
       });
  frame.Exit();
}

void ProgressBarWindow::DownloadFromOptions() {
  TracedProcedure frame(ErrHandler(), WindowTrace("DownloadFromOptions"));
  DownloadData& state = Download();
  std::int32_t total = 0;
  std::int32_t counter = 1;
  Notes notes;
  std::string calls, puts;
  // The texts are read once, before the first request, and compared or assigned many times below.
  // If this step fails, nothing is downloaded.
  frame.Step([&] {
    if (!m_SourceNames) pa::RaiseError(pa::errnum::ObjectNotSet);
    for (const auto& [key, underlyings] : m_SourceNames->Entries())
      for (const auto& [u, contracts] : underlyings->Entries()) total += contracts->Count();
    CPortfolio& owner = OwnerObject();
    notes = {owner.TWP(kNoDataNote),
             owner.TWP(kLastTradeNote),
             owner.TWP(kLastTradeOnExchangeNote),
             owner.TWP(kMiddleOfBidAndAskNote),
             owner.TWP(kBidNote),
             owner.TWP(kAskNote),
             owner.TWP(kNoPriceNote)};
    calls = owner.TWP(kCall);
    puts = owner.TWP(kPut);
  });
  if (frame.Aborted()) return;
  for (const auto& [source_key, underlyings_entry] : m_SourceNames->Entries()) {
    const auto& underlyings = underlyings_entry;  // a binding cannot be captured by the steps below
    PassSource source;
    if (!FindPassSource(frame, underlyings->SourceName, source)) return;
    // Without its source each contract gets the error as its note and no price, and the pass goes
    // on to the next source.
    if (!source.Installed()) {
      for (const auto& [u, contracts] : underlyings->Entries())
        for (const auto& [c, contract] : contracts->Entries())
          contract->Execution = "Error: 404 not found " + source.key;
      continue;
    }
    for (const auto& [underlying_key, contracts_entry] : underlyings->Entries()) {
      const auto& contracts = contracts_entry;
      // Written by set and used by read, so set has to run first. It is declared per underlying,
      // so no shape carries over from the request before.
      Shape shape = Shape::Other;
      auto set = [&](pa::Object& p, const std::string& parameters) {
        // Taken before the branch for texts with a semicolon, because read needs the shape for
        // those sessions as well.
        shape = ShapeOf(p);
        if (parameters.find(';') != std::string::npos) {
          update::SetDdeParameters(p, parameters);
          return;
        }
        common::SetParameter(p, "TICKER", Variant(contracts->OptionName));
        if (shape == Shape::Period) common::SetParameter(p, "PERIOD", Variant(std::int16_t{0}));
        if (shape == Shape::Exchange) common::SetParameter(p, "EXCHANGE", Variant(parameters));
      };
      auto read = [&](pa::Object& s) {
        // One session serves all contracts of the underlying, so its error becomes the note of
        // each of them.
        if (const auto error = update::SessionError(s)) {
          for (const auto& [c, contract] : contracts->Entries()) contract->Execution = "Error: " + *error;
          return;
        }
        if (state.CancelDownload) return;
        if (shape == Shape::Single || shape == Shape::Exchange) {
          const std::string& last_note = shape == Shape::Single ? notes.last : notes.last_exchange;
          Ref<pa::Object> sides[2] = {update::ResultItem(s, "CALLS"), update::ResultItem(s, "PUTS")};
          // Each side's symbols indexed once; a contract found in memory.
          std::unordered_map<std::string, std::int32_t> index[2];
          // Set on the first use of a side even when no symbols are found, so the fields are not
          // searched again for each contract. The index is then empty and each contract of that
          // side gets the not-found note.
          bool indexed[2] = {false, false};
          for (const auto& [c, contract_ref] : contracts->Entries()) {
            CName& contract = *contract_ref;
            // 0 picks the calls and 1 the puts, matching the order of sides; -1 stands for a kind
            // that is neither, which must not be used as an index.
            const int side = contract.Activate == calls ? 0 : contract.Activate == puts ? 1 : -1;
            if (side < 0 || !sides[side]) {
              contract.Execution = notes.not_found;
              continue;
            }
            pa::Object& fields = *sides[side];
            if (!indexed[side]) {
              indexed[side] = true;
              // TICKER is preferred where both fields exist; SYMBOL is the fallback, and it is
              // tested in its turn before it is read.
              const char* name = update::FieldExists(fields, "TICKER") ? "TICKER" : "SYMBOL";
              const Variant symbols =
                  update::FieldExists(fields, name) ? update::FieldData(fields, name) : Variant();
              if (symbols.IsArray()) index[side] = SymbolIndex(symbols);
            }
            const auto found = index[side].find(SymbolKey(contract.Name));
            if (found == index[side].end()) {
              contract.Execution = notes.not_found;
              continue;
            }
            const std::int32_t j = found->second;
            // A field the result lacks stays 0, which PriceRule takes as missing. The order is
            // ask, bid, last, whereas PriceRule takes last, ask, bid, hence the indices 2, 0, 1 in
            // the call.
            double values[3] = {0, 0, 0};
            const char* names[3] = {"ASK", "BID", "LAST"};
            for (int f = 0; f < 3; ++f)
              if (update::FieldExists(fields, names[f]))
                values[f] = Element(update::FieldData(fields, names[f]), j);
            PriceRule(contract, values[2], values[0], values[1], last_note, notes);
          }
        } else if (shape == Shape::Period) {
          const Ref<pa::Object> fields = update::ResultItem(s, "TICKER");
          if (!fields) {
            for (const auto& [c, contract] : contracts->Entries())
              if (contract->Execution.empty()) contract->Execution = notes.not_found;
          } else {
            // Here the fields hold one quote rather than a chain, so they are converted directly
            // without an index. The result goes to the entry under the underlying's own
            // OptionName.
            double values[3] = {0, 0, 0};
            const char* names[3] = {"ASK", "BID", "LAST"};
            for (int f = 0; f < 3; ++f)
              if (update::FieldExists(*fields, names[f]))
                values[f] = pa::CDbl(update::FieldData(*fields, names[f]));
            PriceRule(contracts->Item(Variant(contracts->OptionName)), values[2], values[0], values[1],
                      notes.last, notes);
          }
        }
        // A contract no result reached keeps its price.
        for (const auto& [c, contract] : contracts->Entries())
          if (contract->Execution.empty()) contract->Execution = notes.none;
      };
      // A false result ends the whole download, not just this underlying.
      if (!RunPassRequest(frame, source, contracts->OptionName, set, read, counter, total)) return;
    }
  }
  frame.Exit();
}

void ProgressBarWindow::Update_LastTradeOptions(const std::string& myWorkbookName,
                                                const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), WindowTrace("Update_LastTradeOptions"));
  if (myWorkbookName.empty() || mySheet.empty()) return;
  frame.Step([&] {
    if (!m_SourceNames) pa::RaiseError(pa::errnum::ObjectNotSet);
    CPortfolio& owner = OwnerObject();
    const std::string calls = owner.TWP(kCall), puts = owner.TWP(kPut), no_source = owner.TWP(kNoDataSource);
    const BodyRows rows(owner, myWorkbookName, mySheet);
    ph::Worksheet& ws = rows.Sheet();
    // Carried from row to row: a row with "1" in its date column sets it, and the rows below use
    // it until the next such row.
    std::string underlying;
    for (std::int32_t r = 1; r <= rows.Count(); ++r) {
      const std::string kind = rows.Text(r, kKindColumn);
      if ((kind != calls && kind != puts) || rows.Empty(r, kDateColumn)) continue;
      // This comes before the source test, so a row that has no source itself still sets the
      // underlying for the rows below it.
      if (rows.Text(r, kDateColumn) == "1") underlying = rows.Text(r, kUnderlyingOrStrikeColumn);
      if (rows.Empty(r, kPriceSourceColumn) || rows.Text(r, kPriceSourceColumn) == no_source) continue;
      // The keys must be the same three texts QuiryOptions gathered the contract under, or the
      // lookup does not reach the entry that was priced.
      const CName& contract = m_SourceNames->Item(Variant(rows.Text(r, kPriceSourceColumn)))
                                  .Item(Variant(underlying))
                                  .Item(Variant(rows.Text(r, kSymbolColumn)));
      // r counts from 1 within the body, so with the top at row 12 the third row is 12 + 3 - 1 =
      // 14 on the sheet.
      update::WriteQuote(ws, rows.Top() + r - 1, contract);
    }
  });
  frame.Exit();
}

}  // namespace hdvo
