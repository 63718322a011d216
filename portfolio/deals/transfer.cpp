// Transfers between portfolios of any open workbooks: money, or a holding that leaves the
// source (its tranches closed first in, first out) and arrives in the destination as money or
// as a position entered as a current holding.
#include <string>
#include <vector>

#include "deal_checks.h"
#include "deal_values.h"
#include "dialog_kept.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/system/settings.h"
#include "platform/ui/form.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
namespace pu = platform::ui;

void CPortfolio::Transfer() {
  TracedProcedure frame(ErrHandler(), Trace("Transfer"));
  DialogKept<frmTransfer> kept;
  Ref<ph::Workbook> book;
  std::string sheet;
  frame.Step([&] {
    kept.dialog = &TheTransferDialog();
    book = App().ActiveWorkbook();
    Ref<ph::Worksheet> active_sheet = App().ActiveSheet();
    if (!book || !active_sheet) pa::RaiseError(pa::errnum::ObjectNotSet);
    sheet = active_sheet->Name();
    ActiveNameSheet(sheet);
    ActiveNameWoorkbook(book->Name());
  });
  if (frame.Aborted()) return;
  bool portfolio = false;
  frame.Step([&] {
    portfolio = thatSheetPortfolio(book->Name(), sheet);
    if (!portfolio) myBreak(28);
  });
  if (!portfolio || frame.Aborted()) return frame.Exit();

  frmTransfer& d = *kept.dialog;
  const std::string name = book->Name();
  frame.Step([&] {
    d.Owner(this);
    ListPortfolioTransfer(ReturnMasNamePortfolio("\t"));
  });
  frame.Step([&] {
    const Variant entries = ReturnMasNamePortfolio(" - ");
    const Variant active_entry(name + " - " + sheet);
    Add_Combobox(d.cmbPortfolioIn, entries, active_entry);
    Add_Combobox(d.cmbPortfolioOut, entries, active_entry);
  });
  frame.Step([&] {
    Add_Combobox(d.cmbActiveIn, GetArrayMas(*Parameters().Range(Variant("J2:J8"))));
    Add_Combobox(d.cmbActiveOut, GetArrayMas(*Parameters().Range(Variant("J6:J7"))));
  });
  frame.Step([&] {
    Add_Combobox(d.cmbLongShortIn, GetArrayMas(*Parameters().Range(Variant("T2:T3"))));
    d.cmbLongShortOut.Caption(d.cmbLongShortIn.Text());
  });
  frame.Step([&] {
    const Variant groups = Add_cmbGroupName(name, sheet);
    Add_Combobox(d.cmbGroupNameIn, groups);
    Add_Combobox(d.cmbGroupNameOut, groups);
  });
  frame.Step([&] {
    Add_Combobox(d.cmbTikkerIn, Add_cmbTikker(name, sheet, d.cmbLongShortIn.Text(), d.cmbActiveIn.Text(),
                                              d.cmbGroupNameIn.Text()));
    Add_Combobox(d.cmbTikkerOut, Add_cmbTikker(name, sheet, d.cmbLongShortIn.Text(), d.cmbActiveIn.Text(),
                                               d.cmbGroupNameOut.Text()));
  });
  if (frame.Aborted()) return;
  frame.Step([&] { d.Show(pu::vbModal); });
  bool confirmed = false;
  frame.Step([&] { confirmed = Confirmed(d.Tag()); });
  if (!confirmed || frame.Aborted()) return frame.Exit();
  frame.Step([&] {
    kept.screen.emplace(App());
    App().ScreenUpdating = false;
  });
  frame.Step([&] { RunTransfer(); });
  frame.Step([&] {
    const std::string fit =
        platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "True");
    if (!pa::CBool(Variant(fit))) return;
    // Only the two sides' portfolios were booked into, when they are in this workbook.
    std::vector<std::string> written;
    for (std::int32_t index : {d.cmbPortfolioIn.ListIndex(), d.cmbPortfolioOut.ListIndex()}) {
      std::string side_book, side_sheet;
      Get_PortfolioWorkbookName_Sheet(index, side_book, side_sheet);
      if (side_book == book->Name() && !side_sheet.empty()) written.push_back(side_sheet);
    }
    IncludeAutoFit(*book, written);
  });
  frame.Step([&] {
    book->Activate();
    book->Worksheets()->Item(Variant(sheet))->Select();
  });
  frame.Exit();
}

