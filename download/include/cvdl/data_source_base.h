// The common shape of the library's data-source classes. A source class derives from
// `DataSourceClass<Itself>`, gives its constants and settings in a `DataSourceTraits`, and
// implements `Fetch` (read the request parameters, `DownloadURL`, parse, hand over a CData):
//
//   class CDataSourceINOOptions : public DataSourceClass<CDataSourceINOOptions> {
//    public:
//     CDataSourceINOOptions() : DataSourceClass(Describe()) {}
//     static DataSourceTraits Describe();   // "CDataSourceINOOptions", "INOOPTIONS", ...
//    protected:
//     std::vector<ParameterDef> RequestParameters() override;   // TICKER, ...
//     void Fetch(CSession* Session) override;
//   };
//
// The constructor builds the settings parameters and loads their saved values from the
// library's settings object under the source's section; the destructor cancels the request
// object and saves them back there (errors ignored). `Clone` makes a new object of the class,
// which loads the saved values afresh. `Download` sets the call-back to the session, runs
// `Fetch`, reports `DataReady` and clears the call-back. While a download runs, the request
// object's state named by the traits (connected, unless a source says otherwise) is reported
// as `Start`, its reads as `Progress`, and `DownloadURL` reports `Done` as soon as the request
// ends: 0, 0x800C0008 for a request that did not complete, or `HttpStatusError` for a reply
// whose HTTP status is not 2xx (an error page is no data).
//
// Members are traced as `cvdl.<class>.CDataSource_<member>`, the helpers as
// `cvdl.<class>.<helper>`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cvdl/cdata_source.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace cvdl {

class IProgressCallBack;
class WinInet;

// The failure a source reports through `Done` when a request did not complete.
inline constexpr std::int32_t kDownloadFailure = static_cast<std::int32_t>(0x800C0008u);
// The failure when the server kept silent past the request's time-out ("Connection timeout").
inline constexpr std::int32_t kConnectionTimeout = static_cast<std::int32_t>(0x800C000Bu);
// The failure when the server answered with an HTTP status outside 200 to 299: this base plus
// the status (0x80190194 for 404), so the session's error text can name it.
inline constexpr std::int32_t kHttpStatusErrorBase = static_cast<std::int32_t>(0x80190000u);
// `kHttpStatusErrorBase` plus the status for a refusal; 0 for a 2xx status and for none (0).
std::int32_t HttpStatusError(std::int32_t status);

// One parameter as a source describes it: name, type, default (also its first value), the
// allowed values of a list (an array with lower bound 0), whether callers may change it, and
// whether its value is a secret that the settings keep protected (`CParameter::Protected`).
struct ParameterDef {
  std::string Name;
  std::int32_t Type = 2;  // cvdlParameterTypeString
  platform::automation::Variant Default;
  platform::automation::Variant AvailableValues;
  bool Editable = true;
  bool Protected = false;
  // The first value when it is not the default (Empty: the default).
  platform::automation::Variant Initial = platform::automation::Variant();
};

// One column of the source's result.
struct ColumnDef {
  std::string Name;
  std::int32_t DataType = 0;
};

struct DataSourceTraits {
  std::string ClassName;    // "CDataSourceYahooHitorical": trace names and ProgID
  std::string Name;         // the key in the manager's DataSources: "YAHOOHIST"
  std::string Description;  // the display text
  std::string Section;      // the settings section: "YAHOOHIST/PARAMETERS"
  std::int32_t PriceDataType = 0;
  std::vector<ParameterDef> Settings;  // the settings parameters, in order
  std::vector<ColumnDef> Columns;      // what DataFields describes
  bool UsesHttp = true;                // owns a request object
  // The request object's state at which a download reports `Start`: 3 (connected) unless a
  // source starts counting earlier, as at 1 (its Internet session opened).
  std::int32_t StartState = 3;
  // The request object reports state 3 before any traffic: the connection is made when the
  // request is sent, so a refused or unreachable server shows only as a failed send (8). With
  // this set, the `Start` of state 3 waits until the request went out (7) or could not be made
  // (5), and a failed send reports none.
  bool StartOnceSent = false;
  // Members untraced that raise "<class> component failure" (0x80040064, source the member's
  // trace name) to the caller instead of reporting through the error handler: the interface
  // members, creation, `DownloadURL` and the request object's events.
  bool RaisesComponentFailure = false;
};

// vbObjectError + 100: the component failure a source of that kind raises.
inline constexpr std::int32_t kSourceComponentFailure = static_cast<std::int32_t>(0x80040064u);

