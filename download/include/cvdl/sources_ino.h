// The INO futures and options sources: exchanges and categories, option chains, contract
// snapshots and futures lists. Each keeps NAME, DESCRIPTION and DATASERVER ("INO") in its own
// settings section. Their downloads are not built yet: `Download` records the session error
// {cvdlSessionErrorVB, 0x80004001, "not implemented yet"}.
#pragma once

#include "cvdl/data_source_base.h"

namespace cvdl {

class CDataSourceINOExchanges : public DataSourceClass<CDataSourceINOExchanges> {
 public:
  CDataSourceINOExchanges();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

class CDataSourceINOOptions : public DataSourceClass<CDataSourceINOOptions> {
 public:
  CDataSourceINOOptions();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

class CDataSourceINOSnapShot : public DataSourceClass<CDataSourceINOSnapShot> {
 public:
  CDataSourceINOSnapShot();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

class CDataSourceINOFuturesList : public DataSourceClass<CDataSourceINOFuturesList> {
 public:
  CDataSourceINOFuturesList();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

}  // namespace cvdl
