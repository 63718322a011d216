// The Yahoo sources: price history, option chains, dividends, real-time quotes, ECN quotes and
// snapshots. Each keeps NAME, DESCRIPTION and DATASERVER ("YAHOO") in its own settings
// section. Their downloads are not built yet: `Download` records the session error
// {cvdlSessionErrorVB, 0x80004001, "not implemented yet"}.
#pragma once

#include "cvdl/data_source_base.h"

namespace cvdl {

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

 protected:
  void Fetch(CSession* Session) override;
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
