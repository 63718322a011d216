/*
 * Runs the client side of DDE for the library: sources share one DDE instance, and sessions hold
 * the conversations. Start picks a mode from the TYPE parameter: one request, repeated requests on
 * a timer, or an advise link on which the server pushes values. In each mode a value passes
 * through NextTick, which reads the data handle, wraps the text in a CData and signals the
 * progress object. Pushed values enter through DDECallback, which finds the session in a table
 * keyed by conversation handle. Done must stop the link and leave the table while the conversation
 * is still open.
 */
#include "cvdl/source_dde.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameter.h"
#include "cvdl/cparameters.h"
#include "cvdl/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/net/dde.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/strings.h"
#include "source_stub.h"

namespace cvdl {

namespace dde = platform::net::dde;
namespace pa = platform::automation;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;

namespace {

// The longest wait, in milliseconds, for one synchronous transaction; the calling thread is held
// up to this long.
constexpr std::uint32_t kTimeoutMs = 2000;

// The library's DDE module: one instance for every DDE source, and the sessions whose advise
// link is open.
struct DDEModule {
  std::uint32_t instance = 0;
  // Sources that joined the instance: it is made when this leaves 0 and ended when it returns to
  // 0.
  std::int32_t users = 0;
  // Never destroyed: the sessions it may hold at exit would end their conversations in a layer
  // that is gone by then.
  CSessions* hot_advise = nullptr;
};

DDEModule& Module() {
  // Each thread has its own instance, count and table, so a source or session has to be created,
  // used and destroyed on the same thread.
  thread_local DDEModule module;
  return module;
}

// Makes the table on first use. The module owns the one reference taken here, and ResetDDEState
// gives it back.
CSessions& HotAdviseTable() {
  DDEModule& module = Module();
  if (!module.hot_advise) {
    module.hot_advise = new CSessions();
    module.hot_advise->AddRef();
  }
  return *module.hot_advise;
}

// Gives the table key for a conversation: unsigned uppercase hex without leading zeros, so 0x1A2B
// becomes "1A2B" and -1 becomes "FFFFFFFF". Adding, finding and removing must all use this form,
// or a session is not found again.
std::string HexKey(std::int32_t conversation) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(conversation));
  return text;
}

// Holds a reference while a method runs, because a call-back may drop the last outside one. At a
// count of zero, as when Done runs from the destructor, it returns an empty reference: taking and
// releasing one there could start the destruction again.
Ref<CSession> KeepAlive(CSession* session) {
  return session->RefCount() > 0 ? Ref<CSession>(session) : Ref<CSession>();
}

