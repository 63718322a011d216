// The last-price pass: the quoted positions of the kinds J2 and J6 of each portfolio gathered by
// source text and symbol, one download each, the price and its date and time written back.
#include <algorithm>
#include <iterator>
#include <string>

#include "common/late_bound.h"
#include "common/session_calls.h"
#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/strings.h"
#include "platform/system/event_log.h"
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

// The rows the pass quotes: kind J2 or J6 (exactly), a symbol that is no group row's, a source
// other than the no-source text.
struct QuotedRows {
  std::string shares, others, no_source;
  bool Taken(const BodyRows& rows, std::int32_t r) const {
    const std::string kind = rows.Text(r, kKindColumn);
    if (kind != shares && kind != others) return false;
    if (rows.Empty(r, kSymbolColumn) || rows.Text(r, kSymbolColumn) == kTenSpaces) return false;
    return !rows.Empty(r, kPriceSourceColumn) && rows.Text(r, kPriceSourceColumn) != no_source;
  }
};

QuotedRows QuotedRowsOf(CPortfolio& owner) {
  return {owner.TWP(kStocks), owner.TWP(kBonds), owner.TWP(kNoDataSource)};
}

// The positions of the quoted kinds (shares, bonds and the two option kinds) that the update
// leaves alone for want of a source: symbol rows whose source is empty or the no-source text.
// One log line says how many, so a user who sees no price learns why.
void NoteUnquoted(CPortfolio& owner, const std::string& book, const std::string& sheet) {
  const std::string no_source = owner.TWP(kNoDataSource);
  const std::string kinds[] = {owner.TWP(kStocks), owner.TWP(kBonds), owner.TWP(kCall), owner.TWP(kPut)};
  const BodyRows rows(owner, book, sheet);
  std::int32_t count = 0;
  for (std::int32_t r = 1; r <= rows.Count(); ++r) {
    if (!rows.IsSymbolRow(r)) continue;
    const std::string kind = rows.Text(r, kKindColumn);
    if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds)) continue;
    if (rows.Empty(r, kPriceSourceColumn) || rows.Text(r, kPriceSourceColumn) == no_source) ++count;
  }
  if (count == 0) return;
  platform::system::ReportEvent(platform::system::EventType::Information, kMessageTitle,
                                "Portfolio " + sheet + ": " + std::to_string(count) +
                                    " position(s) not updated, no data source chosen (price source \"" +
                                    no_source + "\"); choose one in the deal dialog's data-source chooser.");
}

// "hh:mm:ss" of a time.
std::string ClockTime(double time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", rt::Hour(time), rt::Minute(time), rt::Second(time));
  return text;
}

}  // namespace

void ProgressBarWindow::QuiryTikker() {
  TracedProcedure frame(ErrHandler(), WindowTrace("QuiryTikker"));
  std::string caption;
  if (!frame.Step([&] { caption = " ( " + OwnerObject().TWP(kStocks) + " )"; })) return;
  Walk(frame, caption, [&](const std::string& book, const std::string& sheet, ph::Worksheet& ws) {
    m_Tickers = std::make_unique<CTickers>();
    NoteUnquoted(OwnerObject(), book, sheet);
    Add_masTikker(book, sheet);
    if (m_Tickers->Count() == 0) return WalkStep::Counted;
    DownloadFromCurrent();
    if (Download().CancelDownload) return WalkStep::Stop;
    Update_LastTrade(book, sheet);
    OwnerObject().EditTotalGroup(book, sheet);
    AutoFit(ws, sheet);
    return WalkStep::Counted;
  });
  frame.Exit();
}

void ProgressBarWindow::Add_masTikker(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), WindowTrace("Add_masTikker"));
  if (myWorkbookName.empty() || mySheet.empty()) return;
  frame.Step([&] {
    if (!m_Tickers) pa::RaiseError(pa::errnum::ObjectNotSet);
    const BodyRows rows(OwnerObject(), myWorkbookName, mySheet);
    const QuotedRows quoted = QuotedRowsOf(OwnerObject());
    for (std::int32_t r = 1; r <= rows.Count(); ++r) {
      if (!quoted.Taken(rows, r)) continue;
      CName& entry = m_Tickers->Item(Variant(rows.Text(r, kPriceSourceColumn)))
                         .Item(Variant(rows.Text(r, kSymbolColumn)));
      entry.Name = rows.Text(r, kSymbolColumn);
      entry.Activate = rows.Text(r, kKindColumn);
    }
  });
  frame.Exit();
}