namespace {

enum class Arrives { Money, Position };

// A transfer as the confirmed dialog asks for it: its texts as read before the first booking,
// converted to numbers only where they are booked. What the bookings read of the dialog (the
// source's amounts, group, symbol and number held, the price source, a holding's arriving side)
// they read as they book.
struct TransferOrder {
  std::string in_book, in_sheet, out_book, out_sheet;
  std::string kind_in;
  bool money = false;  // money leaves
  bool bonds = false;  // bonds leave; neither: a holding of stocks, derivatives or funds
  Variant date, time;
  std::string side_in, side_out, group_out, number_out, price_out, commission_out;
  std::string kind_out, symbol_out;
  std::string dividend, underlying, strike, expiration;
  double sign = 0;  // 1 when a long holding leaves, -1 a short one
  Arrives arrives = Arrives::Money;
};

// The two portfolios chosen and the kind that leaves.
bool ReadPortfolios(CPortfolio& pf, TracedProcedure& frame, const frmTransfer& d, TransferOrder& o) {
  frame.Step([&] {
    pf.Get_PortfolioWorkbookName_Sheet(d.cmbPortfolioIn.ListIndex(), o.in_book, o.in_sheet);
    pf.Get_PortfolioWorkbookName_Sheet(d.cmbPortfolioOut.ListIndex(), o.out_book, o.out_sheet);
    o.kind_in = d.cmbActiveIn.Text();
  });
  return !frame.Aborted();
}

// Money, bonds, or a holding of stocks, derivatives or funds leave; any other kind books nothing.
bool LeavesAKnownKind(CPortfolio& pf, TransferOrder& o) {
  o.money = o.kind_in == pf.TWP(kCash);
  o.bonds = !o.money && o.kind_in == pf.TWP(kBonds);
  const bool general =
      !o.money && !o.bonds &&
      (o.kind_in == pf.TWP(kStocks) || IsDerivativeKind(pf, o.kind_in) || o.kind_in == pf.TWP(kFunds));
  return o.money || o.bonds || general;
}

// A long or short side under the words of a holding entered as it stands; false for neither.
bool AsHeldSide(CPortfolio& pf, std::string& side) {
  if (IsLongSide(pf, side))
    side = pf.TWP(kHeldLong);
  else if (IsShortSide(pf, side))
    side = pf.TWP(kHeldShort);
  else
    return false;
  return true;
}

// The sides, the group, the number, price and commission that arrive.
void ReadSides(CPortfolio& pf, const frmTransfer& d, TransferOrder& o) {
  o.side_in = d.cmbLongShortIn.Text();
  o.side_out = d.cmbLongShortOut.Caption();
  o.group_out = d.cmbGroupNameOut.Text();
  o.number_out = d.txtNumberOut.Text();
  o.price_out = d.txtPriceOut.Text();
  o.commission_out = d.txtCommissionOut.Text();
  if (IsLongSide(pf, o.side_in))
    o.sign = 1;
  else if (IsShortSide(pf, o.side_in))
    o.sign = -1;
}

// Money and bonds arrive as money or as bonds.
void ReadMoneyOrBondsArrival(CPortfolio& pf, const frmTransfer& d, TransferOrder& o) {
  o.kind_out = d.cmbActiveOut.Text();
  if (o.kind_out == pf.TWP(kCash)) {
    o.arrives = Arrives::Money;
  } else if (o.kind_out == pf.TWP(kBonds)) {
    o.arrives = Arrives::Position;
    // Money becomes a holding entered as it stands, under the holding's words, so that the
    // tranche matches its journal row.
    if (o.money) AsHeldSide(pf, o.side_out);
  } else
    RefuseDeal("Money and " + pf.TWP(kBonds) + " arrive as " + pf.TWP(kBonds) + " or " + pf.TWP(kCash) +
               " only");
  o.symbol_out = o.money ? d.cmbTikkerOut.Text() : d.lblcmbTikkerOut.Caption();
}

// A holding arrives as a position of the kind the dialog shows, under the symbol shown.
void ReadHoldingArrival(CPortfolio& pf, const frmTransfer& d, TransferOrder& o) {
  o.kind_out = d.lblcmbActiveOut.Caption();
  if (o.kind_out != pf.TWP(kStocks) && o.kind_out != pf.TWP(kCall) && o.kind_out != pf.TWP(kPut) &&
      o.kind_out != pf.TWP(kFutures) && o.kind_out != pf.TWP(kFunds))
    RefuseDeal("A holding of " + o.kind_in + " cannot arrive as " + o.kind_out);
  o.arrives = Arrives::Position;
  if (!AsHeldSide(pf, o.side_out)) o.side_out.clear();  // refused below: the destination has no side
  o.symbol_out.clear();
  if (d.cmbTikkerOut.Visible()) o.symbol_out = d.cmbTikkerOut.Text();
  if (d.lblcmbTikkerOut.Visible()) o.symbol_out = d.lblcmbTikkerOut.Caption();
  if (o.kind_out == pf.TWP(kStocks)) o.dividend = pa::CStr(o.date);
  if (IsDerivativeKind(pf, o.kind_out)) {
    o.underlying = d.txtUnderlyineTickerOut.Caption();
    o.strike = d.txtStrikeOut.Caption();
    o.expiration = d.DTPExperationOut.Caption();
  }
}

// A price or amount and its commission, both numbers that fit a deal; else refused, `what`
// naming the two.
void CheckPair(const std::string& amount, const std::string& commission, const std::string& what) {
  if (!pa::IsNumeric(Variant(amount)) || !pa::IsNumeric(Variant(commission)))
    RefuseDeal(what + " must be numbers");
  if (TooLargeForDeal(Variant(amount)) || TooLargeForDeal(Variant(commission)))
    RefuseDeal(what + " are too large");
}

// The source gives what it is asked for: money in numbers that fit a deal, or a holding with
// the tranches and the number to give.
void CheckSource(CPortfolio& pf, const frmTransfer& d, const TransferOrder& o) {
  if (o.money) {
    return CheckPair(d.txtPriceIn.Text(), d.txtCommissionIn.Text(), "The amount and the commission");
  }
  CheckConsumption(pf, o.in_book, o.in_sheet, d.cmbGroupNameIn.Text(), o.kind_in, d.cmbTikkerIn.Text(),
                   o.side_in, o.number_out);
  CheckPair(d.lbltxtPriceIn.Caption(), d.txtCommissionIn.Text(), "The source's price and commission");
}

// The destination takes what arrives: money in numbers that fit a deal, or a position it can place.
void CheckDestination(CPortfolio& pf, const TransferOrder& o) {
  if (o.arrives == Arrives::Money) {
    return CheckPair(o.price_out, o.commission_out, "The amount and the commission that arrive");
  }
  if (o.side_out.empty()) RefuseDeal("The destination has no side");
  CheckPlaceable(pf, o.out_book, o.out_sheet, o.group_out, o.symbol_out, o.kind_out, Variant(o.number_out),
                 Variant(o.price_out), Variant(o.commission_out), Variant(o.strike), o.date, o.time);
}

// Everything both sides need, read and checked before the first booking: a refused transfer
// books neither side.
bool ReadAndCheck(CPortfolio& pf, TracedProcedure& frame, const frmTransfer& d, TransferOrder& o) {
  bool checked = false;
  frame.Step([&] {
    if (o.in_book.empty() || o.in_sheet.empty() || o.out_book.empty() || o.out_sheet.empty())
      RefuseDeal("Choose the source and the destination portfolio");
    ReadSides(pf, d, o);
    if (o.money || o.bonds)
      ReadMoneyOrBondsArrival(pf, d, o);
    else
      ReadHoldingArrival(pf, d, o);
    CheckSource(pf, d, o);
    CheckDestination(pf, o);
    checked = true;
  });
  return checked;
}

Variant CurrencyOf(CPortfolio& pf, const std::string& workbook, const std::string& sheet) {
  ph::Worksheet& ws = *pf.WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet));
  return ws.Range(Variant(sheet + "Currency"))->Value();
}

