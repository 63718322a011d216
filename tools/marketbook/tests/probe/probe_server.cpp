// A loadable server for tests: one class whose members report what the library sees of the
// process-wide platform services (regional settings, clock, modal driver, error information).
#include <string>

#include "platform/automation/dispatch.h"
#include "platform/automation/error_info.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/regional.h"
#include "platform/system/server_module.h"
#include "platform/ui/msgbox.h"

namespace {

namespace pa = platform::automation;

class Probe : public pa::Object {
 public:
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<Probe>("Probe")
            .ProgId("MarketbookProbe.Probe")
            .PropertyGet("Locale", 1, [](Probe&) { return platform::runtime::Regional().name; })
            .PropertyGet("Now", 2, [](Probe&) { return platform::runtime::CurrentClock().Now(); })
            .Method("Ask", 3, {pa::P("prompt").ByVal()},
                    [](Probe&, pa::Args& a) {
                      return static_cast<std::int32_t>(platform::ui::MsgBox(a[0].AsString(), platform::ui::vbYesNo, "Probe"));
                    })
            .Method("Fail", 4, [](Probe&) {
              pa::ErrorInfo info;
              info.description = "left by the probe";
              info.source = "MarketbookProbe.Probe";
              pa::SetErrorInfo(info);
              return pa::E_FAIL;
            })
            .Build();
    return &info;
  }
};

platform::system::ServerModule& Module() {
  static platform::system::ServerModule module([] {
    platform::system::ServerClass c;
    c.progId = "MarketbookProbe.Probe";
    c.factory = [] { return pa::Ref<pa::Object>(pa::MakeRef<Probe>()); };
    return std::vector<platform::system::ServerClass>{std::move(c)};
  }());
  return module;
}

}  // namespace

MARKETBOOK_SERVER_EXPORTS(Module)
