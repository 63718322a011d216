// The converter dialog lists the format-1 portfolios of a workbook of 10 or 100 portfolios each
// time its path changes: a second, invisible host instance is made, opens the file, looks up
// each journal sheet's own range, closes it and goes. Beside it the same file opened and read
// in the user's own instance, the plain approach the dialog avoids so as not to touch it: the
// difference is the cost of the instance of its own.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_home.h"
#include "hdvo/frm_converter.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/system/paths.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
using pa::Variant;

struct Host {
  std::unique_ptr<BenchHome> home = std::make_unique<BenchHome>("hdvo-converter-list-bench");
  pa::Ref<ph::Application> app = ph::Application::Create();
  // Two files of the same portfolios, so that each path set is a change.
  explicit Host(int portfolios) {
    ph::InstallProcessWorkbookFiles();
    ph::InstallWorkbookFiles(*app);
    std::filesystem::create_directories(platform::system::DriveRoot('C'));
    std::string text;
    for (int i = 0; i < portfolios; ++i) {
      const std::string p = "P" + std::to_string(i);
      text += "[" + p + "]\nB1 = 100\n[" + p + "_Transactions]\nA1 = Date\n";
    }
    for (int i = 0; i < portfolios; ++i) {
      const std::string journal = "P" + std::to_string(i) + "_Transactions";
      text += "name " + journal + " = =" + journal + "!$A$1:$H$1\n";
    }
    pa::Ref<ph::Application> maker = ph::Application::Create(false);
    pa::Ref<ph::Workbook> book = ph::BuildWorkbook(*maker, text);
    for (const char* path : {"C:\\A.xls", "C:\\B.xls"}) ph::WriteWorkbookFile(*book, path, -4143);
    maker->Quit();
  }
  ~Host() {
    app->Quit();
    hdvo::ResetLibraryState();
    ph::Application::SetProcessFileHandlers({}, {}, {});
  }
};

void Listed(benchmark::State& state, int found, int portfolios) {
  if (found != portfolios) state.SkipWithError("not every portfolio was listed");
  state.counters["portfolios"] = portfolios;
}

void BM_ListInASecondInstance(benchmark::State& state) {
  const int portfolios = static_cast<int>(state.range(0));
  Host host(portfolios);
  auto dialog = pa::MakeRef<hdvo::frmConverter>();
  dialog->EndDesign();
  bool a = false;
  for (auto _ : state) {
    a = !a;
    dialog->txtFileName.Text(a ? "C:\\A.xls" : "C:\\B.xls");
  }
  Listed(state, dialog->cmbPortfolioName.ListCount(), portfolios);
  platform::ui::Unload(*dialog);
}
BENCHMARK(BM_ListInASecondInstance)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ListInTheUsersInstance(benchmark::State& state) {
  const int portfolios = static_cast<int>(state.range(0));
  Host host(portfolios);
  int found = 0;
  bool a = false;
  for (auto _ : state) {
    a = !a;
    found = 0;
    pa::Ref<ph::Workbook> book = host.app->Workbooks()->Open(a ? "C:\\A.xls" : "C:\\B.xls");
    pa::Ref<ph::Sheets> sheets = book->Worksheets();
    for (std::int32_t i = 1; i <= sheets->Count(); ++i) {
      pa::Ref<ph::Worksheet> sheet = sheets->Item(Variant(i));
      const std::string name = sheet->Name();
      if (pr::InStrRev(name, "_Transactions", -1, pr::CompareMethod::Text) > 0 &&
          !sheet->Range(Variant(name))->Address().empty())
        ++found;
    }
    book->Close(Variant(false));
  }
  Listed(state, found, portfolios);
}
BENCHMARK(BM_ListInTheUsersInstance)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