void ProgressBarWindow::DownloadFromCurrent() {
  TracedProcedure frame(ErrHandler(), WindowTrace("DownloadFromCurrent"));
  DownloadData& state = Download();
  std::int32_t requests = 0;
  std::int32_t counter = 1;
  std::string no_data;
  frame.Step([&] {
    if (!m_Tickers) pa::RaiseError(pa::errnum::ObjectNotSet);
    for (const auto& [key, group] : m_Tickers->Entries()) requests += group->Count();
    no_data = OwnerObject().TWP(kNoDataNote);
  });
  if (frame.Aborted()) return;
  for (const auto& [group_key, group_entry] : m_Tickers->Entries()) {
    const auto& group = group_entry;  // a binding cannot be captured by the steps below
    PassSource source;
    if (!FindPassSource(frame, group->OptionName, source)) return;
    if (!source.Installed()) {
      for (const auto& [symbol, entry] : group->Entries())
        entry->Execution = "Error: 404 not found " + source.key;
      continue;
    }
    for (const auto& [symbol, entry_ref] : group->Entries()) {
      CName& entry = *entry_ref;
      auto set = [&](pa::Object& p, const std::string& parameters) {
        if (parameters.find(';') != std::string::npos) {
          update::SetDdeParameters(p, parameters);
          return;
        }
        common::SetParameter(p, "TICKER", Variant(entry.Name));
        common::SetParameter(p, "PERIOD", Variant(std::int16_t{0}));
        common::SetParameter(p, "EXCHANGE", Variant(parameters));
      };
      auto read = [&](pa::Object& s) {
        if (const auto error = update::SessionError(s)) {
          entry.Execution = "Error: " + *error;
          return;
        }
        if (state.CancelDownload) return;
        const Ref<pa::Object> fields = update::ResultItem(s, "TICKER");
        if (!fields) {
          entry.Execution = no_data;
          return;
        }
        // The last of the three price fields there wins.
        for (const char* price : {"LAST TRADE", "LAST PRICE", "LAST"})
          if (update::FieldExists(*fields, price)) {
            entry.Value = pa::CDbl(update::FieldData(*fields, price));
            entry.Priced = true;
          }
        // The quote's date and time: "DATE" and "TIME", or where a source names them so, as
        // the real-time quotes do, "TRADE DATE" and "TRADE TIME".
        auto either = [&](const char* name, const char* other) -> const char* {
          return update::FieldExists(*fields, name)    ? name
                 : update::FieldExists(*fields, other) ? other
                                                       : nullptr;
        };
        std::string note;
        if (const char* name = either("DATE", "TRADE DATE")) {
          const double date = pa::CDate(update::FieldData(*fields, name));
          note = rt::FormatShortDate(rt::DateSerial(rt::Year(date), rt::Month(date), rt::Day(date)));
        }
        if (const char* name = either("TIME", "TRADE TIME"))
          note += " " + ClockTime(pa::CDate(update::FieldData(*fields, name)));
        entry.Execution = note;
      };
      if (!RunPassRequest(frame, source, entry.Name, set, read, counter, requests)) return;
    }
  }
  frame.Exit();
}

void ProgressBarWindow::Update_LastTrade(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), WindowTrace("Update_LastTrade"));
  if (myWorkbookName.empty() || mySheet.empty()) return;
  frame.Step([&] {
    if (!m_Tickers) pa::RaiseError(pa::errnum::ObjectNotSet);
    const BodyRows rows(OwnerObject(), myWorkbookName, mySheet);
    const QuotedRows quoted = QuotedRowsOf(OwnerObject());
    ph::Worksheet& ws = rows.Sheet();
    for (std::int32_t r = 1; r <= rows.Count(); ++r) {
      if (!quoted.Taken(rows, r)) continue;
      const CName& entry = m_Tickers->Item(Variant(rows.Text(r, kPriceSourceColumn)))
                               .Item(Variant(rows.Text(r, kSymbolColumn)));
      update::WriteQuote(ws, rows.Top() + r - 1, entry);
    }
  });
  frame.Exit();
}

}  // namespace hdvo