// The text of a CF_TEXT value: up to its terminating zero byte, without a line end.
std::string ValueText(std::string bytes) {
  if (const auto zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
  // Removes one line end at most: "12.5\r\n" becomes "12.5", while "a\n\n" keeps its first line
  // feed.
  if (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0)
    bytes.resize(bytes.size() - 2);
  else if (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
    bytes.pop_back();
  return bytes;
}

std::uint32_t Handle(std::int32_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

// ---- the module -----------------------------------------------------------------------------

std::uint32_t DDEInstance() { return Module().instance; }
std::int32_t DDEInstanceUsers() { return Module().users; }

// The conversation must already be open, since the key is made from its handle at this moment.
void SetDDEHotAdvanceSession(CSessionDDE& session) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.mDDE.SetDDEHotAdvanceSession");
  frame.Step([&] { HotAdviseTable().Add(&session, Variant(HexKey(session.ConvID()))); });
  frame.Exit();
}

// Has to run before Disconnect, which zeroes the handle that the key is made from. A session whose
// link never opened is not in the table, hence the test before Remove.
void DeleteDDESession(CSessionDDE& session) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.mDDE.DeleteDDESession");
  frame.Step([&] {
    const Variant key(HexKey(session.ConvID()));
    CSessions& table = HotAdviseTable();
    if (table.Exists(key)) table.Remove(key);
  });
  frame.Exit();
}

// Reads the pointer directly, so that asking for the count does not create the table.
std::int32_t HotAdviseCount() { return Module().hot_advise ? Module().hot_advise->Count() : 0; }

std::int32_t DDECallback(std::uint32_t type, std::uint32_t, std::uint32_t conversation, std::uint32_t,
                         std::uint32_t, std::uint32_t data, std::uintptr_t, std::uintptr_t) {
  // Each statement that fails is skipped; nothing is reported from inside the call-back.
  common::TracedProcedure frame(ErrHandler(), "cvdl.mDDE.DDECallback");
  // Other transaction types are answered with 0.
  std::int32_t result = 0;
  if (type == dde::XTYP_ADVDATA) {
    Ref<CSession> found;
    try {
      // A value for a conversation that is not in the table (one just ended) is not an error.
      const Variant key(HexKey(static_cast<std::int32_t>(conversation)));
      CSessions& table = HotAdviseTable();
      if (table.Exists(key)) found = table.Item(key);
    } catch (...) {
    }
    // An empty reference gives a null pointer here and skips the block. While it runs, `found`
    // keeps the session alive even if the call-back ends it and takes it out of the table.
    if (auto* session = dynamic_cast<CSessionDDE*>(found.get())) {
      try {
        // The order matters: NextTick reads the handle stored here, and HAResult returns the
        // answer that NextTick has set.
        session->hData(static_cast<std::int32_t>(data));
      } catch (...) {
      }
      try {
        static_cast<CSession*>(session)->NextTick();
      } catch (...) {
      }
      try {
        result = session->HAResult();
      } catch (...) {
      }
    }
  }
  frame.Exit();
  return result;
}

// Maps a code to its name by position, so the array must stay in code order: 0x4001 gives index 1,
// "DMLERR_BUSY". Codes outside the range give an empty string, which TranslateError takes as no
// description.
std::string DDEErrorName(std::uint32_t code) {
  static const char* const kNames[] = {
      "DMLERR_ADVACKTIMEOUT",
      "DMLERR_BUSY",
      "DMLERR_DATAACKTIMEOUT",
      "DMLERR_NOT_INITIALIZED",
      "DMLERR_USAGE",
      "DMLERR_EXECACKTIMEOUT",
      "DMLERR_INVALIDPARAMETER",
      "DMLERR_LOW_MEMORY",
      "DMLERR_MEMORY_ERROR",
      "DMLERR_NOTPROCESSED",
      "DMLERR_NO_CONV_ESTABLISHED",
      "DMLERR_POKEACKTIMEOUT",
      "DMLERR_POSTMSG_FAILED",
      "DMLERR_REENTRANCY",
      "DMLERR_SERVER_DIED",
      "DMLERR_SYS_ERROR",
      "DMLERR_UNADVACKTIMEOUT",
      "DMLERR_UNFOUND_QUEUE_ID",
  };
  if (code == 0) return "DMLERR_NO_ERROR";
  if (code >= 0x4000 && code <= 0x4011) return kNames[code - 0x4000];
  return {};
}

// Clears the pointer before the release, so code that runs while the table is torn down cannot
// reach it through the module. The instance and its user count stay as they are.
void ResetDDEState() {
  DDEModule& module = Module();
  if (CSessions* table = std::exchange(module.hot_advise, nullptr)) table->Release();
}

// ---- the source -----------------------------------------------------------------------------

// Any + Historical + Realtime. `Description` is "DDE", the DESCRIPTION setting the long text.
DataSourceTraits CDataSourceDDE::Describe() {
  return SourceConstants("CDataSourceDDE", "DDE", "DDE", "DDE/PARAMETERS", 1023, "DDE",
                         "Dynamic Data Exchange", "DDE", /*uses_http=*/false);
}

CDataSourceDDE::CDataSourceDDE() : DataSourceClass(Describe()) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSourceDDE.Class_Initialize");
  frame.Step([&] {
    DDEModule& module = Module();
    // The first source makes the instance; later ones join it.
    if (module.users == 0) {
      std::uint32_t id = 0;
      const std::uint32_t code = dde::DdeInitialize(
          &id,
          [](std::uint32_t type, std::uint32_t format, std::uint32_t conversation, std::uint32_t hsz1,
             std::uint32_t hsz2, std::uint32_t data, std::uintptr_t d1, std::uintptr_t d2) {
            // DDECallback returns a signed value; the cast hands the same bits to the DDE layer.
            return static_cast<std::uint32_t>(
                DDECallback(type, format, conversation, hsz1, hsz2, data, d1, d2));
          },
          dde::APPCMD_CLIENTONLY | dde::MF_SENDMSGS | dde::MF_POSTMSGS, 0);
      // Raising here skips the lines below, so a source without an instance is neither counted nor
      // marked as joined.
      if (code != dde::DMLERR_NO_ERROR) pa::Err().Raise(static_cast<std::int32_t>(code), "", "");
      module.instance = id;
    }
    ++module.users;
    joined_ = true;
  });
  frame.Exit();
}

CDataSourceDDE::~CDataSourceDDE() {
  try {
    DDEModule& module = Module();
    // `joined_` is tested first, so a source whose constructor failed does not lower the count.
    // The last one that joined ends the instance.
    if (joined_ && --module.users == 0) {
      dde::DdeUninitialize(module.instance);
      module.instance = 0;
    }
  } catch (...) {
  }
}

