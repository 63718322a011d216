// The deal dialog's look-ups of the portfolio while the user fills it in: a chosen holding's
// derivative fields, data source and quantity held; a new asset kind; a group's symbols; and the
// number check every number field runs as it changes.
#include <memory>
#include <string>

#include "deal_values.h"
#include "frm_buy_support.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/runtime/strings.h"
#include "platform/system/settings.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pr = platform::runtime;
namespace pu = platform::ui;

void frmBuy::TikkerClick_LostFocus(const std::string& myGroup, const std::string& myTikker) {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("TikkerClick_LostFocus"));
  CPortfolio& o = *owner_;
  std::string book, sheet, active;
  frame.Step([&] {
    book = o.ActiveNameWoorkbook();
    sheet = o.ActiveNameSheet();
    active = cmbActive.Text();
  });
  // A derivative's expiration, strike, underlying and source as its holding records them.
  bool derivative = false;
  frame.Step([&] {
    const std::string lower = pr::LCase(active);
    derivative = lower == pr::LCase(o.TWP(kCall)) || lower == pr::LCase(o.TWP(kPut)) ||
                 lower == pr::LCase(o.TWP(kFutures));
  });
  if (derivative) {
    Variant expiration, strike, underlying, source;
    frame.Step([&] {
      o.ReturnExperationStrike_UnderlyineTicker(book, sheet, myGroup, active, myTikker, expiration, strike,
                                                underlying, source);
    });
    frame.Step([&] {
      const bool none = expiration.IsEmpty() || (expiration.IsString() && expiration.AsString().empty());
      if (none) {
        DTPExperation.Value(Variant::Date(DTPThirdFriday(DTPExperation, expiration, DTPDate)));
        DTPExperation.Enabled(true);
      } else if (pa::IsDate(expiration)) {
        DTPExperation.Value(Variant::Date(pa::CDate(expiration)));
        DTPExperation.Enabled(false);
      }
    });
    frame.Step([&] {
      if (txtStrike.Visible()) txtStrike.Text(pa::CStr(strike));
    });
    frame.Step([&] {
      if (txtUnderlyineTicker.Visible()) txtUnderlyineTicker.Text(pa::CStr(underlying));
    });
    frame.Step([&] {
      if (txtPriceSource.Visible() && !pa::CStr(source).empty()) txtPriceSource.Caption(pa::CStr(source));
    });
  }
  // A recorded source replaces the shown one; none (no holding, or a holding whose source cell
  // is empty) leaves it.
  frame.Step([&] {
    const std::string kept = txtPriceSource.Caption();
    txtPriceSource.Caption(PriceSourceOf(book, sheet, myGroup, active, myTikker));
    if (txtPriceSource.Caption() == o.TWP(kNoDataSource) || txtPriceSource.Caption().empty())
      txtPriceSource.Caption(kept);
  });
  // The quantity held, proposed as the deal's quantity when the user wants it so.
  frame.Step([&] {
    if (!txtAvailable.Visible()) return;
    const std::string side = cmbLongShort.Visible() ? cmbLongShort.Text() : o.Operation_LongShort();
    txtAvailable.Caption(o.QuantityTikker(side, myGroup, myTikker, active));
    const std::string automatic =
        platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoSum", "True");
    txtNumber.Text(pa::CBool(Variant(automatic)) ? txtAvailable.Caption() : std::string());
  });
  frame.Exit();
}

std::string frmBuy::PriceSourceOf(const std::string& myWorkbookName, const std::string& mySheet,
                                  const std::string& myGroup, const std::string& myActive,
                                  const std::string& myTikker) {
  CPortfolio& o = *owner_;
  if (myGroup.empty() || myActive.empty() || myTikker.empty())
    return o.Return_PriceSource(myWorkbookName, mySheet, myGroup, myActive, myTikker);
  if (!price_sources_ || !price_sources_->For(myWorkbookName, mySheet)) {
    try {
      price_sources_ = std::make_shared<const PriceSourceIndex>(o, myWorkbookName, mySheet);
    } catch (const pa::Error&) {
      // Rows the index cannot read: the look-up itself reads them and reports what fails.
      pa::Err().Clear();
      price_sources_.reset();
      return o.Return_PriceSource(myWorkbookName, mySheet, myGroup, myActive, myTikker);
    }
  }
  if (auto found = price_sources_->Find(myGroup, myActive, myTikker)) return *found;
  return o.Return_PriceSource(myWorkbookName, mySheet, "", myActive, myTikker);
}

void frmBuy::ActiveClick_LostFocus() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("ActiveClick_LostFocus"));
  frame.Step([&] { txtPriceSource.Caption(owner_->TWP(kNoDataSource)); });
  frame.Step([&] { FormTxtLblWidth(cmbActive.Text()); });
  frame.Step([&] {
    if (cmbGroupName.Visible()) GroupNameClick_LostFocus(cmbTikker);
  });
  frame.Step([&] {
    if (cmbGroupNameL.Visible()) GroupNameClick_LostFocus(cmbTikkerL);
  });
  frame.Step([&] {
    if (cmbActive.Text() != previous_active_) txtPriceSource.Caption(owner_->TWP(kNoDataSource));
  });
  frame.Step([&] {
    if (cmbTikker.Visible()) TikkerClick_LostFocus(cmbGroupName.Text(), cmbTikker.Text());
  });
  frame.Step([&] {
    if (cmbTikkerL.Visible()) TikkerClick_LostFocus(cmbGroupNameL.Text(), cmbTikkerL.Text());
  });
  frame.Step([&] { CalculateCost(); });
  frame.Exit();
}

void frmBuy::GroupNameClick_LostFocus(pu::ComboBox& symbols) {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("GroupNameClick_LostFocus"));
  CPortfolio& o = *owner_;
  bool known = false;
  std::string side;
  frame.Step([&] {
    const std::int16_t kind = o.PrimaryPut();
    if (kind == kDealOpen || kind == kDealClose) {
      side = o.Operation_LongShort();
      known = true;
    } else if (kind == kDealCurrentHolding || kind == kDealExerciseOrClose) {
      side = cmbLongShort.Text();
      known = true;
    }
  });
  if (!known) return frame.Exit();
  frame.Step([&] {
    // The group of the same pair: the typed group for the typed symbol, the listed one for the
    // listed symbol.
    const std::string group = &symbols == &cmbTikker ? cmbGroupName.Text() : cmbGroupNameL.Text();
    const Variant list =
        o.Add_cmbTikker(o.ActiveNameWoorkbook(), o.ActiveNameSheet(), side, cmbActive.Text(), group);
    Add_Combobox(symbols, list);
  });
  frame.Exit();
}

void frmBuy::ControlDigit(const Variant& value) {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("ControlDigit"));
  frame.Step([&] {
    if (value.IsEmpty() || (value.IsString() && value.AsString().empty())) return;
    if (pa::IsNumeric(value)) {
      lblErrorMessage.Caption("");
    } else if (lblErrorMessage.Visible()) {
      lblErrorMessage.Caption(owner_->TWP("E83"));
    }
  });
  frame.Exit();
}

}  // namespace hdvo
