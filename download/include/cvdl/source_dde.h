// The DDE source: the way to other programs' data over DDE. It keeps NAME, DESCRIPTION and
// DATASERVER ("DDE") in the section "DDE/PARAMETERS" and owns no request object. Its DDE
// sessions are not built yet: `Download` records the session error {cvdlSessionErrorVB,
// 0x80004001, "not implemented yet"}.
#pragma once

#include "cvdl/data_source_base.h"

namespace cvdl {

class CDataSourceDDE : public DataSourceClass<CDataSourceDDE> {
 public:
  CDataSourceDDE();
  static DataSourceTraits Describe();

 protected:
  void Fetch(CSession* Session) override;
};

}  // namespace cvdl
