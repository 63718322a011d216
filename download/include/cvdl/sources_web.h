// The other web sources: Google and Pifin price histories, CBOE option quotes, IVolatility
// tables and PCQuote real-time quotes (public, but not registered by the manager). Each keeps
// NAME, DESCRIPTION and DATASERVER in its own settings section. The hosts of the CBOE, Google,
// Pifin and IVolatility sources are those of source_hosts.h; PCQuote reads its host from the
// registry at each download.
//
//   CBOE        POST /DelayedQuote/QuoteTableDownload.aspx (the page's download form, the
//               ticker percent-encoded)   items "TICKER", "CALLS", "PUTS"
//   GOOGLEHIST  /finance/historical?q=<TICKER>&histperiod=..&startdate=..&enddate=..&output=csv
//               item "HISTORICAL": DATE, OPEN, HIGH, LOW, CLOSE, VOLUME, in the reply's order
//   Pifin       /cgi-bin/pifin/q.php?t=ts&tid=<TICKER>&sd=yyyy-mm-dd&ed=yyyy-mm-dd
//               item "HISTORICAL": DATE, OPEN, HIGH, LOW, CLOSE, VOLUME, OPENINT
//
// A reply a source cannot read (a CBOE page that is no quote table or has fewer than four
// lines, a Google or Pifin reply without its header) is recorded in the session as
// {cvdlSessionErrorParsing, -1, "Invalid data format"} and hands over an empty CData; a
// history of the header line alone hands over an empty CData without an error.
//
// Google and Pifin rows: blank lines are passed over; a row whose date or any delivered value
// does not read (a "-" for a missing price, too few fields) is left out, and the event log gets
// one warning per download with the number of rows left out and the first of them; a history
// without a readable row is one without rows. Google finds its six columns by the header's
// names (a header without them holds no rows); Pifin takes them by position.
//
// `ParseReply` turns a reply into the data a download hands over, without a request (tests,
// benchmarks and fuzzing use it directly); no object when the reply is not readable as above.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cvdl/data_source_base.h"
#include "cvdl/source_hosts.h"

namespace cvdl {

class CData;
class CDataFields;

class CDataSourceGoogleHitorical : public DataSourceClass<CDataSourceGoogleHitorical> {
 public:
  CDataSourceGoogleHitorical();
  static DataSourceTraits Describe();

  // A reply that passed the request's checks ("error" and "not found" give 503 and 504). Rows
  // that cannot be read are left out and reported once in the event log, naming `ticker`.
  platform::automation::Ref<CData> ParseReply(const std::string& reply, const std::string& ticker = "");
  // The request's form of a date ("Jan+5%2C+2008") and a reply's date read into a date.
  std::string QueryGoogleDate(double date);
  double FormatGoogleDate(const std::string& text);

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;

 private:
  std::string GoogleDownloadURL(const std::string& host, const std::string& resource, bool& accepted);
};

class CDataSourceCBOE : public DataSourceClass<CDataSourceCBOE> {
 public:
  CDataSourceCBOE();
  static DataSourceTraits Describe();

  // No object: the source does not describe its columns.
  platform::automation::Ref<CDataFields> DataFields() override;

  platform::automation::Ref<CData> ParseReply(const std::string& reply);
  // The form body of the request for `ticker`.
  static std::string BuildPostQuery(const std::string& ticker);
  // The conversions of the quote table; each takes its own failures to the error handler.
  double ConvertCBOEDate(const std::string& text);
  double ExpireDateToDate(const std::string& text);
  double GetStrike(std::string_view text);
  std::string GetTicker(std::string_view text);
  double ToNumber(std::string_view text);
  // A price cell: as ToNumber, but empty for the texts "NaN" and "Inf" (the table's words for
  // no price), which a 0 would show as a price.
  platform::automation::Variant PriceOf(std::string_view text);

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;

 private:
  std::string m_sReply;  // the last reply accepted, "" after a failure
};

class CDataSourcePifin : public DataSourceClass<CDataSourcePifin> {
 public:
  CDataSourcePifin();
  static DataSourceTraits Describe();

  // Rows that cannot be read are left out and reported once in the event log, naming `ticker`.
  platform::automation::Ref<CData> ParseReply(const std::string& reply, const std::string& ticker = "");
  // A number with "." as decimal point, whatever the regional settings; a text that is no
  // number is a type mismatch for the error handler (0 on abort).
  double ToNumber(std::string_view text);

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;
};

class CDataSourceIVolatility : public DataSourceClass<CDataSourceIVolatility> {
 public:
  CDataSourceIVolatility();
  static DataSourceTraits Describe();

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;
};

// PCQuote: the current quote of one symbol with the user's account (settings USER and
// PASSWORD, the password kept protected in the settings file). Callers create it themselves.
// One request asks for the 26 fields of `kPCQuoteFields`; the reply's comma-separated values
// become the fields of the result item TICKER, one value each, typed by the field's rule. A
// reply of fewer than 26 values (a login or error page) gives TICKER with the session's symbol
// and empty fields, and after a completed transfer records the parsing error
// {cvdlSessionErrorParsing, -1, "Invalid data format"}. `Clone` carries the account over, so a
// timed session's clone asks with it. The host is the registry value "PCQuoteHost" of
// HKEY_CURRENT_USER\SOFTWARE\Wemmo\Wmvo, read at each download (missing or empty:
// `kPCQuoteDefaultHost`).
class CDataSourcePCQuote : public DataSourceClass<CDataSourcePCQuote> {
 public:
  CDataSourcePCQuote();
  static DataSourceTraits Describe();

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;
  platform::automation::Ref<CDataSource> NewInstance() override;
};

inline constexpr const char kPCQuoteDefaultHost[] = "rtq.pcquote.com";
inline constexpr const char kPCQuoteHostValue[] = "PCQuoteHost";

}  // namespace cvdl
