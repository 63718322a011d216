// Rows of a portfolio exchange sheet as a user types them. Input: a first byte (bit 0 clear
// changes a title), then rows split at newlines and cells at tabs, columns A to L. Either the
// import's checks refuse the sheet with one of their messages (65, 66, 68 to 82, 115; 78, 80 or
// 81 followed by 114 for a number too large) and nothing is booked, or every row is booked: one
// journal row each, no error on the way, and the cash cells finite numbers.
#include <cmath>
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
#include "platform/ui/errors.h"
#include "platform/ui/modal_driver.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using pa::Ref;
using pa::Variant;

// Keeps what the boxes said; no dialog is answered.
struct Recorder : fuzz::BoxRecorder {
  void RunModal(pu::Form&) override { pa::RaiseError(pu::errnum::UnansweredDialog); }
};

struct World : fuzz::AddinHost {
  World() : AddinHost("Holdivo.xla") {}
  Ref<ph::Workbook> book;  // holds the target portfolio P1
  Ref<hdvo::CPortfolio> pf;
  Recorder recorder;
};

std::int32_t JournalRows(World& w) {
  ph::Worksheet& journal = *w.book->FindSheet("P1_Transactions");
  std::int32_t n = 0;
  while (!journal.Cells(3 + n, 1)->Value().IsEmpty()) ++n;
  return n;
}

void NewTarget(World& w) {
  if (w.book) w.book->Close(false);
  w.book = w.app->Workbooks()->Add();
  w.pf->CreatePortfolio(*w.book, "P1", "10", "10000", "$", "$", "$", "1", "1");
}

World& TheWorld() {
  static World w = [] {
    World world;
    world.pf = world.Attach(pa::MakeRef<hdvo::CPortfolio>());
    hdvo::ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
    return world;
  }();
  return w;
}

// Whether the prompt is message `id` with `extra` for its first marker, and message `then` after
// it when one is given.
bool IsMessage(World& w, int id, const std::string& extra, const std::string& prompt, int then = 0) {
  std::string text = w.Param("E" + std::to_string(id));
  if (then != 0) text += " " + w.Param("E" + std::to_string(then));
  for (const char* marker : {"AdditionalInformation1", "AdditionalInformation2", "AdditionalInformation3"}) {
    const std::string with = std::string(marker) == "AdditionalInformation1" ? extra : "";
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + with.size()))
      text.replace(at, std::string(marker).size(), with);
  }
  return text == prompt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  World& w = TheWorld();
  pu::ScopedModalDriver use(w.recorder);
  w.recorder.boxes.clear();
  if (!w.book || JournalRows(w) > 200) NewTarget(w);
  w.recorder.boxes.clear();

  fuzz::Input in(data, size);
  const bool titles_right = (in.Byte() & 1) != 0;
  std::vector<std::vector<std::string>> rows;
  while (!in.Empty() && rows.size() < 8) rows.push_back(fuzz::Cells(in.Until('\n'), 12));

  Ref<ph::Workbook> sheet_book = w.app->Workbooks()->Add();
  Ref<ph::Worksheet> sheet = sheet_book->Worksheets()->Item(Variant(1));
  for (std::size_t c = 0; c < hdvo::exchange::kTitleTexts.size(); ++c)
    sheet->Cells(1, static_cast<std::int32_t>(c + 1))
        ->SetValue(Variant(std::string(hdvo::exchange::kTitleTexts[c])));
  if (!titles_right) sheet->Range(Variant("D1"))->SetValue(Variant("'Changed"));
  // Cells as typed; a formula other than an empty text goes in as the text it is, so that no
  // cell's value can change between the checks and the booking.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& typed = rows[r][c];
      if (typed.empty()) continue;
      const bool formula = typed[0] == '=' && typed != "=\"\"";
      sheet->Cells(static_cast<std::int32_t>(r + 2), static_cast<std::int32_t>(c + 1))
          ->SetValue(Variant(formula ? "'" + typed : typed));
    }
  sheet->Activate();
  const std::string name = sheet->Name();
  const std::string book_name = sheet_book->Name();
  const std::int32_t before = JournalRows(w);
  const std::int32_t last = sheet->Range(Variant(w.pf->GotoLastCell(book_name, name, "A1")))->Row();

  const bool passed =
      w.pf->VerifyImportSheet(book_name, name) && w.pf->VerifyImportSheetData(book_name, name);
  if (!passed) {
    FUZZ_CHECK(w.recorder.boxes.size() == 1, "a refused sheet shows one message");
    const std::string& prompt = w.recorder.boxes[0];
    bool known = (!titles_right && IsMessage(w, 65, "Changed", prompt)) || IsMessage(w, 66, "", prompt);
    for (std::int32_t row = 2; row <= last && !known; ++row) {
      const std::string at = std::to_string(row);
      for (int id = 68; id <= 82 && !known; ++id) known = IsMessage(w, id, at, prompt);
      for (int id : {78, 80, 81})
        if (!known) known = IsMessage(w, id, at, prompt, 114);
      if (!known) known = IsMessage(w, 115, at, prompt);
    }
    FUZZ_CHECK(known, "a refused sheet shows a check's message", "prompt", prompt);
    FUZZ_CHECK(JournalRows(w) == before, "a refused sheet books nothing");
  } else {
    FUZZ_CHECK(w.recorder.boxes.empty(), "a passing sheet shows no message", "prompt", w.recorder.boxes[0]);
    w.pf->PrimaryPut(hdvo::kDealCurrentHolding);
    const bool booked = w.pf->ImportData(book_name, name, w.book->Name(), "P1");
    FUZZ_CHECK(w.recorder.boxes.empty(), "a checked row is booked without an error", "prompt",
               w.recorder.boxes.empty() ? std::string() : w.recorder.boxes[0]);
    FUZZ_CHECK(booked, "the replay of a checked sheet ends well");
    FUZZ_CHECK(JournalRows(w) == before + (last - 1), "every row of a checked sheet is booked once");
    for (const char* cell : {"F3", "G3", "H3", "I3", "J3"}) {
      const Variant cash = w.book->FindSheet("P1")->Range(Variant(cell))->Value2();
      FUZZ_CHECK(cash.IsEmpty() || (!cash.IsError() && std::isfinite(pa::CDbl(cash))),
                 "the cash cells stay finite", "cell", std::string(cell));
    }
  }
  sheet_book->Close(false);
  return 0;
}