// The transfers are made by CSessionDDE, so the operations at source level are empty, and callers
// get a null field list.
Ref<CDataFields> CDataSourceDDE::DataFields() { return nullptr; }
void CDataSourceDDE::Download(CSession*) {}
void CDataSourceDDE::Abort() {}
void CDataSourceDDE::Fetch(CSession*) {}

std::vector<ParameterDef> CDataSourceDDE::RequestParameters() { return {}; }

// Builds a session with its five parameters. `result` is set last, so a failure on the way leaves
// it empty instead of holding a half-built session.
Ref<CSession> CDataSourceDDE::CreateSession() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSourceDDE.CDataSource_CreateSession");
  Ref<CSession> result;
  frame.Step([&] {
    auto session = MakeRef<CSessionDDE>();
    session->DataSource(this);
    const Ref<CParameters> parameters = session->Parameters();
    auto add = [&](const char* name, std::int32_t type, const char* value, const char* default_value) {
      auto parameter = MakeRef<CParameter>();
      parameter->Name(name);
      parameter->ParameterType(type);
      parameter->Value(Variant(value));
      parameter->DefaultValue(Variant(default_value));
      parameters->Add(parameter.get(), Variant(name));
    };
    add("SERVICE", cvdlParameterTypeString, "", "");
    add("TOPIC", cvdlParameterTypeString, "", "");
    add("ITEM", cvdlParameterTypeString, "", "");
    // The value starts at "0", not at the default of "1000": a session switched to TIMER without
    // setting PERIOD makes a single request, because Start wants at least 1.
    add("PERIOD", cvdlParameterTypeNumber, "0", "1000");
    auto type = MakeRef<CParameter>();
    type->Name("TYPE");
    type->ParameterType(cvdlParameterTypeList);
    type->DefaultValue(Variant("HOTADVISE"));
    // Copies the default, so an untouched session starts in HOTADVISE mode.
    type->Value(type->DefaultValue());
    // The bounds are inclusive: 0 to 2 gives three elements.
    pa::SafeArray values = pa::SafeArray::Vector(0, 2);
    values.At(0) = Variant("REQUEST");
    values.At(1) = Variant("TIMER");
    values.At(2) = Variant("HOTADVISE");
    type->AvailableValues(Variant(std::move(values)));
    parameters->Add(type.get(), Variant("TYPE"));
    result = Ref<CSession>(session);
  });
  return frame.Result(result);
}

// ---- the session ----------------------------------------------------------------------------

struct CSessionDDE::TimerOwner final : ::cvdl::iTimer {
  explicit TimerOwner(CSessionDDE* s) : session(s) {}
  void Fire(std::int32_t) override { session->FireTimer(); }
  // Not owned: the session owns this object and so outlives it.
  CSessionDDE* session;
};

CSessionDDE::CSessionDDE() : timer_owner_(std::make_unique<TimerOwner>(this)) {}

CSessionDDE::~CSessionDDE() {
  try {
    // Stops the timer first so that no tick arrives during the teardown. A session already ended
    // has conversation 0 and is not ended twice.
    timer_.reset();
    if (conversation_ != 0) Done();
  } catch (...) {
  }
}

std::int32_t CSessionDDE::HAResult() { return ha_result_; }
std::int32_t CSessionDDE::ConvID() { return static_cast<std::int32_t>(conversation_); }
std::int32_t CSessionDDE::SessionType() { return session_type_; }
void CSessionDDE::SessionType(std::int32_t value) { session_type_ = value; }
void CSessionDDE::hData(std::int32_t value) { data_handle_ = Handle(value); }

cvdlSessionError CSessionDDE::Error() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessionDDE.CSession_Error");
  cvdlSessionError result;
  frame.Step([&] { result = error_; });
  return frame.Result(result);
}

std::int32_t CSessionDDE::Status() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessionDDE.CSession_Status");
  std::int32_t result = 0;
  frame.Step([&] { result = status_; });
  return frame.Result(result);
}

// Turns the three parameters into string handles. One that cannot be read gives 0 without stopping
// the others. The fields are overwritten, so earlier handles must have been freed with
// FreeStringHandles.
void CSessionDDE::CreateStringHandles() {
  const std::uint32_t instance = DDEInstance();
  const Ref<CParameters> parameters = CSession::Parameters();
  auto make = [&](const char* name) -> std::uint32_t {
    try {
      return dde::DdeCreateStringHandle(instance, pa::CStr(parameters->Item(Variant(name))->Value()),
                                        dde::CP_WINANSI);
    } catch (...) {
      return 0;
    }
  };
  service_ = make("SERVICE");
  topic_ = make("TOPIC");
  item_ = make("ITEM");
}

