// A position's data-source text read by the data-source chooser and handed back through OK (Exit
// when the check refuses it): whatever the text and the asset kind, no run-time error comes up,
// the only messages are the chooser's (16, 95, 99), and the text handed back is a fixed point:
// opened with it and confirmed again, the chooser hands back the same text. Input: a first byte
// (bits 0 to 2 the asset kind J2 to J8, bit 3 the answer to message 99), then the text.
#include <cstdint>
#include <string>
#include <vector>

#include "addins/addins.h"
#include "common/error_handler.h"
#include "common/testing/fake_download.h"
#include "fuzz_support.h"
#include "hdvo/cportfolio.h"
#include "hdvo/frm_select_ds.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"

namespace {

namespace cdt = common::testing;
namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using pa::Ref;
using pa::Variant;

// Presses OK, and Exit when the check keeps the window open; answers the boxes.
struct Driver : pu::ModalDriver {
  int answer99 = pu::vbYes;
  std::vector<std::string> prompts;
  bool error_box = false;
  void RunModal(pu::Form& form) override {
    auto& chooser = static_cast<hdvo::frmSelectDS_EX&>(form);
    chooser.cmdOK.UserClick();
    if (chooser.IsShown()) chooser.cmdExit.UserClick();
  }
  int MessageBox(const pu::MessageBoxRequest& box) override {
    prompts.push_back(box.prompt);
    if (box.Offers(pu::vbAbort)) {
      error_box = true;
      return pu::vbAbort;
    }
    return box.Offers(pu::vbYes) ? answer99 : box.DefaultResult();
  }
};

struct World : fuzz::AddinHost {
  World() : AddinHost("Holdivo.xla") {}
  Ref<hdvo::CPortfolio> pf;
  std::vector<std::string> messages;  // the texts the chooser's messages begin with
};

World& TheWorld() {
  static cdt::FakeManagerRegistration manager([] {
    using Defs = std::vector<cdt::FakeParameterDef>;
    const cdt::FakeParameterDef exchange{"EXCHANGE", cdt::kList, Variant(""), {"NYMEX", "CBOT"}};
    return std::vector<Ref<cdt::FakeSource>>{
        pa::MakeRef<cdt::FakeSource>("INOOPTIONS", 66052, Defs{exchange}),
        pa::MakeRef<cdt::FakeSource>("INOSNAPSHOT", 659, Defs{exchange}),
        pa::MakeRef<cdt::FakeSource>("YAHOOREALTIME", 521, Defs{{"TICKER", cdt::kString, Variant(""), {}}}),
        pa::MakeRef<cdt::FakeSource>("FLAGGED", 2, Defs{{"EXCHANGE", cdt::kBool, Variant(true), {}}}),
        pa::MakeRef<cdt::FakeSource>("DATED", 128, Defs{{"EXCHANGE", cdt::kDate, Variant("1/5/2005"), {}}}),
        pa::MakeRef<cdt::FakeSource>(
            "DDE", 1023,
            Defs{{"SERVICE", cdt::kString, Variant(""), {}},
                 {"TOPIC", cdt::kString, Variant(""), {}},
                 {"ITEM", cdt::kString, Variant(""), {}},
                 {"PERIOD", cdt::kNumber, Variant("0"), {}},
                 {"TYPE", cdt::kList, Variant("HOTADVISE"), {"REQUEST", "TIMER", "HOTADVISE"}}}),
    };
  }());
  static World w = [] {
    World world;
    world.pf = world.Attach(pa::MakeRef<hdvo::CPortfolio>());
    hdvo::ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
    // Each message's text up to its first marker.
    for (int id : {16, 95, 99}) {
      const std::string text = world.Param("E" + std::to_string(id));
      world.messages.push_back(text.substr(0, text.find("AdditionalInformation")));
    }
    return world;
  }();
  return w;
}

// The chooser opened as its callers open it, confirmed; the text it hands back.
std::string Confirm(World& w, const std::string& kind, const std::string& text) {
  hdvo::frmSelectDS_EX& chooser = hdvo::TheSelectDSDialog();
  chooser.Owner(w.pf.get());
  chooser.Active(kind);
  chooser.DataSourse(text);
  chooser.Show(pu::vbModal);
  std::string back = chooser.DataSourse();
  chooser.Owner(nullptr);
  pu::Unload(chooser);
  return back;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 512) return 0;
  World& w = TheWorld();
  fuzz::Input in(data, size);
  const std::uint8_t head = in.Byte();
  const std::string kind = w.Param("J" + std::to_string(2 + head % 7));
  const std::string text(in.Rest());
  Driver driver;
  driver.answer99 = (head & 8) ? pu::vbNo : pu::vbYes;
  pu::ScopedModalDriver use(driver);

  const std::string back = Confirm(w, kind, text);
  const std::string again = Confirm(w, kind, back);
  FUZZ_CHECK(!driver.error_box, "no run-time error", "text", text, "prompt", driver.prompts.back());
  for (const std::string& prompt : driver.prompts) {
    bool known = false;
    for (const std::string& start : w.messages) known = known || prompt.rfind(start, 0) == 0;
    FUZZ_CHECK(known, "only the chooser's messages", "text", text, "prompt", prompt);
  }
  FUZZ_CHECK(again == back, "the text handed back is handed back again", "text", text, "back", back, "again",
             again);
  return 0;
}
