// The Yahoo sources: price history, option chains, dividends, real-time quotes, ECN quotes and
// snapshots. Each keeps NAME, DESCRIPTION and DATASERVER ("YAHOO") in its own settings
// section.
//
// The price history and dividends ask the Yahoo history host of source_hosts.h, or the
// internal server chosen from it. The quote sources ask the Yahoo quote host; the ticker goes
// into the request percent-encoded (cvdl::EncodeRequestValue):
//
//   YAHOOREALTIME  /d/quotes.csv?f=...&s=<TICKER>   item "TICKER": one field per record value
//   YAHOOSNAPSHOT  /q?s=<TICKER>                    item "TICKER": one field per summary row
//   YAHOOECN       /q/ecn?s=<TICKER>                item "TICKER": one field per quote-table row
//   YAHOOOPTIONS   /q/os?s=<TICKER>[&m=<month>]     items "EXPIRATION", "STRIKEPRICE", "CALLS",
//                                                   "PUTS": one element per option row
//
// A quote download reports `Start` once connected (the options source: once its Internet
// session is open, for every page), its reads as `Progress`, `Done` when each request ends (0,
// or 0x800C0008 when it failed; 501 for a snapshot page without results, 504 for an ECN page
// saying "not found", 502 for an option page reporting an internal server error, all three
// read as empty pages) and then `DataReady`.
//
// `ParseReply`, `ParsePage` and `ParseChain` turn replies into the data a download hands over,
// without a request (tests, benchmarks and fuzzing use them directly).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cvdl/data_source_base.h"

namespace cvdl {

class CData;

// YAHOOHIST: the daily, weekly or monthly price history of one ticker, oldest row first, in the
// item "HISTORICAL" with the fields DATE, OPEN, HIGH, LOW, CLOSE, VOLUME and ADJ.CLOSE.
//
// A reply's columns are found by the names of its header line (which begins "Date,Open"; the
// service has written "Adj Close" before and after "Volume"); a header without the seven names
// holds no rows. Blank lines are passed over; a row whose date or any value does not read
// ("null", "nan", "-") is left out, and the event log gets one warning per download with the
// number of rows left out and the first of them. Each page is delivered oldest first, reversed
// when its dates fall.
//
// The service answers at most 200 rows a request, newest first; a full page (200 rows that are
// not blank, read or not) is followed by a request for the rows before the oldest date read
// from it. A page whose oldest row is not older than the
// previous page's ends the paging with what was read before it and `Done` 0x800C0008 (a server
// that repeats itself). A failed request ends the download without data, even after earlier
// pages. A first reply that is no price table gives the seven fields with Null data.
//
// Before its first download the object chooses the host of its requests: the internal server
// of the public host's domain that answers a probe best, or the public host
// (`SelectYahooInternalServer`). The probes report `Start`, `Progress` (status text: the public
// host) and `Done` 0 to the session; a failed probe only rules its server out.
class CDataSourceYahooHitorical : public DataSourceClass<CDataSourceYahooHitorical> {
 public:
  CDataSourceYahooHitorical();
  static DataSourceTraits Describe();

  // Chooses the host of this object's requests again; never raises.
  void SelectYahooInternalServer();
  // The chosen host; empty before the first choice.
  const std::string& HistoryHost() const noexcept { return history_host_; }

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;
  std::string ProgressText() override;

 private:
  std::int32_t YahooReplyValidityIndex(const std::string& reply);
  std::string ProbeURL(const std::string& host, const std::string& resource);

  std::string history_host_;
  bool selecting_ = false;
};

class CDataSourceYahooOptions : public DataSourceClass<CDataSourceYahooOptions> {
 public:
  CDataSourceYahooOptions();
  static DataSourceTraits Describe();

  // Reads the first page of a chain and, when it lists expiry months, fetches and reads the
  // page of every further month through `fetch` (resource in, page out: "" when there is none,
  // which ends the chain). Gives the result a download hands over.
  platform::automation::Ref<CData> ParseChain(const std::string& first_page, const std::string& ticker,
                                              const std::function<std::string(const std::string&)>& fetch);

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;

 private:
  struct MonthEntry {
    std::string Caption;
    std::string Code;
  };
  // Cell texts of the option rows: 15 a row, "" where the page shows N/A, then the expiry.
  using OptionRows = std::vector<std::vector<std::string>>;

  std::string PageURL(const std::string& resource);
  bool GiveMonths();
  void GiveExpiration();
  void ParseTABLE(int table_number, OptionRows& rows);
  void ParserTableNN(std::string_view table, OptionRows& rows);
  void TBL15(CData* data, const OptionRows& rows);

  std::string m_HTML;
  std::vector<MonthEntry> m_Months;
  std::string m_Expiration;
};

// YAHOODIVIDENDS: the dividends of one ticker in a date range, oldest first (the reply reversed
// when its dates fall), in the item "HISTORICAL" with the fields DATE and DIVIDENDS; both hold
// Null when the request failed or the reply held no dividend. The amount is the column named
// "Dividends", or the second one; rows are read as price rows are, and a row dated the zero date
// is left out too. The host is chosen as for price histories, once for every dividends
// source of the library (the first download that finds none chosen, or a direct call).
class CDataSourceYahooDividends : public DataSourceClass<CDataSourceYahooDividends> {
 public:
  CDataSourceYahooDividends();
  static DataSourceTraits Describe();

  // Chooses the host of every dividends source's requests again; never raises.
  void SelectYahooInternalServer();
  // The chosen host of the class; empty before the first choice.
  static const std::string& HistoryHost();

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;
  std::string ProgressText() override;

 private:
  std::int32_t YahooReplyValidityIndex(const std::string& reply);
  std::string ProbeURL(const std::string& host, const std::string& resource);

  bool selecting_ = false;
};

class CDataSourceYahooRealTime : public DataSourceClass<CDataSourceYahooRealTime> {
 public:
  CDataSourceYahooRealTime();
  static DataSourceTraits Describe();

  // The result of a quote record: the item "TICKER" with one field per value. `no_quote` tells
  // whether the record's trade date is 1 January 1970 (the item then holds no object). Raises 9
  // for a record of more values than the fields have names.
  platform::automation::Ref<CData> ParseReply(const std::string& reply, bool& no_quote);

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;

 private:
  double ToDate(const std::string& text);
  double ToTime(const std::string& text);
};

class CDataSourceYahooECNRealTime : public DataSourceClass<CDataSourceYahooECNRealTime> {
 public:
  CDataSourceYahooECNRealTime();
  static DataSourceTraits Describe();

  // The result of a ECN quote page (the item "TICKER" with one field per labelled value).
  platform::automation::Ref<CData> ParsePage(const std::string& page);

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;

 private:
  std::string PageURL(const std::string& resource);
};

class CDataSourceYahooSnapShot : public DataSourceClass<CDataSourceYahooSnapShot> {
 public:
  CDataSourceYahooSnapShot();
  static DataSourceTraits Describe();

  // The result of a quote page (the item "TICKER" with one field per labelled value).
  platform::automation::Ref<CData> ParsePage(const std::string& page);

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;

 private:
  std::string PageURL(const std::string& resource);
};

}  // namespace cvdl