void CSessionDDE::FreeStringHandles() {
  const std::uint32_t instance = DDEInstance();
  for (std::uint32_t* handle : {&service_, &topic_, &item_}) {
    if (*handle != 0) dde::DdeFreeStringHandle(instance, *handle);
    *handle = 0;
  }
}

// Needs the service and topic handles made beforehand. A failure leaves conversation 0, which
// callers test.
void CSessionDDE::Connect() {
  conversation_ = 0;
  dde::CONVCONTEXT context;
  conversation_ = dde::DdeConnect(DDEInstance(), service_, topic_, &context);
  if (conversation_ == 0) {
    // Read the error before anything else calls DDE, since fetching the last error also resets it.
    TranslateError();
    // The qualified call runs the base class's Abort, not the override here, which goes to Done.
    CSession::Abort();
  }
}

void CSessionDDE::Disconnect() {
  if (conversation_ != 0) dde::DdeDisconnect(conversation_);
  // Zero marks the session as unconnected, so a later request connects again.
  conversation_ = 0;
}

void CSessionDDE::TranslateError() {
  const std::uint32_t code = dde::DdeGetLastError(DDEInstance());
  error_.ErrorType = cvdlSessionErrorDDE;
  error_.ErrorNumber = static_cast<std::int32_t>(code);
  // A code without a name leaves the previous description in place; the number is stored either
  // way.
  if (std::string name = DDEErrorName(code); !name.empty()) error_.ErrorDescription = std::move(name);
}

// Asks for the size with a null buffer, then copies that many bytes. Pass true for the result of a
// request, which the client must free, and false for pushed data, which belongs to the DDE layer
// during the call-back.
std::string CSessionDDE::ReadValue(bool free_handle) {
  const std::uint32_t size = dde::DdeGetData(data_handle_, nullptr, 0, 0);
  std::string bytes(size, '\0');
  if (size > 0) {
    const std::uint32_t got =
        dde::DdeGetData(data_handle_, reinterpret_cast<std::uint8_t*>(bytes.data()), size, 0);
    bytes.resize(got);
  }
  if (free_handle) {
    dde::DdeFreeDataHandle(data_handle_);
    data_handle_ = 0;
  }
  return ValueText(std::move(bytes));
}

// Chooses the mode from TYPE, ignoring case; text other than REQUEST or TIMER means an advise
// link.
void CSessionDDE::Start() {
  const Ref<CSession> keep = KeepAlive(this);
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessionDDE.CSession_Start");
  std::string type;
  if (!frame.Step([&] {
        type = platform::runtime::UCase(pa::CStr(CSession::Parameters()->Item(Variant("TYPE"))->Value()));
      }))
    return;
  std::int32_t period = 0;
  if (type == "REQUEST") {
    session_type_ = cvdlDDESessionTypeOneRequest;
  } else if (type == "TIMER") {
    try {
      period = pa::CLng(CSession::Parameters()->Item(Variant("PERIOD"))->Value());
    } catch (...) {
      period = 0;
    }
    // A PERIOD of 1000 starts the timer; 0, a negative number or unreadable text falls back to one
    // request.
    session_type_ = period >= 1 ? cvdlDDESessionTypeByTimer : cvdlDDESessionTypeOneRequest;
  } else {
    session_type_ = cvdlDDESessionTypeHotAdvise;
  }
  switch (session_type_) {
    case cvdlDDESessionTypeOneRequest:
      frame.Step([&] { static_cast<CSession*>(this)->NextTick(); });
      break;
    case cvdlDDESessionTypeByTimer:
      frame.Step([&] {
        // Ends an earlier timer before making the new one, so a second Start does not leave two
        // running.
        timer_.reset();
        timer_ = std::make_unique<cTimer>();
        timer_->Start(period, timer_owner_.get(), TimerWindow(), static_cast<std::uint32_t>(CSession::ID()));
      });
      break;
    default:
      frame.Step([&] {
        CreateStringHandles();
        Connect();
        if (conversation_ != 0) {
          if (dde::DdeClientTransaction(nullptr, 0, conversation_, item_, dde::CF_TEXT, dde::XTYP_ADVSTART,
                                        kTimeoutMs, nullptr) != 0)
            SetDDEHotAdvanceSession(*this);
          status_ = cvdlSessionStatusIdle;
        } else {
          status_ = cvdlSessionStatusDone;
        }
        FreeStringHandles();
      });
      break;
  }
  frame.Exit();
}

