// The code of Strikivo.xla: the option-chain add-in's menu commands as macros over one
// controller Options.COptions, created by its ProgID at the first command and handed the
// application, the add-in workbook and its folder:
//
//   Application.Run "Strikivo.xla!CreateNewDownloaderProject"
//   Application.Run "Strikivo.xla!UpdateAllStrikivo"   (also MasterOptions, SelectiveUpdateStrikivo,
//                                                       SettingsStrikivo)
#include <memory>
#include <string>

#include "addins/addins.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"

namespace addins {
namespace {

namespace pa = platform::automation;
using pa::Variant;

// The add-in's one controller; it goes with the add-in's macros when the add-in is closed.
struct StrikivoState {
  platform::host::Application* app = nullptr;
  platform::host::Workbook* workbook = nullptr;
  pa::Ref<pa::Object> controller;

  pa::Object& Controller() {
    if (!controller) {
      controller = pa::CreateObject("Options.COptions");
      pa::CallByName(*controller, "ExcelApplication", pa::MemberKind::PropertySet,
                     Variant(pa::Ref<platform::host::Application>(app)));
      pa::CallByName(*controller, "ThisWorkbookApplication", pa::MemberKind::PropertySet,
                     Variant(pa::Ref<platform::host::Workbook>(workbook)));
      pa::CallByName(*controller, "Path", pa::MemberKind::PropertyLet, Variant(workbook->Path()));
    }
    return *controller;
  }
};

}  // namespace

void AttachStrikivo(platform::host::Application& app, platform::host::Workbook& workbook) {
  auto state = std::make_shared<StrikivoState>();
  state->app = &app;
  state->workbook = &workbook;
  const std::string book = workbook.Name();
  for (const char* command : {"CreateNewDownloaderProject", "UpdateAllStrikivo", "MasterOptions",
                              "SelectiveUpdateStrikivo", "SettingsStrikivo"}) {
    app.RegisterMacro(book + "!" + command, [state, command](std::vector<Variant>&) {
      return pa::CallByName(state->Controller(), command, pa::MemberKind::Method);
    });
  }
}

}  // namespace addins
