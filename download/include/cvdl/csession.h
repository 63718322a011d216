// CSession: one download request — its data source, request parameters, the caller's
// call-back (`Progressor`), the last result, the last error and a status. Without a `PERIOD`
// parameter (or with one below 1) `Start` downloads at once and reports `Done` before it
// returns; with one it downloads through its own clone of the source on a window timer every
// `PERIOD` milliseconds until the caller calls `Done`. While the update lock is set, downloads
// are skipped.
//
// The session is its source's IProgressCallBack: it passes `Start` and `Progress` on to the
// caller with itself as `Caller`, records a non-zero `Done` as its error (type
// `cvdlSessionErrorDownload`, the number's text), and reports `DataReady` and `Done` itself.
// The error record is never cleared. Traced as `cvdl.CSession.<member>`.
//
// CSessions: the keyed collection of sessions (keys unchanged, any case; order of adding).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cvdl/ctimer.h"
#include "cvdl/iprogress_callback.h"
#include "platform/automation/collection.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace cvdl {

class CData;
class CDataSource;
class CParameters;

enum cvdlSessionStatus : std::int32_t {
  cvdlSessionStatusNew = 1,
  cvdlSessionStatusBusy = 2,
  cvdlSessionStatusIdle = 3,
  cvdlSessionStatusDone = 4,
};

enum cvdlSessionErrorType : std::int32_t {
  cvdlSessionErrorNone = 0,
  cvdlSessionErrorDownload = 1,
  cvdlSessionErrorDDE = 2,
  cvdlSessionErrorOLE = 3,
  cvdlSessionErrorVB = 4,
  cvdlSessionErrorParsing = 5,
};

struct cvdlSessionError {
  std::int32_t ErrorType = cvdlSessionErrorNone;
  std::int32_t ErrorNumber = 0;
  std::string ErrorDescription;
  bool NewVersionAvailable = false;
};

// The text of a download error number (URL-moniker codes from 0x800C0002, the library's own
// 500 to 504, a refused reply's `HttpStatusError` as "no such symbol (HTTP 404)"); "Unknown
// error" for any other number.
std::string TranslateErrorMessage(std::int32_t number);

class CSession : public IProgressCallBack, private iTimer {
 public:
  CSession();
  ~CSession() override;

  // A copy of the error record.
  virtual cvdlSessionError Error();
  virtual std::int32_t Status();
  // Get: the object itself when it holds one, else a copy. Let stores a copy, Set an object.
  virtual platform::automation::Variant UserData();
  virtual void UserData(const platform::automation::Variant& value);
  virtual platform::automation::Variant Tag();
  virtual void Tag(const platform::automation::Variant& value);
  virtual platform::automation::Ref<IProgressCallBack> Progressor();
  virtual void Progressor(IProgressCallBack* progressor);  // nullptr clears it
  virtual std::int32_t ID();
  virtual platform::automation::Ref<CDataSource> DataSource();
  virtual void DataSource(CDataSource* source);
  virtual platform::automation::Ref<CParameters> Parameters();
  // Starts the request: one download now, or a timer for a period.
  virtual void Start();
  virtual platform::automation::Ref<CData> Data();
  virtual void Data(CData* data);  // how a source hands over its result
  // One download now, unless Busy or the update lock is set.
  virtual void NextTick();
  // Asks the source that does this session's downloads to cancel its transfer.
  virtual void Abort();
  // Ends the request: stops the timer, aborts and releases the working source, status Done,
  // and reports `Done` with the recorded error number.
  virtual void Done();

  // The source's reports (IProgressCallBack).
  void Start(platform::automation::Object* Caller) override;
  void Progress(platform::automation::Object* Caller, std::int32_t lPercent,
                const std::string& sStatusText) override;
  void DataReady(platform::automation::Object* Caller) override;
  void Done(platform::automation::Object* Caller, std::int32_t ErrNumber) override;

  // For the library's sources: the session's own error record, whose fields a source may set
  // directly; `Done` reports its ErrorNumber.
  cvdlSessionError& ErrorRecord() noexcept { return error_; }

  // The member table for calls by name (ProgID "cvdl.CSession").
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  void Fire(std::int32_t lElapsedMS) override;

  platform::automation::Ref<CData> data_;
  platform::automation::Ref<CParameters> parameters_;
  platform::automation::Ref<CDataSource> data_source_;
  std::int32_t id_ = 0;
  platform::automation::Ref<IProgressCallBack> progressor_;
  cvdlSessionError error_;
  platform::automation::Variant tag_;
  platform::automation::Variant user_data_;
  std::int32_t status_ = cvdlSessionStatusNew;
  platform::automation::Ref<CDataSource> working_source_;
  std::int32_t active_period_ = 0;
  std::unique_ptr<cTimer> timer_;
};

class CSessions : public platform::automation::Object {
 public:
  CSessions();

  void Add(CSession* CSeItem,
           const platform::automation::Variant& VarKey = platform::automation::Variant::Missing());
  void Remove(const platform::automation::Variant& VarIndex);
  platform::automation::Ref<CSession> Item(const platform::automation::Variant& VarIndex);
  std::int32_t Count();
  void Clear();
  platform::automation::Ref<platform::automation::Collection> NewEnum();
  // False for an empty collection; a failed look-up is not reported.
  bool Exists(const platform::automation::Variant& VarIndex);

  // The member table for calls by name (ProgID "cvdl.CSessions").
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  platform::automation::Ref<platform::automation::Collection> items_;
};

}  // namespace cvdl
