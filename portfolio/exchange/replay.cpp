// The replay of a checked exchange sheet: each row, top to bottom, booked into the target
// portfolio as a current holding through the deal-entry code, commission 0.
#include <optional>
#include <string>

#include "exchange_sheet.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;

bool CPortfolio::ImportData(const std::string& mySourceWorkbook, const std::string& mySourceSheet,
                            const std::string& myWorkbookName, const std::string& myPortfolio) {
  using namespace exchange;
  TracedProcedure frame(ErrHandler(), Trace("ImportData"));
  std::optional<DataRows> rows;
  struct Words {
    std::string T2, T3, U2, U3, J3, J4, J5, L2, L4;
  } w;
  frame.Step([&] {
    rows.emplace(*this, mySourceWorkbook, mySourceSheet);
    w = {TWP(kLong), TWP(kShort),   TWP(kHeldLong), TWP(kHeldShort), TWP(kCall),
         TWP(kPut),  TWP(kFutures), TWP(kBuy),      TWP(kSellShort)};
  });
  if (!rows || frame.Aborted()) return frame.Result(false);

  // A procedure called below traps its own errors; when the user aborts there, it clears the
  // call stack and returns. That ends the replay too: the rows booked before stay, the rest of
  // the sheet is not booked.
  auto aborted_below = [&](const std::string& stack) {
    return ErrHandler().CallStackText(0, false) != stack;
  };
  bool complete = true;
  const Variant commission("0");
  // Within the replay each booking recounts what it touched (see CountBooking).
  struct Bookings {
    CPortfolio& owner;
    explicit Bookings(CPortfolio& o) : owner(o) { owner.BeginImportBookings(); }
    ~Bookings() { owner.EndImportBookings(); }
    Bookings(const Bookings&) = delete;
    Bookings& operator=(const Bookings&) = delete;
  } bookings(*this);
  for (std::int32_t i = 1; i <= rows->Count(); ++i) {
    std::string group, symbol, side, kind, underlying, expiration, source, operation;
    Variant date, time, holding_date, quantity, price, strike;
    const std::string stack = ErrHandler().CallStackText(0, false);
    if (!frame.Step([&] {
          auto cell = [&](Column column) -> const Variant& { return rows->At(i, column); };
          group = pa::CStr(cell(kGroup));
          symbol = pa::CStr(cell(kSymbol));
          const double stamp = pa::CDate(cell(kDateTime));
          date = Variant::Date(pr::DateSerial(pr::Year(stamp), pr::Month(stamp), pr::Day(stamp)));
          time = Variant::Date(pr::TimeSerial(pr::Hour(stamp), pr::Minute(stamp), pr::Second(stamp)));
          holding_date = cell(kHoldingDate);
          side = pa::CStr(cell(kSide));
          kind = pa::CStr(cell(kKind));
          // Numbers go on as the cells hold them; a numeric text is read by the user's settings.
          quantity = cell(kQuantity);
          price = cell(kPrice);
          underlying = pa::CStr(cell(kUnderlying));
          strike = cell(kStrike);
          expiration = pa::CStr(cell(kExpiration));
          source = pa::CStr(cell(kPriceSource));
          if (side == w.T2 || side == w.U2) {
            operation = w.L2;
            side = w.U2;
          }
          if (side == w.T3 || side == w.U3) {
            operation = w.L4;
            side = w.U3;
          }
        })) {
      complete = false;
      break;
    }
    const bool option = kind == w.J3 || kind == w.J4 || kind == w.J5;
    bool placed = false;
    frame.Step([&] {
      if (option)
        placed = AddLine(myWorkbookName, myPortfolio, side, symbol, date, quantity, price, commission, time,
                         group, kind, Variant(""), underlying, strike.IsEmpty() ? Variant("") : strike,
                         expiration, operation, source);
      else
        placed = AddLine(myWorkbookName, myPortfolio, side, symbol, date, quantity, price, commission, time,
                         group, kind, holding_date, "", Variant(""), "", operation, source);
    });
    // A row the sheet took no line for (protected, full) ends the replay as an abort does.
    if (!placed || aborted_below(stack) || frame.Aborted()) {
      complete = false;
      break;
    }
    frame.Step([&] {
      EditMoneyPortfolio(myWorkbookName, myPortfolio, side, quantity, price, commission, kind, operation, "",
                         "");
    });
    if (aborted_below(stack) || frame.Aborted()) {
      complete = false;
      break;
    }
  }
  return frame.Result(complete && !frame.Aborted());
}

}  // namespace hdvo
