// The Yahoo sources: price history, option chains, dividends, real-time quotes, ECN quotes and
// snapshots. Each keeps NAME, DESCRIPTION and DATASERVER ("YAHOO") in its own settings
// section. A source whose download is not built yet records the session error
// {cvdlSessionErrorVB, 0x80004001, "not implemented yet"}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cvdl/data_source_base.h"

namespace cvdl {

// The public host of the Yahoo history service (a host name may carry a port), which price
// histories and dividends start their server choice from and fall back to; a library setting,
// "ichart.finance.yahoo.com" unless changed. Users set it without code through the registry
// value "YahooHistoryHost" of HKEY_CURRENT_USER\SOFTWARE\Wemmo\Wmvo, which every new CManager
// applies (missing or empty: the default host). A new value makes the dividends choose again.
inline constexpr const char kYahooDefaultHistoryHost[] = "ichart.finance.yahoo.com";
const std::string& YahooHistoryHost();
void SetYahooHistoryHost(std::string host);

// YAHOOHIST: the daily, weekly or monthly price history of one ticker, oldest row first, in the
// item "HISTORICAL" with the fields DATE, OPEN, HIGH, LOW, CLOSE, VOLUME and ADJ.CLOSE.
//
// The service answers at most 200 rows a request, newest first; a full page is followed by a
// request for the rows before its oldest one. A page whose oldest row is not older than the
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
  double FormatYahooDate(const std::string& text);
  std::int32_t YahooReplyValidityIndex(const std::string& reply);
  std::string ProbeURL(const std::string& host, const std::string& resource);

  std::string history_host_;
  bool selecting_ = false;
};

class CDataSourceYahooOptions : public DataSourceClass<CDataSourceYahooOptions> {
 public:
  CDataSourceYahooOptions();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

// YAHOODIVIDENDS: the dividends of one ticker in a date range, oldest first, in the item
// "HISTORICAL" with the fields DATE and DIVIDENDS; both hold Null when the request failed or the
// reply held no dividend. The host is chosen as for price histories, once for every dividends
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
  double FormatYahooDate(const std::string& text);
  std::int32_t YahooReplyValidityIndex(const std::string& reply);
  std::string ProbeURL(const std::string& host, const std::string& resource);

  bool selecting_ = false;
};

class CDataSourceYahooRealTime : public DataSourceClass<CDataSourceYahooRealTime> {
 public:
  CDataSourceYahooRealTime();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

class CDataSourceYahooECNRealTime : public DataSourceClass<CDataSourceYahooECNRealTime> {
 public:
  CDataSourceYahooECNRealTime();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

class CDataSourceYahooSnapShot : public DataSourceClass<CDataSourceYahooSnapShot> {
 public:
  CDataSourceYahooSnapShot();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

}  // namespace cvdl
