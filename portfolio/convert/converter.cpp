// The converter from portfolio workbooks of format 1: the old file is opened in a second,
// invisible host instance and read through its workbook names; a new portfolio of the active
// workbook gets its cash settings, then its journal's purchases and sales booked again.
#include <algorithm>
#include <optional>
#include <string>

#include "../deals/deal_checks.h"
#include "common/screen_guards.h"
#include "hdvo/cportfolio.h"
#include "hdvo/frm_converter.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/strings.h"
#include "platform/system/message_loop.h"
#include "platform/system/settings.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
namespace pu = platform::ui;

namespace {

// The fixed words of every replayed deal; the old format knew only long shares in one group.
constexpr const char* kSide = "Long";
constexpr const char* kGroup = "Common";
constexpr const char* kKind = "Stocks(Securities)";
constexpr const char* kBuy = "Buy";
constexpr const char* kSell = "Sell";
constexpr const char* kPriceSource = "YAHOOREALTIME";
// A journal row holds date, time, symbol, operation, number, price, an unused cell, commission.
constexpr std::int32_t kRowWidth = 8;

// Element (1, column) of a journal row; 9 for a row that is no array of eight columns.
const Variant& Column(const Variant& row, std::int32_t column) {
  if (!row.IsArray() || row.Array().Dimensions() != 2 || row.Array().UBound(2) < kRowWidth)
    pa::RaiseError(pa::errnum::SubscriptOutOfRange, "The journal row is not a row of eight cells");
  return row.Array().Get(1, column);
}

// The operation of a row, compared without regard to case; anything else skips the row.
bool IsOperation(const Variant& row, const char* word) {
  const Variant& operation = Column(row, 4);
  if (!operation.IsString()) return false;
  return pr::StrComp(operation.AsString(), word, pr::CompareMethod::Text) == 0;
}

// A journal row of the old file with an error value (#N/A, #REF!) in a cell the replay reads is
// refused by that cell, before any of its values is turned into text or a number.
void RefuseErrorCells(const Variant& row) {
  static const char* const kWhat[] = {"", "date", "time", "symbol", "", "number", "price", "", "commission"};
  for (std::int32_t column : {1, 2, 3, 5, 6, 8})
    if (Column(row, column).IsError())
      RefuseDeal(std::string("The ") + kWhat[column] + " of the journal row (column " +
                 std::to_string(column) + ") is an error value");
}

// An empty cell counts as 0.
Variant ZeroIfEmpty(const Variant& value) { return value.IsEmpty() ? Variant(0.0) : value; }

// What a cash or count cell of the old file holds instead of a number, for its message; empty
// when `value` reads as one (as a whole number of rows with `whole`).
std::string NotANumber(const Variant& value, bool whole, double& number) {
  try {
    number = whole ? pa::CLng(ZeroIfEmpty(value)) : pa::CDbl(ZeroIfEmpty(value));
    return {};
  } catch (const pa::Error&) {
    pa::Err().Clear();
  }
  if (value.IsError()) return "an error value";
  if (value.IsArray()) return "several cells";
  if (value.IsString()) {
    std::string text = value.AsString();
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    return "the text \"" + text + "\"";
  }
  return "a number past the largest count of rows, 2147483647";
}

// Whether the journal's title range reads as one row of at least eight cells.
bool JournalReadable(const Variant& title) {
  return title.IsArray() && title.Array().Dimensions() == 2 &&
         title.Array().LBound(1) == title.Array().UBound(1) &&
         title.Array().UBound(2) - title.Array().LBound(2) + 1 >= kRowWidth;
}

// The dialog's owner and load state, and the second instance, go however the command ends.
struct DialogReleased {
  Ref<frmConverter> dialog;
  ~DialogReleased() {
    if (!dialog) return;
    dialog->Owner(nullptr);
    if (dialog->IsLoaded()) pu::Unload(*dialog);
  }
};

struct InstanceReleased {
  Ref<ph::Application> instance;
  void Release() {
    if (!instance) return;
    Ref<ph::Application> going = std::move(instance);
    try {
      going->Quit();
    } catch (const pa::Error&) {
      pa::Err().Clear();
    }
  }
  ~InstanceReleased() { Release(); }
};

}  // namespace

