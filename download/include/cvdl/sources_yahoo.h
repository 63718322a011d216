// The Yahoo sources: price history, option chains, dividends, real-time quotes, ECN quotes and
// snapshots. Each keeps NAME, DESCRIPTION and DATASERVER ("YAHOO") in its own settings
// section.
//
// The quote sources ask the host of yahoo_quote_host.h; the ticker goes into the request
// percent-encoded (cvdl::EncodeRequestValue):
//
//   YAHOOREALTIME  /d/quotes.csv?f=...&s=<TICKER>   item "TICKER": one field per record value
//   YAHOOSNAPSHOT  /q?s=<TICKER>                    item "TICKER": one field per summary row
//   YAHOOECN       /q/ecn?s=<TICKER>                item "TICKER": one field per quote-table row
//   YAHOOOPTIONS   /q/os?s=<TICKER>[&m=<month>]     items "EXPIRATION", "STRIKEPRICE", "CALLS",
//                                                   "PUTS": one element per option row
//
// A download reports `Start` once connected (the options source: once its Internet session
// is open, for every page), its reads as `Progress`, `Done` when each request ends (0, or
// 0x800C0008 when it failed; 501 for a snapshot page without results, 504 for an ECN page
// saying "not found", 502 for an option page reporting an internal server error, all three
// read as empty pages) and then `DataReady`. The history and dividend downloads are not built
// yet: `Download` records the session error {cvdlSessionErrorVB, 0x80004001, "not implemented
// yet"}.
//
// `ParseReply`, `ParsePage` and `ParseChain` turn replies into the data a download hands over,
// without a request (tests, benchmarks and fuzzing use them directly).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cvdl/data_source_base.h"

namespace cvdl {

class CData;

class CDataSourceYahooHitorical : public DataSourceClass<CDataSourceYahooHitorical> {
 public:
  CDataSourceYahooHitorical();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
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

class CDataSourceYahooDividends : public DataSourceClass<CDataSourceYahooDividends> {
 public:
  CDataSourceYahooDividends();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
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
