/*
 * Fetches a web resource as text over one HTTP client that lives as long as the object. While a
 * request runs, the client reports its states to a handler that records the latest one;
 * DownloadURL then turns that number into a description. A member table at the end makes the same
 * calls available by name or id.
 */
#include "tkvo/ctkvo.h"

#include "cvdl/wininet.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"

namespace tkvo {

namespace pa = platform::automation;

cTkvo::cTkvo() : m_Qzr(pa::MakeRef<cvdl::WinInet>(cvdl::WinInetProfile::Download())) {
  m_Qzr->SetOnStateChanged([this](std::int32_t state) { m_Qzr_OnStateChanged(state); });
  m_Qzr->SetOnProgress([](std::int32_t, std::int32_t, float) {});
}

cTkvo::~cTkvo() {
  // The state handler captures a bare `this`, so the request is cancelled and the handler removed
  // before the object goes away.
  m_Qzr->Cancel();
  m_Qzr->SetOnStateChanged({});
}

void cTkvo::m_Qzr_OnStateChanged(std::int32_t State) { code_ = static_cast<std::int16_t>(State); }

pa::Variant cTkvo::DownloadURL(const std::string& URL, const std::string& Host, const std::string& UserName,
                               const std::string& Password, const std::string& Method) {
  m_Qzr->HostName(Host);
  if (!Host.empty()) m_Qzr->Resource(URL);
  // Credentials and method are set on every call, even when empty, so nothing carries over from
  // the call before.
  m_Qzr->UserName(UserName);
  m_Qzr->Password(Password);
  m_Qzr->Method(Method);
  m_Qzr->Execute();
  pa::Variant result{std::string()};
  if (m_Qzr->SuccessDone()) {
    result = pa::Variant(m_Qzr->Response());
    // A marker for the switch below, which turns it into "Done" and code 0. Without success the
    // last reported state stands: a refused connection leaves 8, described as "Http Send Error".
    code_ = 11;
  }
  switch (code_) {
    case 2:
      description_ = "Internet Open Error";
      break;
    case 4:
      description_ = "Connect Error";
      break;
    case 5:
      description_ = "Http Open Error";
      break;
    case 8:
      description_ = "Http Send Error";
      break;
    case 11:
      description_ = "Done";
      code_ = 0;
      break;
    default:
      break;
  }
  return result;
}

namespace {

pa::ClassInfo MakeClassInfo() {
  constexpr pa::DispId kFirst = 0x60030000;
  // A property's getter and setter share one id and differ only in kind. The optional arguments
  // repeat the defaults of the C++ declaration, so both ways of calling have to be changed
  // together.
  return pa::ClassInfo::Builder<cTkvo>("cTkvo")
      .ProgId(kCTkvoProgId)
      .Clsid(kCTkvoClsid)
      .Iid(kCTkvoIid)
      .PropertyGet("WinInetDescription", kFirst, [](cTkvo& o) { return o.WinInetDescription(); })
      .PropertyLet("WinInetDescription", kFirst,
                   [](cTkvo& o, pa::Variant& v) { o.WinInetDescription(pa::CStr(v)); })
      .PropertyGet("WinInetStatusCode", kFirst + 1, [](cTkvo& o) { return o.WinInetStatusCode(); })
      .PropertyLet("WinInetStatusCode", kFirst + 1,
                   [](cTkvo& o, pa::Variant& v) { o.WinInetStatusCode(pa::CInt(v)); })
      .Method("DownloadURL", kFirst + 2,
              {pa::P("URL").ByVal(), pa::P("Host").ByVal().Opt(pa::Variant("")),
               pa::P("UserName").ByVal().Opt(pa::Variant("")), pa::P("Password").ByVal().Opt(pa::Variant("")),
               pa::P("Method").ByVal().Opt(pa::Variant("GET"))},
              [](cTkvo& o, pa::Args& a) {
                return o.DownloadURL(pa::CStr(a[0]), pa::CStr(a[1]), pa::CStr(a[2]), pa::CStr(a[3]),
                                     pa::CStr(a[4]));
              })
      .Build();
}

pa::Ref<pa::Object> NewCTkvo() { return pa::MakeRef<cTkvo>(); }

}  // namespace

const pa::ClassInfo* cTkvo::GetClassInfo() const {
  // Built once and kept in static storage, so the returned pointer outlives the object it was
  // asked from; RegisterClasses relies on this with its temporary.
  static const pa::ClassInfo info = MakeClassInfo();
  return &info;
}

void RegisterClasses(pa::ClassRegistry& registry) { registry.Register(*cTkvo().GetClassInfo(), NewCTkvo); }

}  // namespace tkvo