// The arriving position's rows, entered as a current holding.
bool PlaceArrival(CPortfolio& pf, TracedProcedure& frame, const frmTransfer& d, const TransferOrder& o) {
  bool placed = false;
  frame.Step([&] { pf.PrimaryPut(kDealCurrentHolding); });
  frame.Step([&] {
    placed = pf.AddLine(o.out_book, o.out_sheet, o.side_out, o.symbol_out, o.date, Variant(o.number_out),
                        Variant(o.price_out), Variant(o.commission_out), o.time, o.group_out, o.kind_out,
                        Variant(o.dividend), o.underlying, Variant(o.strike), o.expiration, "",
                        d.txtPriceSourceOut.Caption());
  });
  return placed && !frame.Aborted();
}

// Money leaves the source: its cash and a journal row.
void BookMoneyLeaving(CPortfolio& pf, TracedProcedure& frame, const frmTransfer& d, const TransferOrder& o) {
  frame.Step([&] {
    pf.EditMoneyPortfolio(o.in_book, o.in_sheet, "", Variant(),
                          Variant(-pa::CDbl(Variant(d.txtPriceIn.Text()))), Variant(d.txtCommissionIn.Text()),
                          o.kind_in, "", "", "");
  });
  frame.Step([&] {
    pf.AddTranzTable(o.in_book, o.in_sheet, CurrencyOf(pf, o.in_book, o.in_sheet), o.date, o.time,
                     Variant("1"), Variant(d.txtPriceIn.Text()), Variant(d.txtCommissionIn.Text()),
                     Variant(""), Variant(o.kind_in), pf.TWP(kShortHolding), false);
  });
}

