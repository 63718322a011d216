// CDataSource: the contract every data source of the library implements, and, created
// directly, a stand-alone test source that downloads nothing and reports a complete,
// successful download (Start, Progress 1 to 100, Done 0) to the session.
//
// Source classes derive from it and override the members (see data_source_base.h for their
// common shape). Members are traced as `cvdl.<class>.<member>` for the interface class and
// `cvdl.<class>.CDataSource_<member>` for a source class.
#pragma once

#include <cstdint>
#include <string>

#include "cvdl/interface.h"
#include "platform/automation/object.h"

namespace platform::automation {
class ClassInfo;
}

namespace cvdl {

class CDataFields;
class CParameters;
class CSession;

class CDataSource : public platform::automation::Object {
 public:
  CDataSource() = default;

  virtual std::int32_t PriceDataType();
  // A new CDataFields describing the columns (names and types, no data).
  virtual platform::automation::Ref<CDataFields> DataFields();
  virtual std::string Description();
  // The key under which the manager registers the source.
  virtual std::string Name();
  // The source's own settings (always the same object); none for the interface class.
  virtual platform::automation::Ref<CParameters> Parameters();
  // Fetches and parses one request described by the session's parameters, reporting to the
  // session through its IProgressCallBack side.
  virtual void Download(CSession* Session);
  // Cancels a transfer in progress, if any.
  virtual void Abort();
  // A source-specific look-up; not implemented by any source (reported, result "").
  virtual std::string Search(CParameters* Parameters);
  // A new session bound to this source, holding its request parameters with their defaults.
  virtual platform::automation::Ref<CSession> CreateSession();
  // A new, independent object of the same class.
  virtual platform::automation::Ref<CDataSource> Clone();

  // The member table for calls by name (ProgID "cvdl.CDataSource").
  const platform::automation::ClassInfo* GetClassInfo() const override;
};

// The member table of a source class: the contract's members under the class's name and the
// ProgID "cvdl.<class_name>".
platform::automation::ClassInfo MakeDataSourceInfo(const std::string& class_name);

}  // namespace cvdl