Variant CPortfolio::ShowConverterFromPrt1IntoPrt2() {
  TracedProcedure frame(ErrHandler(), Trace("ShowConverterFromPrt1IntoPrt2"));
  DialogReleased release;
  Ref<ph::Workbook> target;
  bool empty_target = false;
  frame.Step([&] {
    target = App().ActiveWorkbook();
    if (!target) pa::RaiseError(pa::errnum::ObjectNotSet);
    FirstPortfolio(GetProperty(target->Name(), "kolPortfolio"));
    empty_target = first_portfolio_.empty() || first_portfolio_ == "0";
  });
  if (frame.Aborted() || !target) return frame.Result(Variant());
  if (!empty_target) {
    frame.Step([&] { myBreak(101); });
    return frame.Result(Variant());
  }
  frame.Step([&] {
    release.dialog = pa::MakeRef<frmConverter>();
    release.dialog->EndDesign();
    release.dialog->Owner(this);
    release.dialog->lblMessage.Caption("");
    release.dialog->Show(pu::vbModal);
  });
  frame.Step([&] {
    if (!release.dialog) return;
    const std::string tag = release.dialog->Tag();
    if (tag.empty() || pr::Val(tag) != 1) return;
    RunConverter(*target, release.dialog->txtFileName.Text(), release.dialog->cmbPortfolioName.Text(),
                 release.dialog->txtCurrency.Text());
  });
  return frame.Result(Variant());
}

void CPortfolio::RunConverter(ph::Workbook& target, std::string path, std::string name,
                              std::string currency) {
  TracedProcedure frame(ErrHandler(), Trace("RunConverter"));
  InstanceReleased old;
  std::optional<common::ScreenUpdatingKept> screen;
  // The old file, as saved, in an instance of its own: the user's instance opens nothing.
  bool opened = false;
  frame.Step([&] {
    old.instance = ph::Application::Create(false);
    old.instance->Visible = false;
    old.instance->Workbooks()->Open(path);
    opened = old.instance->ActiveWorkbook() != nullptr;
  });
  // A file that did not open converts into nothing, whatever the answer to its error was.
  if (frame.Aborted() || !opened) return frame.Exit();

  // A cash or count cell edited into something other than a number, or a journal that is no
  // row of eight cells, is told by its name before anything of the new portfolio is made.
  double cells[3] = {0, 0, 0};
  std::string refused, holds;
  frame.Step([&] {
    const char* keys[] = {"Balance", "Commission", "KolStrokTr"};
    for (int k = 0; k < 3 && refused.empty(); ++k) {
      holds = NotANumber(ValueAddres(*old.instance, name + keys[k]), k == 2, cells[k]);
      if (!holds.empty()) refused = name + keys[k];
    }
  });
  if (frame.Aborted()) return;
  const double balance = cells[0], commission = cells[1];
  std::int32_t count = static_cast<std::int32_t>(cells[2]);
  if (!refused.empty()) {
    old.Release();
    frame.Step([&] { myBreak(120, refused, holds); });
    return frame.Exit();
  }
  const std::string journal = name + kJournalKey;
  bool readable = true;
  if (count > 0) frame.Step([&] { readable = JournalReadable(ValueAddres(*old.instance, journal)); });
  if (frame.Aborted()) return;
  if (!readable) {
    old.Release();
    frame.Step([&] { myBreak(121, journal); });
    return frame.Exit();
  }

  const std::string book = target.Name();
  bool created = false;
  frame.Step([&] {
    CreatePortfolio(target, name, pa::CStr(Variant(commission)), pa::CStr(Variant(balance)), currency, "", "",
                    "", "");
    // A name the creation refused (its message said why) leaves nothing to replay into.
    created = SameText(GetProperty(book, "NamePortfolio_" + name), name) && target.FindSheet(name) != nullptr;
  });
  if (frame.Aborted() || !created) return frame.Exit();

  frame.Step([&] {
    screen.emplace(App());
    App().ScreenUpdating = false;
  });
  if (frame.Aborted()) return;
  if (count <= 0) {
    screen.reset();
    old.Release();
    frame.Step([&] { myBreak(104); });
    return frame.Exit();
  }

  // Rows below the journal sheet's last used row read as empty: the passes end there.
  frame.Step([&] {
    Ref<ph::Range> title = old.instance->Range(journal);
    Ref<ph::Range> used = title->Worksheet()->UsedRange();
    const std::int32_t last = used->Row() + used->Rows()->Count() - 1;
    count = std::min(count, std::max<std::int32_t>(0, last - title->Row()));
  });
  if (frame.Aborted()) return;

  for (const bool purchases : {true, false}) {
    for (std::int32_t i = 1; i <= count; ++i) {
      const bool go_on = frame.Step([&] {
        const Variant row = ValueAddresTransaction(*old.instance, journal, i);
        if (purchases)
          ReplayPurchase(book, name, row);
        else
          ReplaySale(book, name, row);
      });
      if (!go_on) return;
      platform::system::DoEvents();
    }
  }

  frame.Step([&] {
    const std::string fit =
        platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "True");
    if (pa::CBool(Variant(fit))) IncludeAutoFit(target);
  });
  if (frame.Aborted()) return;
  screen.reset();
  old.Release();
  frame.Step([&] { myBreak(102); });
  frame.Exit();
}

