// The code of Massivon.xla: the batch-quotes add-in's menu commands as macros. Each command
// creates the controller Massivo.CMassivo by its ProgID, hands it the application, the add-in
// workbook and its folder, and calls the command by name:
//
//   Application.Run "Massivon.xla!CreateNewDownloaderProject"
//   Application.Run "Massivon.xla!RefreshData"      (also UpdateData, RunOnlyMacros)
#include <memory>
#include <string>

#include "addins/addins.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace addins {
namespace {

namespace pa = platform::automation;
using pa::Variant;

// The application and the add-in workbook, which outlive the macros; the controller holds the
// application, so none is kept between commands.
struct MassivonState {
  platform::host::Application* app = nullptr;
  platform::host::Workbook* workbook = nullptr;

  pa::Ref<pa::Object> NewController() const {
    pa::Ref<pa::Object> controller = pa::CreateObject("Massivo.CMassivo");
    pa::CallByName(*controller, "ExcelApplication", pa::MemberKind::PropertySet,
                   Variant(pa::Ref<platform::host::Application>(app)));
    pa::CallByName(*controller, "ThisWorkbookApplication", pa::MemberKind::PropertySet,
                   Variant(pa::Ref<platform::host::Workbook>(workbook)));
    pa::CallByName(*controller, "Path", pa::MemberKind::PropertyLet, Variant(workbook->Path()));
    return controller;
  }
};

}  // namespace

void AttachMassivon(platform::host::Application& app, platform::host::Workbook& workbook) {
  auto state = std::make_shared<MassivonState>();
  state->app = &app;
  state->workbook = &workbook;
  const std::string book = workbook.Name();
  for (const char* command : {"CreateNewDownloaderProject", "RefreshData", "UpdateData", "RunOnlyMacros"}) {
    app.RegisterMacro(book + "!" + command, [state, command](std::vector<Variant>&) {
      return pa::CallByName(*state->NewController(), command, pa::MemberKind::Method);
    });
  }
}

}  // namespace addins