void CSessionDDE::NextTick() {
  const Ref<CSession> keep = KeepAlive(this);
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessionDDE.CSession_NextTick");
  // A synchronous transaction processes messages while it waits, so a timer tick or pushed value
  // can arrive inside another tick. It is refused, and DDE_FBUSY becomes the answer of
  // DDECallback.
  if (status_ == cvdlSessionStatusBusy || UpdateLocked()) {
    ha_result_ = static_cast<std::int32_t>(dde::DDE_FBUSY);
    frame.Exit();
    return;
  }
  status_ = cvdlSessionStatusBusy;
  std::string value;
  if (!frame.Step([&] {
        if (session_type_ == cvdlDDESessionTypeOneRequest || session_type_ == cvdlDDESessionTypeByTimer) {
          CreateStringHandles();
          // The conversation stays open between ticks; only the first tick, or one after a failed
          // connection, connects.
          if (conversation_ == 0) Connect();
          if (conversation_ != 0) {
            data_handle_ = dde::DdeClientTransaction(nullptr, 0, conversation_, item_, dde::CF_TEXT,
                                                     dde::XTYP_REQUEST, kTimeoutMs, nullptr);
            if (data_handle_ != 0) value = ReadValue(/*free_handle=*/true);
          }
          FreeStringHandles();
        } else if (session_type_ == cvdlDDESessionTypeHotAdvise) {
          if (dde::DdeGetData(data_handle_, nullptr, 0, 0) > 0) value = ReadValue(/*free_handle=*/false);
          // DDE_FACK is 0x8000, so the 16-bit cast gives -32768; widened to 32 bits it is
          // 0xFFFF8000, with the low word unchanged.
          ha_result_ = static_cast<std::int16_t>(dde::DDE_FACK);
        }
      })) {
    // Without this the session would stay Busy and refuse every later tick.
    status_ = cvdlSessionStatusIdle;
    return;
  }
  frame.Step([&] {
    auto fields = MakeRef<CDataFields>();
    auto time = MakeRef<CDataField>();
    // The time is the local clock when the value is packed, not one sent by the server.
    time->Data(Variant::Date(platform::runtime::Now()));
    time->DataType(cvdlDataTypeDate);
    time->Name("TIME");
    fields->Add(time.get(), Variant("TIME"));
    auto data = MakeRef<CDataField>();
    data->Data(Variant(value));
    data->DataType(cvdlDataTypeString);
    data->Name("DATA");
    fields->Add(data.get(), Variant("DATA"));
    auto result = MakeRef<CData>();
    // The two fields travel as one object in the DATA value of the new CData. This also happens
    // when no value was read; DATA is then empty text.
    result->Values()->Item(Variant("DATA"))->SetValue(Variant::FromObject(fields.get()));
    CSession::Data(result.get());
  });
  frame.Step([&] {
    // The status is still Busy here, so a NextTick called from within DataReady is refused.
    if (const Ref<IProgressCallBack> progressor = CSession::Progressor()) progressor->DataReady(this);
  });
  // A `Done` from the call-back has ended the session: it stays Done.
  if (status_ == cvdlSessionStatusBusy) status_ = cvdlSessionStatusIdle;
  frame.Exit();
}

void CSessionDDE::Abort() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessionDDE.CSession_Abort");
  frame.Step([&] { static_cast<CSession*>(this)->Done(); });
  frame.Exit();
}

// Ends the session in a fixed order: the advise stop needs the conversation and item handle, and
// the table key needs the conversation, so both come before Disconnect.
void CSessionDDE::Done() {
  const Ref<CSession> keep = KeepAlive(this);
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessionDDE.CSession_Done");
  frame.Step([&] {
    if (session_type_ == cvdlDDESessionTypeByTimer) {
      timer_.reset();
    } else if (session_type_ == cvdlDDESessionTypeHotAdvise) {
      CreateStringHandles();
      if (conversation_ != 0)
        dde::DdeClientTransaction(nullptr, 0, conversation_, item_, dde::CF_TEXT, dde::XTYP_ADVSTOP,
                                  kTimeoutMs, nullptr);
      DeleteDDESession(*this);
    }
  });
  // Separate steps, so that a failure absorbed in the one above does not keep the conversation or
  // the string handles open.
  frame.Step([&] { Disconnect(); });
  frame.Step([&] { FreeStringHandles(); });
  status_ = cvdlSessionStatusDone;
  frame.Exit();
}

void CSessionDDE::FireTimer() {
  const Ref<CSession> keep = KeepAlive(this);
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessionDDE.iTimer_Fire");
  frame.Step([&] { static_cast<CSession*>(this)->NextTick(); });
  frame.Exit();
}

}  // namespace cvdl
