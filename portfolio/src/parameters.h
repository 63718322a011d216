// The cells of the add-in workbook's sheet "Parameters" whose words the portfolio code compares
// with or chooses by: kinds of holding, sides, operations, derivative actions, journal words and
// notes. The words themselves belong to the add-in (read through `CPortfolio::TWP`, so a
// translated add-in brings its own); the code names only where each one stands.
#pragma once

#include <string>

#include "hdvo/cportfolio.h"

namespace hdvo {

// Asset kinds: the word of column F of a position row, and of the deal dialog's kind list.
inline constexpr char kStocks[] = "J2";
inline constexpr char kCall[] = "J3";
inline constexpr char kPut[] = "J4";
inline constexpr char kFutures[] = "J5";
inline constexpr char kBonds[] = "J6";
inline constexpr char kCash[] = "J7";
inline constexpr char kFunds[] = "J8";
// The kinds in the add-in's order, the order of the dialogs' caption columns.
inline constexpr const char* kAssetKinds[] = {kStocks, kCall, kPut, kFutures, kBonds, kCash, kFunds};

// Operations: the deal dialog's captions and the journal's words of opening and closing deals.
inline constexpr char kBuy[] = "L2";
inline constexpr char kSell[] = "L3";
inline constexpr char kSellShort[] = "L4";
inline constexpr char kBuyToCover[] = "L5";
// The caption of the dialog that enters a current holding.
inline constexpr char kCurrentHolding[] = "L6";

// Sides: of deals (column E of a tranche row), and of holdings entered as they stand.
inline constexpr char kLong[] = "T2";
inline constexpr char kShort[] = "T3";
inline constexpr char kHeldLong[] = "U2";
inline constexpr char kHeldShort[] = "U3";

// How a derivative holding ends.
inline constexpr char kClosePosition[] = "V2";
inline constexpr char kSettleDifference[] = "V3";
inline constexpr char kExercise[] = "V4";

// Journal words: a dividend (also the kind whose sources serve dividends), the exercise or
// close of a derivative (also its dialog's caption), current holdings long and short.
inline constexpr char kDividend[] = "N2";
inline constexpr char kExerciseOrClose[] = "N3";
inline constexpr char kLongHolding[] = "N4";
inline constexpr char kShortHolding[] = "N5";

// Where the rest of a split goes.
inline constexpr char kMoneyPaid[] = "G2";
inline constexpr char kCommissionsPaid[] = "G3";
inline constexpr char kMoneyReceived[] = "G4";

// The price source that stands for none chosen.
inline constexpr char kNoDataSource[] = "X2";

// The notes beside an updated price.
inline constexpr char kNoDataNote[] = "S3";
inline constexpr char kLastTradeNote[] = "S4";
inline constexpr char kMiddleOfBidAndAskNote[] = "S5";
inline constexpr char kBidNote[] = "S6";
inline constexpr char kAskNote[] = "S7";
inline constexpr char kNoPriceNote[] = "S8";
inline constexpr char kLastTradeOnExchangeNote[] = "S9";

// The tests the code makes most often, each word read in the order written (exact texts).
// A call or a put: the kinds of 100 shares a contract.
inline bool IsOptionKind(CPortfolio& owner, const std::string& kind) {
  return kind == owner.TWP(kCall) || kind == owner.TWP(kPut);
}
// A call, a put or a future: the kinds that carry an underlying, a strike and an expiration.
inline bool IsDerivativeKind(CPortfolio& owner, const std::string& kind) {
  return kind == owner.TWP(kCall) || kind == owner.TWP(kPut) || kind == owner.TWP(kFutures);
}
// A long side, of a deal or of a holding entered as it stands.
inline bool IsLongSide(CPortfolio& owner, const std::string& side) {
  return side == owner.TWP(kLong) || side == owner.TWP(kHeldLong);
}
inline bool IsShortSide(CPortfolio& owner, const std::string& side) {
  return side == owner.TWP(kShort) || side == owner.TWP(kHeldShort);
}

}  // namespace hdvo