// A holding leaves the source: its cash, a journal row, its tranches closed and the sheet tidied.
void BookHoldingLeaving(CPortfolio& pf, TracedProcedure& frame, const frmTransfer& d,
                        const TransferOrder& o) {
  const std::string group_in = d.cmbGroupNameIn.Text();
  const std::string symbol_in = d.cmbTikkerIn.Text();
  const std::string price_in = d.lbltxtPriceIn.Caption();
  frame.Step([&] {
    pf.EditMoneyPortfolio(o.in_book, o.in_sheet, o.side_in, Variant(o.number_out),
                          Variant(pa::CDbl(Variant(price_in))), Variant(d.txtCommissionIn.Text()), o.kind_in,
                          "", "", "");
  });
  frame.Step([&] {
    pf.AddTranzTable(o.in_book, o.in_sheet, Variant(symbol_in), o.date, o.time, Variant(o.number_out),
                     Variant(price_in), Variant(d.txtCommissionIn.Text()), Variant(group_in),
                     Variant(o.kind_in), o.sign > 0 ? pf.TWP(kShortHolding) : pf.TWP(kLongHolding), false);
  });
  frame.Step([&] {
    pf.SellToStockTable(o.in_book, o.in_sheet, group_in, o.kind_in, symbol_in, o.side_in,
                        d.txtNumberIn.Caption(), o.number_out, "0", "0");
  });
  frame.Step([&] { pf.Delete_TikkerDate_Group_CountALL(o.in_book, o.in_sheet); });
}

// Money arrives at the destination: its cash and a journal row; a holding sold short arrives
// as a debt.
void BookMoneyArriving(CPortfolio& pf, TracedProcedure& frame, const TransferOrder& o) {
  const double amount = pa::CDbl(Variant(o.price_out)) * (o.money ? 1.0 : o.sign);
  frame.Step([&] {
    pf.EditMoneyPortfolio(o.out_book, o.out_sheet, "", Variant(), Variant(amount), Variant(o.commission_out),
                          o.kind_out, "", "", "");
  });
  frame.Step([&] {
    pf.AddTranzTable(o.out_book, o.out_sheet, CurrencyOf(pf, o.out_book, o.out_sheet), o.date, o.time,
                     Variant("1"), Variant(o.price_out), Variant(o.commission_out), Variant(""),
                     Variant(o.kind_out), pf.TWP(kLongHolding), false);
  });
}

// A placed position books its price at the destination as a holding brought in, and its
// commission as an expense.
void BookPositionArriving(CPortfolio& pf, TracedProcedure& frame, const frmTransfer& d,
                          const TransferOrder& o) {
  frame.Step([&] { pf.PrimaryPut(kDealTransfer); });
  frame.Step([&] {
    pf.EditMoneyPortfolio(o.out_book, o.out_sheet,
                          o.money || o.bonds ? o.side_out : d.cmbLongShortOut.Caption(),
                          Variant(o.number_out), Variant(-pa::CDbl(Variant(o.price_out))),
                          Variant(o.commission_out), o.kind_out, "", "", "");
  });
}

}  // namespace

void CPortfolio::RunTransfer() {
  TracedProcedure frame(ErrHandler(), Trace("RunTransfer"));
  const frmTransfer& d = TheTransferDialog();
  TransferOrder o;
  if (!ReadPortfolios(*this, frame, d, o)) return;
  if (!LeavesAKnownKind(*this, o)) return frame.Exit();
  o.date = d.DTPDate.Value();
  o.time = d.DTPTime.Value();
  if (!ReadAndCheck(*this, frame, d, o)) return frame.Exit();

  // A position arriving in another portfolio gets its rows first: a sheet that takes no row
  // (protected, full) then leaves both portfolios as they were.
  const bool one_portfolio = o.in_book == o.out_book && o.in_sheet == o.out_sheet;
  const bool placed_first = o.arrives == Arrives::Position && !one_portfolio;
  if (placed_first && !PlaceArrival(*this, frame, d, o)) return frame.Exit();
  frame.Step([&] { PrimaryPut(kDealTransfer); });
  if (o.money)
    BookMoneyLeaving(*this, frame, d, o);
  else
    BookHoldingLeaving(*this, frame, d, o);

  if (o.arrives == Arrives::Money) {
    BookMoneyArriving(*this, frame, o);
  } else {
    if (!placed_first && !PlaceArrival(*this, frame, d, o)) return frame.Exit();
    BookPositionArriving(*this, frame, d, o);
  }
  frame.Exit();
}

}  // namespace hdvo
