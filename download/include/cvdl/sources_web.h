// The other web sources: Google and Pifin price histories, CBOE option quotes, IVolatility
// tables and PCQuote real-time quotes (public, but not registered by the manager). Each keeps
// NAME, DESCRIPTION and DATASERVER in its own settings section. A source whose download is not
// built yet records the session error {cvdlSessionErrorVB, 0x80004001, "not implemented yet"}.
#pragma once

#include "cvdl/data_source_base.h"

namespace cvdl {

class CDataSourceGoogleHitorical : public DataSourceClass<CDataSourceGoogleHitorical> {
 public:
  CDataSourceGoogleHitorical();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

class CDataSourceCBOE : public DataSourceClass<CDataSourceCBOE> {
 public:
  CDataSourceCBOE();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

class CDataSourcePifin : public DataSourceClass<CDataSourcePifin> {
 public:
  CDataSourcePifin();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

class CDataSourceIVolatility : public DataSourceClass<CDataSourceIVolatility> {
 public:
  CDataSourceIVolatility();
  static DataSourceTraits Describe();

 protected:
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
