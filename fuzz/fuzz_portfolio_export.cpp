// The export of a portfolio's holdings into an exchange sheet, and back. Input: deals split at
// newlines, each a side byte, a kind byte and tab-separated group, symbol, quantity, price and
// price source, booked into P1 (what the checks refuse is left out). The export writes values
// only, one row a holding under the template's titles; a sheet that holds any passes the
// import's checks, and imported into an empty portfolio it exports again to the same rows, each
// opened side now held.
#include <cstdint>
#include <string>
#include <vector>

#include "addins/addins.h"
#include "common/error_handler.h"
#include "fuzz_support.h"
#include "hdvo/cportfolio.h"
#include "hdvo/exchange_titles.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/ui/modal_driver.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using pa::Ref;
using pa::Variant;

using Recorder = fuzz::BoxRecorder;
using World = fuzz::AddinHost;

World& TheWorld() {
  static World w("Holdivo.xla");
  return w;
}

using Rows = std::vector<std::vector<std::string>>;

// The exchange rows of the export of `sheet` (the new workbook closed afterwards); every cell a
// value.
Rows Export(World& w, hdvo::CPortfolio& pf, ph::Workbook& book, const std::string& sheet,
            Recorder& recorder) {
  const std::int32_t before = w.app->Workbooks()->Count();
  book.Activate();
  book.FindSheet(sheet)->Activate();
  pf.ExportPortfolio();
  FUZZ_CHECK(recorder.boxes.empty(), "an export shows a box", "box", recorder.boxes.front());
  FUZZ_CHECK(w.app->Workbooks()->Count() == before + 1, "an export makes one workbook");
  Ref<ph::Workbook> out = w.app->ActiveWorkbook();
  Ref<ph::Worksheet> exchange = out->Worksheets()->Item(Variant(1));
  Rows rows;
  for (std::int32_t r = 1;; ++r) {
    if (exchange->Cells(r, 1)->Value().IsEmpty() && exchange->Cells(r, 2)->Value().IsEmpty()) break;
    std::vector<std::string> row;
    for (std::int32_t c = 1; c <= 12; ++c) {
      Ref<ph::Range> cell = exchange->Cells(r, c);
      FUZZ_CHECK(!pa::CBool(cell->HasFormula()), "an exported cell holds a formula", "formula",
                 pa::CStr(cell->Formula()));
      row.push_back(pa::CStr(cell->Value()));
    }
    rows.push_back(std::move(row));
  }
  FUZZ_CHECK(!rows.empty(), "an export has no title row");
  for (std::size_t c = 0; c < 12; ++c)
    FUZZ_CHECK(rows[0][c] == hdvo::exchange::kTitleTexts[c], "an export's title is not the template's",
               "title", rows[0][c]);
  return rows;
}

std::string Shown(const Rows& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (const auto& cell : row) out += cell + "|";
    out += "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 512) return 0;
  World& w = TheWorld();
  Recorder recorder;
  pu::ScopedModalDriver use(recorder);
  hdvo::ResetLibraryState();
  auto pf = w.Attach(pa::MakeRef<hdvo::CPortfolio>());
  hdvo::ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
  Ref<ph::Workbook> book = w.app->Workbooks()->Add();
  pf->CreatePortfolio(*book, "P1", "10", "100000", "$", "$", "$", "1", "1");
  pf->CreatePortfolio(*book, "P2", "10", "100000", "$", "$", "$", "1", "1");
  FUZZ_CHECK(recorder.boxes.empty(), "the portfolios are made without a box");

  // The holdings' kinds that need no underlying, strike or expiration. Cash is no holding: the
  // deal dialog and a transfer book it as money, and no import takes it as a row.
  static const char* const kKinds[] = {"Stocks(Securities)", "Bonds", "Funds"};
  fuzz::Input in(data, size);
  for (int deal = 0; deal < 4 && !in.Empty(); ++deal) {
    const std::uint8_t side = in.Byte();
    const std::uint8_t kind = in.Byte();
    std::vector<std::string> cells = fuzz::Cells(in.Until('\n'), 5);
    cells.resize(5);
    // The deal dialog takes a quantity and a price above 0 only, as the import's checks do.
    auto positive = [](const std::string& text, double otherwise) {
      const Variant v(text);
      return pa::IsNumeric(v) && pa::CDbl(v) > 0 ? v : Variant(otherwise);
    };
    const Variant quantity = positive(cells[2], 10.0);
    const Variant price = positive(cells[3], 5.0);
    pf->PrimaryPut(side & 2 ? hdvo::kDealCurrentHolding : hdvo::kDealOpen);
    pf->AddLine(book->Name(), "P1", side & 1 ? "Short" : "Long", cells[1], Variant::Date(38000 + deal),
                quantity, price, Variant(0.0), Variant(0.5), cells[0], kKinds[kind % std::size(kKinds)],
                Variant::Date(38000 + deal), "", Variant(""), "", side & 1 ? "Sell Short" : "Buy", cells[4]);
  }
  // A deal the checks refused left its report: what was booked is what is exported.
  recorder.boxes.clear();

  const Rows first = Export(w, *pf, *book, "P1", recorder);
  Ref<ph::Workbook> exchange = w.app->ActiveWorkbook();
  const std::string exchange_book = exchange->Name();
  const std::string exchange_sheet = exchange->Worksheets()->Item(Variant(1))->Name();
  // A portfolio without holdings exports its titles alone, which no import takes.
  if (first.size() == 1) {
    exchange->Close(Variant(false));
    pf = nullptr;
    book->Close(Variant(false));
    hdvo::ResetLibraryState();
    return 0;
  }
  const bool passed = pf->VerifyImportSheet(exchange_book, exchange_sheet) &&
                      pf->VerifyImportSheetData(exchange_book, exchange_sheet);
  FUZZ_CHECK(passed && recorder.boxes.empty(), "an exported sheet fails the import's checks", "box",
             recorder.boxes.empty() ? std::string() : recorder.boxes.front(), "rows", Shown(first));
  pf->PrimaryPut(hdvo::kDealCurrentHolding);
  const bool booked = pf->ImportData(exchange_book, exchange_sheet, book->Name(), "P2");
  FUZZ_CHECK(booked && recorder.boxes.empty(), "an exported sheet does not import", "box",
             recorder.boxes.empty() ? std::string() : recorder.boxes.front(), "rows", Shown(first));
  exchange->Close(Variant(false));

  const Rows second = Export(w, *pf, *book, "P2", recorder);
  w.app->ActiveWorkbook()->Close(Variant(false));
  // The import books every row as a holding: an opened side comes back as held.
  Rows expected = first;
  for (std::size_t r = 1; r < expected.size(); ++r)
    if (expected[r][4] == "Long" || expected[r][4] == "Short") expected[r][4] = "Held " + expected[r][4];
  FUZZ_CHECK(expected == second, "an imported export exports to other rows", "first", Shown(first), "second",
             Shown(second));
  pf = nullptr;
  book->Close(Variant(false));
  hdvo::ResetLibraryState();
  return 0;
}