void CPortfolio::ReplayPurchase(const std::string& book, const std::string& name, const Variant& row) {
  if (!IsOperation(row, kBuy)) return;
  RefuseErrorCells(row);
  const Variant date = Column(row, 1), time = Column(row, 2), number = Column(row, 5), price = Column(row, 6),
                commission = ZeroIfEmpty(Column(row, 8));
  const std::string symbol = pa::CStr(Column(row, 3));
  PrimaryPut(kDealOpen);
  // A row without its date is no deal the journal can keep.
  if (date.IsEmpty()) RefuseDeal("The deal has no date");
  // What the rows or the cash cells would refuse is refused before either is written.
  CheckPlaceable(*this, book, name, kGroup, symbol, kKind, number, price, commission, Variant(""), date,
                 time);
  // A purchase of no shares or of fewer than none is no purchase: a row holds what it bought.
  if (!(pa::CDbl(number) > 0)) RefuseDeal("The number of shares bought must be above 0");
  if (!AddLine(book, name, kSide, symbol, date, number, price, commission, time, kGroup, kKind, date, "",
               Variant(""), "", kBuy, kPriceSource))
    return;
  EditMoneyPortfolio(book, name, kSide, number, price, commission, kKind, kBuy, "", "");
}

void CPortfolio::ReplaySale(const std::string& book, const std::string& name, const Variant& row) {
  if (!IsOperation(row, kSell)) return;
  RefuseErrorCells(row);
  const Variant date = Column(row, 1), time = Column(row, 2), commission_value = ZeroIfEmpty(Column(row, 8));
  const std::string symbol = pa::CStr(Column(row, 3));
  const std::string number = pa::CStr(Column(row, 5));
  const std::string price = pa::CStr(Column(row, 6));
  const std::string commission = pa::CStr(commission_value);
  PrimaryPut(kDealClose);
  if (date.IsEmpty()) RefuseDeal("The deal has no date");
  // A format-1 journal may sell what the new portfolio does not hold (yet): such a sale, and
  // one whose values would not book, is refused before anything of it is written.
  const Holding held = CheckConsumption(*this, book, name, kGroup, kKind, symbol, kSide, number);
  CheckPlaceable(*this, book, name, kGroup, symbol, kKind, Variant(number), Variant(price),
                 Variant(commission), Variant(""), date, time);
  SellToStockTable(book, name, kGroup, kKind, symbol, kSide, pa::CStr(Variant(held.available)), number, price,
                   commission);
  EditMoneyPortfolio(book, name, kSide, Variant(number), Variant(price), Variant(commission), kKind, kSell,
                     "", "");
  Delete_TikkerDate_Group_CountALL(book, name);
  AddTranzTable(book, name, Variant(symbol), date, time, Column(row, 5), Column(row, 6), commission_value,
                Variant(kGroup), Variant(kKind), kSell, false);
}

Variant CPortfolio::ValueAddres(ph::Application& instance, std::string reference) {
  TracedProcedure frame(ErrHandler(), Trace("ValueAddres"));
  Variant result;
  frame.Step([&] {
    try {
      result = instance.Range(reference)->Value();
    } catch (const pa::Error&) {
      pa::Err().Clear();
      result = Variant();
    }
  });
  return frame.Result(result);
}

Variant CPortfolio::ValueAddresTransaction(ph::Application& instance, std::string reference,
                                           std::int32_t rows) {
  TracedProcedure frame(ErrHandler(), Trace("ValueAddresTransaction"));
  Variant result;
  frame.Step([&] {
    try {
      result = instance.Range(reference)->Offset(rows, 0)->Value();
    } catch (const pa::Error&) {
      pa::Err().Clear();
      result = Variant();
    }
  });
  return frame.Result(result);
}

}  // namespace hdvo
