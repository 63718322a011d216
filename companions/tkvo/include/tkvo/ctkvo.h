// cTkvo: one web resource fetched as text with a single call (ProgID "Tkvo.cTkvo").
//
// The object holds one HTTP client for its whole life. `DownloadURL` runs a request on it and
// returns the body, or "" when the request failed; the client's last state stays readable as a
// status code and description:
//   2 "Internet Open Error", 4 "Connect Error", 5 "Http Open Error", 8 "Http Send Error",
//   and after a complete reply the code 0 with "Done" (an empty body is told from a failure by
//   that status only). Other codes (12, cancelled) leave the description as it was.
// Errors of the client reach the caller; nothing is trapped. Credentials go to the server as
// the connection answers its challenge, over plain HTTP.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/class_registry.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace cvdl {
class WinInet;
}

namespace tkvo {

inline constexpr const char* kCTkvoProgId = "Tkvo.cTkvo";
inline constexpr const char* kCTkvoClsid = "{CAB2F314-49A6-42D7-AA0A-E50F93214F09}";
inline constexpr const char* kCTkvoIid = "{828F8721-5565-48E3-8148-A3560E6FB576}";

class cTkvo : public platform::automation::Object {
 public:
  cTkvo();
  ~cTkvo() override;

  const std::string& WinInetDescription() const noexcept { return description_; }
  void WinInetDescription(std::string text) { description_ = std::move(text); }
  std::int16_t WinInetStatusCode() const noexcept { return code_; }
  void WinInetStatusCode(std::int16_t code) noexcept { code_ = code; }

  // `URL` is the path of the resource on `Host` (with any query). With an empty `Host` the
  // client keeps the resource of an earlier call.
  platform::automation::Variant DownloadURL(const std::string& URL, const std::string& Host = {},
                                            const std::string& UserName = {},
                                            const std::string& Password = {},
                                            const std::string& Method = "GET");

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  void m_Qzr_OnStateChanged(std::int32_t State);

  platform::automation::Ref<cvdl::WinInet> m_Qzr;
  std::int16_t code_ = 0;
  std::string description_;
};

void RegisterClasses(platform::automation::ClassRegistry& registry);

}  // namespace tkvo
