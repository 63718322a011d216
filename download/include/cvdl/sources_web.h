// The other web sources: Google and Pifin price histories, CBOE option quotes, IVolatility
// tables and PCQuote real-time quotes (public, but not registered by the manager). Each keeps
// NAME, DESCRIPTION and DATASERVER in its own settings section. Their downloads are not built
// yet: `Download` records the session error {cvdlSessionErrorVB, 0x80004001, "not implemented
// yet"}.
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

class CDataSourcePCQuote : public DataSourceClass<CDataSourcePCQuote> {
 public:
  CDataSourcePCQuote();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

}  // namespace cvdl
