// What a portfolio holds of a symbol on a side, for the deal and transfer dialogs: the
// quantity, the price, the price source and a derivative's expiration, strike and underlying.
#include <cmath>
#include <string>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// The side words a tranche row may carry for the side asked for (a deal's and a holding's);
// none for a word that is neither side's.
struct SideTest {
  // The deal's word and the holding's word of one side. Both are empty when the side asked for is
  // unknown.
  std::string first, second;
  // Without the test for an empty first word, a row with a blank side cell would match an unknown
  // side.
  bool Passes(const std::string& side) const {
    return !first.empty() && (SameText(side, first) || SameText(side, second));
  }
};

// Either word of a side selects both, so a question about a deal's side also finds tranches
// recorded as current holdings. An unknown word gives a test that no row passes.
SideTest SideOf(CPortfolio& owner, const std::string& asked) {
  if (IsLongSide(owner, asked)) return {owner.TWP(kLong), owner.TWP(kHeldLong)};
  if (IsShortSide(owner, asked)) return {owner.TWP(kShort), owner.TWP(kHeldShort)};
  return {};
}

// Lets through the symbol row as well as its tranche rows; callers tell them apart with
// IsTrancheRow. The side is not tested here, because the symbol row stands for both sides.
bool TakesPart(const BodyRows& rows, std::int32_t i, const std::string& group, const std::string& symbol,
               const std::string& kind) {
  return rows.Filled(i) && rows.Same(i, kGroupColumn, group) && rows.Same(i, kSymbolColumn, symbol) &&
         rows.Same(i, kKindColumn, kind);
}

}  // namespace

// Looks at the active sheet of the active workbook, so the right portfolio must be in front. A
// blank argument gives an empty text, while a symbol with no matching tranche gives "0".
std::string CPortfolio::QuantityTikker(const std::string& myLongShort, const std::string& myGroup,
                                       const std::string& mySymbol, const std::string& myActive) {
  TracedProcedure frame(ErrHandler(), Trace("QuantityTikker"));
  std::string result;
  frame.Step([&] {
    if (myLongShort.empty() || myGroup.empty() || mySymbol.empty() || myActive.empty()) return;
    Ref<ph::Workbook> book = App().ActiveWorkbook();
    Ref<ph::Worksheet> sheet = App().ActiveSheet();
    if (!book || !sheet) pa::RaiseError(pa::errnum::ObjectNotSet);
    // The quantity is the last column this sum needs, so the read stops there.
    const BodyRows rows(*this, book->Name(), sheet->Name(), kQuantityColumn);
    const SideTest side = SideOf(*this, myLongShort);
    // In double precision, so that the quantity shown is what the rows hold.
    double quantity = 0;
    // Short tranches hold negative quantities, so each is added by its size: -10 and -20 on the
    // short side give 30.
    for (std::int32_t i = 1; i <= rows.Count(); ++i)
      if (TakesPart(rows, i, myGroup, mySymbol, myActive) && rows.IsTrancheRow(i) &&
          side.Passes(rows.Text(i, kSideColumn)))
        quantity += std::fabs(pa::CDbl(rows.At(i, kQuantityColumn)));
    result = pa::CStr(Variant(quantity));
  });
  return frame.Result(result);
}

// The answers go back through the reference parameters; the returned Variant holds just an empty
// text. A blank argument leaves all of the references as the caller set them.
Variant CPortfolio::QuantityTikkerPrice(const std::string& myWorkbookName, const std::string& mySheet,
                                        const std::string& myLongShort, const std::string& myGroup,
                                        const std::string& mySymbol, const std::string& myActive,
                                        float& myQuantity, float& myPrice, std::string& myPriceSourceIn,
                                        Variant& myDTPExperationIn, Variant& myStrikeIn,
                                        Variant& myUnderlyineTickerIn) {
  TracedProcedure frame(ErrHandler(), Trace("QuantityTikkerPrice"));
  frame.Step([&] {
    if (myWorkbookName.empty() || mySheet.empty() || myLongShort.empty() || myGroup.empty() ||
        mySymbol.empty() || myActive.empty())
      return;
    const BodyRows rows(*this, myWorkbookName, mySheet);
    const SideTest side = SideOf(*this, myLongShort);
    const bool derivative = IsDerivativeKind(*this, myActive);
    double quantity = 0, weighted = 0, symbol_price = 0;
    std::string source;
    Variant expiration, strike, underlying;
    // Tells a symbol row that was found from one that was not, so that empty derivative values
    // never overwrite the caller's.
    bool symbol_row = false;
    for (std::int32_t i = 1; i <= rows.Count(); ++i) {
      if (!TakesPart(rows, i, myGroup, mySymbol, myActive)) continue;
      if (rows.IsTrancheRow(i)) {
        if (!side.Passes(rows.Text(i, kSideColumn))) continue;
        // The size serves as the weight, so a short side also gets a positive average price.
        // Tranches of 10 at 12 and 30 at 16 add up to 40 and 600, which makes 15.
        const double held = std::fabs(pa::CDbl(rows.At(i, kQuantityColumn)));
        quantity += held;
        weighted += held * pa::CDbl(rows.At(i, kPriceColumn));
        continue;
      }
      // A matching row that is no tranche is taken as the symbol row, whichever side was asked
      // for.
      symbol_row = true;
      // Turns the index within the body, counted from 1, into a sheet row: with the body starting
      // at row 6, index 3 is row 8.
      const std::int32_t at = rows.Top() + i - 1;
      if (derivative) {
        expiration = rows.Sheet().Cells(at, 4)->Value();
        // The strike stands one row below the symbol row, in the same column as the underlying.
        strike = rows.Sheet().Cells(at + 1, 7)->Value();
        underlying = rows.Sheet().Cells(at, 7)->Value();
      }
      symbol_price += pa::CDbl(rows.At(i, kPriceColumn));
      source = rows.Text(i, kPriceSourceColumn);
    }
    // The price of the side asked for: the block's symbol row holds both sides' average.
    const double price = quantity != 0 ? weighted / quantity : symbol_price;
    // The sums run in double and are narrowed to float only here, so rounding errors do not build
    // up over many tranches.
    myQuantity = static_cast<float>(quantity);
    myPrice = static_cast<float>(Round4(price));
    myPriceSourceIn = source;
    // For other kinds the caller's expiration, strike and underlying stay as they were.
    if (symbol_row && derivative) {
      myDTPExperationIn = expiration;
      myStrikeIn = strike;
      myUnderlyineTickerIn = underlying;
    }
  });
  return frame.Result(Variant(std::string()));
}

}  // namespace hdvo
