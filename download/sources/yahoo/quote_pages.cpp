// YAHOOSNAPSHOT and YAHOOECN: the quote page and the ECN quote page of one ticker. Every
// labelled row of the page's quote table becomes one field of the item "TICKER", named by its
// label; the headline price stands in for a missing "Last Trade" row.
#include <string>

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/iprogress_callback.h"
#include "cvdl/library.h"
#include "cvdl/sources_yahoo.h"
#include "quote_source.h"
#include "quote_text.h"

namespace cvdl {

namespace pa = platform::automation;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;

namespace {

// Decides whether the headline price is needed. The label must match in full, apart from case.
bool HasLastTrade(const std::vector<yahoo::QuoteRow>& rows) {
  for (const yahoo::QuoteRow& row : rows)
    if (yahoo::EqualNoCase(row.Label, "last trade")) return true;
  return false;
}

// Unset rows give an empty field set, so the item "TICKER" holds a `CDataFields` object even when
// nothing was read.
Ref<CData> QuoteData(const yahoo::QuoteRows& rows, const yahoo::QuoteFieldRules& rules) {
  auto data = MakeRef<CData>();
  const Ref<CDataFields> fields = rows ? yahoo::QuoteFields(*rows, rules) : MakeRef<CDataFields>();
  data->Values()->Item(Variant("TICKER"))->SetValue(Variant(fields));
  return data;
}

}  // namespace

// --- the snapshot -------------------------------------------------------------------------

void CDataSourceYahooSnapShot::Fetch(CSession* Session) {
  // Download and reading are separate steps: `PageURL` reports to the callback, while `ParsePage`
  // works on the text alone.
  const std::string page = PageURL("/q?s=" + yahoo::RequestTicker(Session));
  const Ref<CData> data = ParsePage(page);
  Session->Data(data.get());
}

std::string CDataSourceYahooSnapShot::PageURL(const std::string& resource) {
  common::TracedProcedure frame(ErrHandler(), TraceName("DownloadURL"));
  // Declared outside the steps because the second one judges what the first one fetched, and the
  // result is taken from it at the end.
  yahoo::PageReply reply;
  frame.Step([&] { reply = yahoo::GetPage(Request(), resource, 30); });
  frame.Step([&] {
    // The number that `RefusePage` returns goes straight to the callback, so the page must be
    // judged before `Done` is called.
    const std::int32_t number = yahoo::RefusePage(reply, "There are no All Markets results", 501);
    if (CallBack()) CallBack()->Done(this, number);
  });
  return frame.Result(reply.Page);
}

Ref<CData> CDataSourceYahooSnapShot::ParsePage(const std::string& page) {
  yahoo::QuoteRows rows;
  // An empty page is not searched; the rows stay unset and the result has no fields.
  if (!page.empty()) {
    rows = yahoo::SnapshotRows(page, "<table id=\"table1\">");
    // The headline price only completes a table that was found. A page without the table gets no
    // "Last Trade" field from here.
    if (rows && !HasLastTrade(*rows)) {
      if (auto price = yahoo::HeadlinePrice(page)) rows->push_back({"Last Trade", std::move(*price)});
    }
  }
  // Built on the first call and shared by later ones, so it must stay constant.
  static const yahoo::QuoteFieldRules kRules{
      {"change", "change%", "prev close", "open", "bid", "ask", "1y target est", "last trade", "index value"},
      true};
  return QuoteData(rows, kRules);
}

// --- the ECN quote ------------------------------------------------------------------------

void CDataSourceYahooECNRealTime::Fetch(CSession* Session) {
  const std::string page = PageURL("/q/ecn?s=" + yahoo::RequestTicker(Session));
  const Ref<CData> data = ParsePage(page);
  Session->Data(data.get());
}

std::string CDataSourceYahooECNRealTime::PageURL(const std::string& resource) {
  common::TracedProcedure frame(ErrHandler(), TraceName("DownloadURL"));
  yahoo::PageReply reply;
  frame.Step([&] { reply = yahoo::GetPage(Request(), resource, 30); });
  frame.Step([&] {
    const std::int32_t number = yahoo::RefusePage(reply, "not found", 504);
    if (CallBack()) CallBack()->Done(this, number);
  });
  return frame.Result(reply.Page);
}

Ref<CData> CDataSourceYahooECNRealTime::ParsePage(const std::string& page) {
  yahoo::QuoteRows rows;
  if (!page.empty()) {
    rows = yahoo::EcnRows(page);
    // The order matters: `*rows` may be read only when the rows are set.
    if (!rows || !HasLastTrade(*rows)) {
      if (auto price = yahoo::HeadlinePrice(page)) {
        // Unlike the snapshot, a page without a quote table still gives a result when it has a
        // headline price: an empty list is created first, and "Last Trade" becomes its single row.
        if (!rows) rows.emplace();
        rows->push_back({"Last Trade", std::move(*price)});
      }
    }
  }
  static const yahoo::QuoteFieldRules kRules{
      {"change", "change%", "prev close", "open", "bid", "ask", "trade time", "last trade"}, false};
  return QuoteData(rows, kRules);
}

}  // namespace cvdl
