// The data-source chooser opened on a position priced through DDE and confirmed, as the user
// waits for it after the button beside the price-source field: the list of the kind's sources,
// a session of the source read into the grid, the incoming text read and the text built again.
// Beside it the same calls on the manager without the window: the sources enumerated by their
// flags, one DDE session's parameters read, the text split and joined; the window's cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "addins/addins.h"
#include "common/late_bound.h"
#include "common/testing/fake_download.h"
#include "hdvo/cportfolio.h"
#include "hdvo/frm_select_ds.h"
#include "hdvo/library.h"
#include "hdvo_bench_support.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"

namespace {

namespace cdt = common::testing;
namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using pa::Variant;

constexpr const char* kText = "DDE(QSERVER;QUOTES;IBM;10;TIMER)";

std::vector<pa::Ref<cdt::FakeSource>> Sources() {
  using Defs = std::vector<cdt::FakeParameterDef>;
  std::vector<pa::Ref<cdt::FakeSource>> sources;
  // The download library's fifteen sources, DDE last.
  for (int i = 0; i < 14; ++i)
    sources.push_back(pa::MakeRef<cdt::FakeSource>(
        "SOURCE" + std::to_string(i), i % 2 ? 513 : 4,
        Defs{{"EXCHANGE", cdt::kList, Variant(""), {"A", "B"}}, {"TICKER", cdt::kString, Variant(""), {}}}));
  sources.push_back(pa::MakeRef<cdt::FakeSource>(
      "DDE", 1023,
      Defs{{"SERVICE", cdt::kString, Variant(""), {}},
           {"TOPIC", cdt::kString, Variant(""), {}},
           {"ITEM", cdt::kString, Variant(""), {}},
           {"PERIOD", cdt::kNumber, Variant("0"), {}},
           {"TYPE", cdt::kList, Variant("HOTADVISE"), {"REQUEST", "TIMER", "HOTADVISE"}}}));
  return sources;
}

class Driver : public pu::ModalDriver {
 public:
  void RunModal(pu::Form& form) override { static_cast<hdvo::frmSelectDS_EX&>(form).cmdOK.UserClick(); }
  int MessageBox(const pu::MessageBoxRequest&) override {
    failed = true;
    return pu::vbAbort;
  }
  bool failed = false;
};

struct Host : hdvo_bench::HoldivoHost {
  cdt::FakeManagerRegistration manager{Sources()};
  Driver driver;
  pu::ScopedModalDriver use{driver};
  Host() : HoldivoHost("hdvo-chooser-bench") {}
};

void BM_ChooserOpenedAndConfirmed(benchmark::State& state) {
  Host host;
  const std::string kind = host.pf->TWP("J2");
  std::string back;
  for (auto _ : state) {
    hdvo::frmSelectDS_EX& chooser = hdvo::TheSelectDSDialog();
    chooser.Owner(host.pf.get());
    chooser.Active(kind);
    chooser.DataSourse(kText);
    chooser.Show(pu::vbModal);
    back = chooser.DataSourse();
    chooser.Owner(nullptr);
    pu::Unload(chooser);
  }
  if (host.driver.failed || back != kText) state.SkipWithError("the chooser did not hand the text back");
}
BENCHMARK(BM_ChooserOpenedAndConfirmed)->Unit(benchmark::kMicrosecond);

void BM_SameCallsWithoutTheWindow(benchmark::State& state) {
  Host host;
  std::string back;
  for (auto _ : state) {
    pa::Ref<pa::Object> manager = pa::CreateObject("cvdl.CManager");
    std::vector<std::string> entries{host.pf->TWP("X2")};
    const Variant sources = common::Get(*manager, "DataSources");
    common::ForEach(common::ObjectIn(sources), [&](const Variant& item) {
      pa::Object& source = common::ObjectIn(item);
      if ((pa::CLng(common::Get(source, "PriceDataType")) & 513) == 513)
        entries.push_back(pa::CStr(common::Get(source, "Name")));
    });
    const Variant found = pa::CallByName(common::ObjectIn(sources), "Item", pa::MemberKind::Method, "DDE");
    const Variant session = pa::CallByName(common::ObjectIn(found), "CreateSession", pa::MemberKind::Method);
    std::vector<std::string> names;
    common::ForEach(
        common::ObjectIn(common::Get(common::ObjectIn(session), "Parameters")),
        [&](const Variant& item) { names.push_back(pa::CStr(common::Get(common::ObjectIn(item), "Name"))); });
    std::string text = kText;
    text.erase(text.find(')'));
    const std::string fields = text.substr(text.find('(') + 1);
    back = "DDE(" + fields + ")";
    benchmark::DoNotOptimize(entries);
    benchmark::DoNotOptimize(names);
  }
  if (back != kText) state.SkipWithError("the text was not built again");
}
BENCHMARK(BM_SameCallsWithoutTheWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
