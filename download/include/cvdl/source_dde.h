// DDE: the DDE source, its sessions and the library's DDE client instance.
//
// CDataSourceDDE is the source through which callers reach other programs over DDE. It keeps
// NAME, DESCRIPTION ("Dynamic Data Exchange") and DATASERVER in the section "DDE/PARAMETERS";
// it fetches nothing itself (`Download` and `Abort` do nothing, `DataFields` is no object).
// `CreateSession` returns a CSessionDDE with the request parameters SERVICE, TOPIC, ITEM (empty
// texts), PERIOD (number, "0", default "1000") and TYPE (list REQUEST, TIMER, HOTADVISE; default
// and value "HOTADVISE"). Each DDE source is a user of the library's one DDE client instance:
// the first one creates it, later ones join it, and it ends with the last one, so releasing
// one manager (or a clone) never cuts another's conversations.
//
// CSessionDDE fetches one text value of SERVICE / TOPIC / ITEM and hands it over as a CData
// whose item "DATA" holds the fields TIME (the local date and time it was taken) and DATA (the
// text, empty when none was read). TYPE chooses the mode at `Start`:
//   "REQUEST" (or "TIMER" with a PERIOD below 1): one request now;        SessionType 1
//   "TIMER" with a PERIOD of 1 or more: a request on every timer tick;      SessionType 2
//   any other text, "HOTADVISE" among them: an advise link; the server
//   pushes each new value and the library's call-back takes it;             SessionType 3
// `DataReady` (Caller: the session) is the only report; the session never ends by itself and
// stays Idle until `Done` or `Abort` (the same), which ends a link with ADVSTOP and the
// conversation. A hot-advise session stays in the library's table, alive and connected, until
// `Done`, even when its caller releases it. A value that comes while the session takes one or
// the update lock is set is answered DDE_FBUSY (`HAResult` 16384) and not read; one taken is
// answered DDE_FACK (-32768). A failed connection records {2, DMLERR code, its name} as
// `Error`, which later values leave in place. The text of a value is its data up to the first
// zero byte, without a line end (CR LF, LF or CR) at its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cvdl/csession.h"
#include "cvdl/data_source_base.h"

namespace cvdl {

enum cvdlDDESessionType : std::int32_t {
  cvdlDDESessionTypeOneRequest = 1,
  cvdlDDESessionTypeByTimer = 2,
  cvdlDDESessionTypeHotAdvise = 3,
};

class CDataSourceDDE : public DataSourceClass<CDataSourceDDE> {
 public:
  CDataSourceDDE();
  ~CDataSourceDDE() override;
  static DataSourceTraits Describe();

  platform::automation::Ref<CDataFields> DataFields() override;
  void Download(CSession* Session) override;
  void Abort() override;
  platform::automation::Ref<CSession> CreateSession() override;

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;

 private:
  bool joined_ = false;
};

class CSessionDDE : public CSession {
 public:
  CSessionDDE();
  ~CSessionDDE() override;

  std::int32_t HAResult();
  std::int32_t ConvID();
  std::int32_t SessionType();
  void SessionType(std::int32_t value);
  // The data handle of the value the call-back delivers (library-internal).
  void hData(std::int32_t value);

  cvdlSessionError Error() override;
  std::int32_t Status() override;
  void Start() override;
  void NextTick() override;
  void Abort() override;
  void Done() override;

  // The member table for calls by name (ProgID "cvdl.CSessionDDE"): the own members and those
  // of CSession.
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  struct TimerOwner;
  // What the session's own timer runs (named apart from CSession's Fire, which it would hide).
  void FireTimer();
  void CreateStringHandles();
  void FreeStringHandles();
  void Connect();
  void Disconnect();
  void TranslateError();
  std::string ReadValue(bool free_handle);

  std::unique_ptr<TimerOwner> timer_owner_;
  std::unique_ptr<cTimer> timer_;
  std::int32_t session_type_ = 0;
  std::uint32_t conversation_ = 0;
  std::uint32_t service_ = 0;
  std::uint32_t topic_ = 0;
  std::uint32_t item_ = 0;
  std::int32_t ha_result_ = 0;
  std::uint32_t data_handle_ = 0;
  cvdlSessionError error_;
  std::int32_t status_ = 0;
};

// The library's DDE module.
// The instance identifier (0 when no DDE source exists) and how many DDE sources use it.
std::uint32_t DDEInstance();
std::int32_t DDEInstanceUsers();
// The hot-advise table: sessions whose link is open, under the upper-case hexadecimal text of
// their conversation handle.
void SetDDEHotAdvanceSession(CSessionDDE& session);
void DeleteDDESession(CSessionDDE& session);
std::int32_t HotAdviseCount();
// The call-back of the library's instance: an advise value goes to the session of its
// conversation, whose `HAResult` is the answer; anything else is answered 0.
std::int32_t DDECallback(std::uint32_t type, std::uint32_t format, std::uint32_t conversation,
                         std::uint32_t hsz1, std::uint32_t hsz2, std::uint32_t data, std::uintptr_t data1,
                         std::uintptr_t data2);
// The text of a DMLERR code; empty for a code that has none.
std::string DDEErrorName(std::uint32_t code);
// Drops the hot-advise table; the sessions only it held end their links and conversations (tests).
void ResetDDEState();

}  // namespace cvdl
