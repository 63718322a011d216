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

}  // namespace

void CPortfolio::RunTransfer() {
  TracedProcedure frame(ErrHandler(), Trace("RunTransfer"));
  frmTransfer& d = TheTransferDialog();
  std::string in_book, in_sheet, out_book, out_sheet;
  std::string kind_in;
  frame.Step([&] {
    Get_PortfolioWorkbookName_Sheet(d.cmbPortfolioIn.ListIndex(), in_book, in_sheet);
    Get_PortfolioWorkbookName_Sheet(d.cmbPortfolioOut.ListIndex(), out_book, out_sheet);
    kind_in = d.cmbActiveIn.Text();
  });
  if (frame.Aborted()) return;

  const bool money = kind_in == TWP(kCash);
  const bool bonds = !money && kind_in == TWP(kBonds);
  const bool general =
      !money && !bonds &&
      (kind_in == TWP(kStocks) || IsDerivativeKind(*this, kind_in) || kind_in == TWP(kFunds));
  if (!money && !bonds && !general) return frame.Exit();

  // Everything both sides need, checked before the first booking: a refused transfer books
  // neither side.
  const Variant date = d.DTPDate.Value();
  const Variant time = d.DTPTime.Value();
  std::string side_in, kind_out, side_out, symbol_out, group_out, number_out, price_out, commission_out;
  std::string dividend, underlying, strike, expiration;
  double sign = 0;
  Arrives arrives = Arrives::Money;
  bool checked = false;
  frame.Step([&] {
    if (in_book.empty() || in_sheet.empty() || out_book.empty() || out_sheet.empty())
      RefuseDeal("Choose the source and the destination portfolio");
    side_in = d.cmbLongShortIn.Text();
    side_out = d.cmbLongShortOut.Caption();
    group_out = d.cmbGroupNameOut.Text();
    number_out = d.txtNumberOut.Text();
    price_out = d.txtPriceOut.Text();
    commission_out = d.txtCommissionOut.Text();
    if (IsLongSide(*this, side_in))
      sign = 1;
    else if (IsShortSide(*this, side_in))
      sign = -1;
    if (money || bonds) {
      kind_out = d.cmbActiveOut.Text();
      if (kind_out == TWP(kCash)) {
        arrives = Arrives::Money;
      } else if (kind_out == TWP(kBonds)) {
        arrives = Arrives::Position;
        // Money becomes a holding entered as it stands, under the holding's words, so that the
        // tranche matches its journal row.
        if (money) {
          if (IsLongSide(*this, side_out))
            side_out = TWP(kHeldLong);
          else if (IsShortSide(*this, side_out))
            side_out = TWP(kHeldShort);
        }
      } else
        RefuseDeal("Money and " + TWP(kBonds) + " arrive as " + TWP(kBonds) + " or " + TWP(kCash) + " only");
      symbol_out = money ? d.cmbTikkerOut.Text() : d.lblcmbTikkerOut.Caption();
    } else {
      kind_out = d.lblcmbActiveOut.Caption();
      if (kind_out != TWP(kStocks) && kind_out != TWP(kCall) && kind_out != TWP(kPut) &&
          kind_out != TWP(kFutures) && kind_out != TWP(kFunds))
        RefuseDeal("A holding of " + kind_in + " cannot arrive as " + kind_out);
      arrives = Arrives::Position;
      if (IsLongSide(*this, side_out))
        side_out = TWP(kHeldLong);
      else if (IsShortSide(*this, side_out))
        side_out = TWP(kHeldShort);
      else
        side_out.clear();
      symbol_out.clear();
      if (d.cmbTikkerOut.Visible()) symbol_out = d.cmbTikkerOut.Text();
      if (d.lblcmbTikkerOut.Visible()) symbol_out = d.lblcmbTikkerOut.Caption();
      if (kind_out == TWP(kStocks)) dividend = pa::CStr(date);
      if (IsDerivativeKind(*this, kind_out)) {
        underlying = d.txtUnderlyineTickerOut.Caption();
        strike = d.txtStrikeOut.Caption();
        expiration = d.DTPExperationOut.Caption();
      }
    }
    // The source side.
    if (money) {
      if (!pa::IsNumeric(Variant(d.txtPriceIn.Text())) || !pa::IsNumeric(Variant(d.txtCommissionIn.Text())))
        RefuseDeal("The amount and the commission must be numbers");
      if (TooLargeForDeal(Variant(d.txtPriceIn.Text())) || TooLargeForDeal(Variant(d.txtCommissionIn.Text())))
        RefuseDeal("The amount and the commission are too large");
    } else {
      CheckConsumption(*this, in_book, in_sheet, d.cmbGroupNameIn.Text(), kind_in, d.cmbTikkerIn.Text(),
                       side_in, number_out);
      if (!pa::IsNumeric(Variant(d.lbltxtPriceIn.Caption())) ||
          !pa::IsNumeric(Variant(d.txtCommissionIn.Text())))
        RefuseDeal("The source's price and commission must be numbers");
      if (TooLargeForDeal(Variant(d.lbltxtPriceIn.Caption())) ||
          TooLargeForDeal(Variant(d.txtCommissionIn.Text())))
        RefuseDeal("The source's price and commission are too large");
    }
    // The destination side.
    if (arrives == Arrives::Money) {
      if (!pa::IsNumeric(Variant(price_out)) || !pa::IsNumeric(Variant(commission_out)))
        RefuseDeal("The amount and the commission that arrive must be numbers");
      if (TooLargeForDeal(Variant(price_out)) || TooLargeForDeal(Variant(commission_out)))
        RefuseDeal("The amount and the commission that arrive are too large");
    } else {
      if (side_out.empty()) RefuseDeal("The destination has no side");
      CheckPlaceable(*this, out_book, out_sheet, group_out, symbol_out, kind_out, Variant(number_out),
                     Variant(price_out), Variant(commission_out), Variant(strike), date, time);
    }
    checked = true;
  });
  if (!checked) return frame.Exit();

  auto currency_of = [&](const std::string& workbook, const std::string& sheet) {
    ph::Worksheet& ws = *WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet));
    return ws.Range(Variant(sheet + "Currency"))->Value();
  };
  const std::string in_active = kind_in;
  auto place_out = [&] {
    bool placed = false;
    frame.Step([&] { PrimaryPut(kDealCurrentHolding); });
    frame.Step([&] {
      placed =
          AddLine(out_book, out_sheet, side_out, symbol_out, date, Variant(number_out), Variant(price_out),
                  Variant(commission_out), time, group_out, kind_out, Variant(dividend), underlying,
                  Variant(strike), expiration, "", d.txtPriceSourceOut.Caption());
    });
    return placed && !frame.Aborted();
  };
  // A position arriving in another portfolio gets its rows first: a sheet that takes no row
  // (protected, full) then leaves both portfolios as they were.
  const bool one_portfolio = in_book == out_book && in_sheet == out_sheet;
  const bool placed_first = arrives == Arrives::Position && !one_portfolio;
  if (placed_first && !place_out()) return frame.Exit();
  frame.Step([&] { PrimaryPut(kDealTransfer); });
  if (money) {
    frame.Step([&] {
      EditMoneyPortfolio(in_book, in_sheet, "", Variant(), Variant(-pa::CDbl(Variant(d.txtPriceIn.Text()))),
                         Variant(d.txtCommissionIn.Text()), in_active, "", "", "");
    });
    frame.Step([&] {
      AddTranzTable(in_book, in_sheet, currency_of(in_book, in_sheet), date, time, Variant("1"),
                    Variant(d.txtPriceIn.Text()), Variant(d.txtCommissionIn.Text()), Variant(""),
                    Variant(in_active), TWP(kShortHolding), false);
    });
  } else {
    const std::string group_in = d.cmbGroupNameIn.Text();
    const std::string symbol_in = d.cmbTikkerIn.Text();
    const std::string price_in = d.lbltxtPriceIn.Caption();
    frame.Step([&] {
      EditMoneyPortfolio(in_book, in_sheet, side_in, Variant(number_out),
                         Variant(pa::CDbl(Variant(price_in))), Variant(d.txtCommissionIn.Text()), in_active,
                         "", "", "");
    });
    frame.Step([&] {
      AddTranzTable(in_book, in_sheet, Variant(symbol_in), date, time, Variant(number_out), Variant(price_in),
                    Variant(d.txtCommissionIn.Text()), Variant(group_in), Variant(in_active),
                    sign > 0 ? TWP(kShortHolding) : TWP(kLongHolding), false);
    });
    frame.Step([&] {
      SellToStockTable(in_book, in_sheet, group_in, in_active, symbol_in, side_in, d.txtNumberIn.Caption(),
                       number_out, "0", "0");
    });
    frame.Step([&] { Delete_TikkerDate_Group_CountALL(in_book, in_sheet); });
  }

  if (arrives == Arrives::Money) {
    // Money arrives: a holding sold short arrives as a debt.
    const double amount = pa::CDbl(Variant(price_out)) * (money ? 1.0 : sign);
    frame.Step([&] {
      EditMoneyPortfolio(out_book, out_sheet, "", Variant(), Variant(amount), Variant(commission_out),
                         kind_out, "", "", "");
    });
    frame.Step([&] {
      AddTranzTable(out_book, out_sheet, currency_of(out_book, out_sheet), date, time, Variant("1"),
                    Variant(price_out), Variant(commission_out), Variant(""), Variant(kind_out),
                    TWP(kLongHolding), false);
    });
  } else {
    if (!placed_first && !place_out()) return frame.Exit();
    // What arrives books its price at the destination as a holding brought in, and its
    // commission as an expense.
    frame.Step([&] { PrimaryPut(kDealTransfer); });
    frame.Step([&] {
      EditMoneyPortfolio(out_book, out_sheet, money || bonds ? side_out : d.cmbLongShortOut.Caption(),
                         Variant(number_out), Variant(-pa::CDbl(Variant(price_out))), Variant(commission_out),
                         kind_out, "", "", "");
    });
  }
  frame.Exit();
}

}  // namespace hdvo
