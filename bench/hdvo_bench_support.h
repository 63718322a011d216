// What every portfolio benchmark starts from: a state folder of its own, a host with the portfolio
// add-in opened from its text, and a CPortfolio on both. The end quits the host and resets the
// library's state, so the next benchmark starts afresh.
#pragma once

#include <memory>
#include <string>

#include "addins/addins.h"
#include "bench_home.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"

namespace hdvo_bench {

struct HoldivoHost {
  explicit HoldivoHost(const char* home_prefix) : home(std::make_unique<BenchHome>(home_prefix)) {
    app = platform::host::Application::Create();
    const addins::Addin* holdivo = addins::FindAddin("Holdivo.xla");
    addin = addins::OpenAddinFromText(*app, *holdivo,
                                      std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + holdivo->textFile);
    pf = NewPortfolio();
  }
  ~HoldivoHost() {
    pf = nullptr;
    app->Quit();
    hdvo::ResetLibraryState();
  }
  HoldivoHost(const HoldivoHost&) = delete;
  HoldivoHost& operator=(const HoldivoHost&) = delete;

  // Another portfolio object of this host and add-in.
  platform::automation::Ref<hdvo::CPortfolio> NewPortfolio() const {
    auto made = platform::automation::MakeRef<hdvo::CPortfolio>();
    made->ExcelApplication(platform::automation::Variant(app));
    made->ThisWorkbookApplication(platform::automation::Variant(addin));
    return made;
  }
  // The portfolio `name` created in `book` after those it holds: a commission of 10, an opening
  // balance of 1,000, in dollars.
  void Create(platform::host::Workbook& book, const std::string& name) {
    pf->FirstPortfolio(pf->GetProperty(book.Name(), "kolPortfolio"));
    pf->CreatePortfolio(book, name, "10", "1000", "$", "$", "$", "1", "1");
  }
  // A new workbook holding the portfolio P1 alone.
  platform::automation::Ref<platform::host::Workbook> NewBookWithP1() {
    platform::automation::Ref<platform::host::Workbook> book = app->Workbooks()->Add();
    Create(*book, "P1");
    return book;
  }

  std::unique_ptr<BenchHome> home;
  platform::automation::Ref<platform::host::Application> app;
  platform::automation::Ref<platform::host::Workbook> addin;
  platform::automation::Ref<hdvo::CPortfolio> pf;
};

}  // namespace hdvo_bench