// The usual fixed settings: NAME, DESCRIPTION and DATASERVER, none of them editable, with a
// source's own settings (an account's USER and PASSWORD) between DESCRIPTION and DATASERVER.
std::vector<ParameterDef> StandardSettings(const std::string& name, const std::string& description,
                                           const std::string& data_server,
                                           std::vector<ParameterDef> own = {});

// The percentage of a transfer: read / total * 100 rounded half to even; 100 without a total.
std::int32_t ProgressPercent(std::int32_t bytes_read, std::int32_t bytes_total);

class CDataSourceBase : public CDataSource {
 public:
  ~CDataSourceBase() override;

  std::int32_t PriceDataType() override;
  platform::automation::Ref<CDataFields> DataFields() override;
  std::string Description() override;
  std::string Name() override;
  platform::automation::Ref<CParameters> Parameters() override;
  void Download(CSession* Session) override;
  void Abort() override;
  std::string Search(CParameters* Parameters) override;
  platform::automation::Ref<CSession> CreateSession() override;
  platform::automation::Ref<CDataSource> Clone() override;

  const DataSourceTraits& SourceTraits() const noexcept { return traits_; }

 protected:
  explicit CDataSourceBase(DataSourceTraits traits);

  // A new object of the same class (Clone).
  virtual platform::automation::Ref<CDataSource> NewInstance() = 0;
  // The request parameters a new session gets, with their defaults (computed per call).
  virtual std::vector<ParameterDef> RequestParameters() { return {}; }
  // One download: read `Session->Parameters()`, request, parse, set `Session->Data`. The
  // call-back is set while it runs.
  virtual void Fetch(CSession* Session) = 0;

  // The session of the running download, or nullptr.
  IProgressCallBack* CallBack() const noexcept { return call_back_; }
  // The request object (web sources only).
  WinInet& Request();
  // One GET of `resource` from `host`: the reply text and `Done` 0, or "" and `Done`
  // 0x800C0008 when the request did not complete, or "" and `HttpStatusError` when the server
  // refused it (a status outside 200 to 299).
  std::string DownloadURL(const std::string& host, const std::string& resource);
  // The same with the account's credentials for the connection, which answer the server's
  // challenge (401). They are set on the request object for this request only.
  std::string DownloadURL(const std::string& host, const std::string& resource, const std::string& user_name,
                          const std::string& password);
  // As `DownloadURL`, for a request whose refusal is an answer rather than a failure (a page
  // older than what the server holds): a refusal reports `Done` 0 and gives "" with `refused` set.
  std::string DownloadURLOrRefusal(const std::string& host, const std::string& resource, bool& refused);
  // The request object's events.
  void OnStateChanged(std::int32_t state);
  void OnProgress(std::int32_t bytes_read, std::int32_t bytes_total, float elapsed);
  // The status text `Progress` carries; empty unless a source says otherwise.
  virtual std::string ProgressText() { return {}; }

  std::string TraceName(const char* member) const;
  // Raises the source's component failure for `member` (sources that raise it).
  [[noreturn]] void RaiseComponentFailure(const char* member) const;

 private:
  // Runs `body` as the member `member`: traced under the error trap, or, for sources that
  // raise their component failure, untraced with every error turned into that failure.
  template <class T, class Body>
  T Member(const char* member, T fallback, Body&& body);
  // The request of the `DownloadURL` members; `refusal_answers` set: a refusal is flagged there.
  std::string RunRequest(const std::string& host, const std::string& resource, const std::string& user_name,
                         const std::string& password, bool* refusal_answers);

  DataSourceTraits traits_;
  platform::automation::Ref<CParameters> m_Parameters;
  platform::automation::Ref<WinInet> m_Qzr;
  IProgressCallBack* call_back_ = nullptr;
  bool start_pending_ = false;
};

// The member table of a source class (ProgID "cvdl.<class_name>"), one per class name.
const platform::automation::ClassInfo* DataSourceClassInfo(const std::string& class_name);

template <class Derived>
class DataSourceClass : public CDataSourceBase {
 public:
  const platform::automation::ClassInfo* GetClassInfo() const override {
    return DataSourceClassInfo(SourceTraits().ClassName);
  }
  // Registers the class for creation by its ProgID.
  static void Register(platform::automation::ClassRegistry& registry) {
    registry.Register(*DataSourceClassInfo(Derived::Describe().ClassName), [] {
      return platform::automation::Ref<platform::automation::Object>(
          platform::automation::MakeRef<Derived>());
    });
  }

 protected:
  using CDataSourceBase::CDataSourceBase;
  platform::automation::Ref<CDataSource> NewInstance() override {
    return platform::automation::Ref<CDataSource>(platform::automation::MakeRef<Derived>());
  }
};

}  // namespace cvdl
