// The cash cells of row 3: money brought in (IM), holdings brought in (IG), money paid (E),
// commissions (OE) and money received (I), booked by the deal kind under way.
#include <cmath>
#include <string>
#include <vector>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

// Books one deal in the cash cells in three passes, with the kind from PrimaryPut choosing the
// cells. The first pass collects signed changes, the second turns each into the cell's new total,
// and the last writes the totals. The first two share one step, so a failure in either returns
// before any cell is touched.
void CPortfolio::EditMoneyPortfolio(const std::string& myWorkbookName, const std::string& mySheet,
                                    const std::string& myLongShort, const Variant& myNumber,
                                    const Variant& myPrice, const Variant& myCommission,
                                    const std::string& myActive, const std::string& myBuySell,
                                    const std::string& myExerciseCloseDerivate, const std::string& myStrike) {
  TracedProcedure frame(ErrHandler(), Trace("EditMoneyPortfolio"));
  struct Change {
    const char* key;
    // First the signed change, later the new total that is written.
    double amount;
  };
  // Every change is worked out, and every number converted, before the first cell is written.
  std::vector<Change> changes;
  Ref<ph::Worksheet> ws;
  frame.Step([&] {
    ws = WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
    // Looks up all five names whatever the deal kind, so a name that cannot be resolved fails the
    // step here.
    for (const char* key : {"IM", "IG", "E", "OE", "I"}) ws->Range(Variant(mySheet + key));
    const std::int16_t kind = PrimaryPut();
    // Any other kind leaves the list empty, and the method ends normally without writing.
    if (kind < kDealOpen || kind > kDealTransfer) return;
    const bool long_side = IsLongSide(*this, myLongShort);
    const bool short_side = IsShortSide(*this, myLongShort);
    const bool call_or_put = IsOptionKind(*this, myActive);
    const bool cash = myActive == TWP(kCash);
    const double m = call_or_put ? 100.0 : 1.0;
    // Converts number and price only when a branch calls it, so a cash transfer never needs a
    // numeric number. Two calls at 1.5 give 2 * 1.5 * 100 = 300.
    auto amount = [&] { return pa::CDbl(myNumber) * pa::CDbl(myPrice) * m; };
    // Converted for every kind, even a current holding, which books no commission.
    const double commission = pa::CDbl(myCommission);
    switch (kind) {
      case kDealOpen:
        if (myBuySell == TWP(kBuy))
          changes.push_back({"E", amount()});
        else if (myBuySell == TWP(kSellShort))
          changes.push_back({"I", amount()});
        changes.push_back({"OE", commission});
        break;
      case kDealCurrentHolding:
        // For cash the price alone is the sum; the number is not used.
        if (cash) {
          if (long_side)
            changes.push_back({"IM", pa::CDbl(myPrice)});
          else if (short_side)
            changes.push_back({"IM", -pa::CDbl(myPrice)});
        } else if (long_side || short_side) {
          const double value = pa::CDbl(myNumber) * pa::CDbl(myPrice) * m;
          changes.push_back({"IG", long_side ? value : -value});
        }
        break;
      case kDealExerciseOrClose:
        // Books only the gap between price and strike. A long call with strike 50, price 53 and
        // number 2 adds 100 * 3 * 2 = 600 to I; a short one adds it to E. The strike is converted
        // only here, so other deals may leave it empty.
        if (myExerciseCloseDerivate == TWP(kSettleDifference) && (long_side || short_side)) {
          double d = 0, k = 0;
          if (myActive == TWP(kCall)) {
            d = pa::CDbl(myPrice) - pa::CDbl(Variant(myStrike));
            k = 100;
          } else if (myActive == TWP(kPut)) {
            d = pa::CDbl(Variant(myStrike)) - pa::CDbl(myPrice);
            k = 100;
          } else if (myActive == TWP(kFutures)) {
            d = pa::CDbl(myPrice) - pa::CDbl(Variant(myStrike));
            k = 1;
          }
          changes.push_back({long_side ? "I" : "E", k * d * pa::CDbl(myNumber)});
        }
        changes.push_back({"OE", commission});
        break;
      case kDealClose:
        if (myBuySell == TWP(kSell))
          changes.push_back({"I", amount()});
        else if (myBuySell == TWP(kBuyToCover))
          changes.push_back({"E", amount()});
        changes.push_back({"OE", commission});
        break;
      // A holding leaves with the opposite sign to the one it was brought in with; cash keeps the
      // price's own sign.
      case kDealTransfer:
        if (cash)
          changes.push_back({"IM", pa::CDbl(myPrice)});
        else if (long_side)
          changes.push_back({"IG", -amount()});
        else if (short_side)
          changes.push_back({"IG", amount()});
        changes.push_back({"OE", commission});
        break;
    }
    // The cells' own values too: a cell holding a text refuses the booking before any write.
    for (Change& change : changes) {
      const Variant held = ws->Range(Variant(mySheet + change.key))->Value2();
      // An empty cell counts as zero. Totals come from values read before any write, so a deal
      // must not list the same key twice: the later total would overwrite the earlier.
      change.amount = Round4((held.IsEmpty() ? 0.0 : pa::CDbl(held)) + change.amount);
    }
  });
  if (frame.Aborted()) return;
  // KeptKeys is told of every cell before the first write. A failure here drops what it keeps and
  // does not stop the booking.
  try {
    for (const Change& change : changes) {
      Ref<ph::Range> cell = ws->Range(Variant(mySheet + change.key));
      KeptKeys::Written(*ws, cell->Row(), cell->Column());
    }
  } catch (const pa::Error&) {
    pa::Err().Clear();  // the write below reports it
    KeptKeys::Drop();
  }
  // The first failed write ends the method; cells already written keep their new totals.
  for (const Change& change : changes)
    if (!frame.Step([&] { ws->Range(Variant(mySheet + change.key))->SetValue(Variant(change.amount)); }))
      return;
  frame.Exit();
}

}  // namespace hdvo
