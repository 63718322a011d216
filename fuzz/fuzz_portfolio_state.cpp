// The portfolio state a workbook keeps in its custom properties, as a hand-edited file holds it:
// the count (kolPortfolio), the registry of names (NamePortfolio_*), and a portfolio's last
// group, asset kind and price source (GroupName_, Active, PriceSource), each of any property type
// and text. Input: a byte choosing the command, a byte of property types, then the texts split at
// newlines (count, the portfolio's own registry entry, a further entry's name and value, group,
// kind, source). Every command either works or shows one message, and none shows an error
// report or fails to its caller. Every dialog is closed by its frame, so nothing is booked.
#include <cstdint>
#include <string>
#include <vector>

#include "addins/addins.h"
#include "common/error_handler.h"
#include "fuzz_support.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/ui/modal_driver.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using pa::Ref;
using pa::Variant;

using Recorder = fuzz::BoxRecorder;

struct World : fuzz::AddinHost {
  World() : AddinHost("Holdivo.xla") {}
  Ref<ph::Workbook> book;
  Ref<hdvo::CPortfolio> pf;
};

World& TheWorld() {
  static World w;
  return w;
}

// A fresh workbook holding portfolio P1 with one holding, and a portfolio object set up as the
// add-in sets it.
void NewBook(World& w) {
  if (w.book) w.book->Close(Variant(false));
  hdvo::ResetLibraryState();
  w.pf = w.Attach(pa::MakeRef<hdvo::CPortfolio>());
  hdvo::ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
  w.book = w.app->Workbooks()->Add();
  w.pf->CreatePortfolio(*w.book, "P1", "10", "10000", "$", "$", "$", "1", "1");
  w.pf->PrimaryPut(hdvo::kDealOpen);
  w.pf->AddLine(w.book->Name(), "P1", "Long", "IBM", Variant::Date(38000), Variant(10.0), Variant(5.0),
                Variant(1.0), Variant(0.5), "Tech", "Stocks(Securities)", Variant::Date(38000), "",
                Variant(""), "", "Buy", "YAHOOREALTIME");
}

// Sets a property by name (replacing one of any type) to a value of the chosen type.
void Put(ph::Workbook& book, const std::string& name, std::uint8_t type, std::string_view text) {
  Ref<ph::DocumentProperties> properties = book.CustomDocumentProperties();
  for (std::int32_t i = properties->Count(); i >= 1; --i)
    if (platform::runtime::LCase(properties->Item(Variant(i))->Name()) == platform::runtime::LCase(name))
      properties->Item(Variant(i))->Delete();
  if (name.empty()) return;
  Variant value(std::string{text});
  std::int32_t kind = 4;  // a text
  switch (type % 6) {
    case 1:
      kind = 1;  // a whole number
      value = Variant(static_cast<std::int32_t>(text.size()) - 2);
      break;
    case 2:
      kind = 2;  // a truth value
      value = Variant(!text.empty());
      break;
    case 3:
      kind = 3;  // a date
      value = Variant::Date(38000.25);
      break;
    case 4:
      kind = 5;  // a number
      value = Variant(static_cast<double>(text.size()) / 3);
      break;
    case 5:
      return;  // no such property
    default:
      break;
  }
  try {
    properties->Add(Variant(name), Variant(false), Variant(kind), value);
  } catch (const pa::Error&) {
    pa::Err().Clear();
  }
}

void Run(World& w, std::uint8_t command) {
  hdvo::CPortfolio& pf = *w.pf;
  switch (command % 16) {
    case 0:
      pf.Buy();
      break;
    case 1:
      pf.Sell();
      break;
    case 2:
      pf.SellShort();
      break;
    case 3:
      pf.BuyToCover();
      break;
    case 4:
      pf.LongShort();
      break;
    case 5:
      pf.Excercise_CloseDerivate();
      break;
    case 6:
      pf.Transfer();
      break;
    case 7:
      pf.DeletePortfolio();
      break;
    case 8:
      pf.ShowCreatePortfolio();
      break;
    case 9:
      pf.ExportPortfolio();
      break;
    case 10:
      pf.ShowConverterFromPrt1IntoPrt2();
      break;
    case 11:
      pf.SettingsHoldivo();
      break;
    case 12:
      pf.PortfolioSplit();
      break;
    case 13:
      pf.ImportPortfolio();
      break;
    case 14:
      (void)pf.ReturnMasNamePortfolio(" - ");
      break;
    default:
      (void)pf.thatSheetPortfolio(w.book->Name(), "P1");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 1024) return 0;
  World& w = TheWorld();
  Recorder recorder;
  pu::ScopedModalDriver use(recorder);
  static int uses = 0;
  // A command may change the workbook (a portfolio made, one deleted): a fresh one now and then.
  if (!w.book || ++uses % 64 == 0 || !w.book->FindSheet("P1")) NewBook(w);
  recorder.boxes.clear();
  // The library's state lives for one command, as it does between two of the user's.
  w.pf = nullptr;
  hdvo::ResetLibraryState();
  w.pf = w.Attach(pa::MakeRef<hdvo::CPortfolio>());
  hdvo::ErrHandler().ErrorHandlerActions(common::ehaMessageBox);

  fuzz::Input in(data, size);
  const std::uint8_t command = in.Byte();
  const std::uint8_t types = in.Byte();
  std::vector<std::string_view> texts;
  while (!in.Empty() && texts.size() < 7) texts.push_back(in.Until('\n'));
  texts.resize(7);
  ph::Workbook& book = *w.book;
  Put(book, "kolPortfolio", types & 1 ? 0 : types >> 5, texts[0]);
  Put(book, "NamePortfolio_P1", types & 2 ? 0 : types >> 4, texts[1]);
  if (!texts[2].empty()) Put(book, "NamePortfolio_" + std::string(texts[2]), types >> 3, texts[3]);
  Put(book, "GroupName_P1", types & 4 ? 0 : types >> 2, texts[4]);
  Put(book, "ActiveP1", types & 8 ? 0 : types >> 1, texts[5]);
  Put(book, "PriceSourceP1", types & 16 ? 0 : types, texts[6]);
  book.Activate();
  book.FindSheet("P1")->Activate();

  bool failed = false;
  std::string failure;
  try {
    Run(w, command);
  } catch (const pa::Error& e) {
    pa::Err().Clear();
    failed = true;
    failure = e.Description();
  }
  // A workbook a command made (an export) goes.
  for (std::int32_t i = w.app->Workbooks()->Count(); i >= 1; --i) {
    Ref<ph::Workbook> other = w.app->Workbooks()->Item(Variant(i));
    if (other != w.book && other != w.addin) other->Close(Variant(false));
  }
  const std::string shown = recorder.boxes.empty() ? std::string() : recorder.boxes.front();
  FUZZ_CHECK(!failed, "a command fails to its caller", "error", failure);
  FUZZ_CHECK(!recorder.report, "a command shows an error report", "box", shown);
  FUZZ_CHECK(recorder.boxes.size() <= 1, "a command shows more than one message", "first", shown, "last",
             recorder.boxes.back());
  w.pf = nullptr;
  hdvo::ResetLibraryState();
  return 0;
}
