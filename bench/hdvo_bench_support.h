// What every portfolio benchmark starts from: a state folder of its own, a host with the portfolio
// add-in opened from its text, and a CPortfolio on both. The end quits the host and resets the
// library's state, so the next benchmark starts afresh. And the books of the update benchmarks:
// many positions written below a portfolio's titles in one go.
#pragma once

#include <memory>
#include <string>

#include "addins/addins.h"
#include "bench_home.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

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

// The symbol of position `i` ("S1000", "S1001", ...).
inline std::string Symbol(int i) { return "S" + std::to_string(1000 + i); }

// `positions` positions inserted below the titles of the portfolio sheet `ws` in one write: the
// group row of `group`, then each position's symbol row (k 0) and tranche row (k 1) in the group,
// whose other cells `fill(block, r, i, k)` writes into row r of the 17-column block.
template <class Fill>
void InsertPositions(platform::host::Worksheet& ws, const char* group, int positions, Fill fill) {
  using platform::automation::Variant;
  const int rows = 1 + 2 * positions;
  const Variant area("A6:Q" + std::to_string(5 + rows));
  ws.Range(area)->Insert(Variant(platform::host::xl::ShiftDown));
  platform::automation::SafeArray block = platform::automation::SafeArray::Matrix(rows, 17);
  block.At(1, 1) = Variant(group);
  block.At(1, 2) = Variant(std::string(10, ' '));
  for (int i = 0; i < positions; ++i)
    for (int k = 0; k < 2; ++k) {
      const int r = 2 + 2 * i + k;
      block.At(r, 1) = Variant(group);
      fill(block, r, i, k);
    }
  ws.Range(area)->SetValue(Variant(std::move(block)));
}

// Share positions of distinct symbols (`Symbol(i)`) in the group "Tech", priced from `source`:
// one tranche each of kind `shares` (the add-in's text for shares) dated `bought`, with 10 and 20
// in columns H and I, and due for dividends from `due` when given.
inline void InsertSharePositions(platform::host::Worksheet& ws, int positions, const std::string& shares,
                                 const char* source, double bought, double due = 0) {
  using platform::automation::Variant;
  InsertPositions(ws, "Tech", positions, [&](platform::automation::SafeArray& block, int r, int i, int k) {
    block.At(r, 2) = Variant(Symbol(i));
    block.At(r, 3) = k == 0 ? Variant(1.0) : Variant::Date(bought);
    if (k == 1 && due != 0) block.At(r, 4) = Variant::Date(due);
    block.At(r, 6) = Variant(shares);
    block.At(r, 8) = Variant(10.0);
    block.At(r, 9) = Variant(20.0);
    block.At(r, 17) = Variant(source);
  });
}

}  // namespace hdvo_bench
