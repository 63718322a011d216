// The library's small shared procedures: the monthly expiry date of a derivative, the
// transposed copy of a table, and the help file.
#include <cmath>
#include <string>

#include "common/transposed.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/dates.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/html_help.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pr = platform::runtime;
using platform::automation::Variant;

namespace {

std::string FunctionsTrace(const char* procedure) { return std::string("Hdvo4.Functions.") + procedure; }

}  // namespace

// Returns the start of the Saturday after the month's third Friday, so a deal at any hour of that
// Friday still compares as not later than the expiry.
double ThirdFriday(double date) {
  TracedProcedure frame(ErrHandler(), FunctionsTrace("ThirdFriday"));
  double result = 0;
  frame.Step([&] {
    // The 15th is the earliest day a third Friday can fall on, so counting forward from it finds
    // the right one.
    const double fifteenth = pr::DateSerial(pr::Year(date), pr::Month(date), 15);
    const int weekday = pr::Weekday(fifteenth, 2);  // Monday 1 ... Sunday 7
    // Saturday and Sunday count on to the next week's Friday. For June 2024 the 15th is a Saturday
    // (6), so 12 - 6 = 6 leads to Friday the 21st and the result is the 22nd.
    const int to_friday = weekday <= 5 ? 5 - weekday : 12 - weekday;
    result = fifteenth + 1 + to_friday;
  });
  return frame.Result(result);
}

Variant TransMatrix(const Variant& matrix) {
  TracedProcedure frame(ErrHandler(), FunctionsTrace("TransMatrix"));
  Variant result;
  frame.Step([&] {
    // Anything but an array gives an empty Variant.
    if (!matrix.IsArray()) return;
    // A list has no second dimension to read.
    result = Variant(common::Transposed(matrix.Array()));
  });
  return frame.Result(std::move(result));
}

void RunHelpHoldivo(const Variant& topic) {
  TracedProcedure frame(ErrHandler(), ModuleTrace("RunHelpHoldivo"));
  frame.Step([&] {
    // Only an omitted topic opens the support page; an empty string is passed on as it is.
    const std::string page = topic.IsMissing() ? std::string("Support.htm") : pa::CStr(topic);
    platform::ui::HtmlHelp(0, State().Path + "\\Holdivo.CHM", platform::ui::HH_DISPLAY_TOPIC, page);
  });
  frame.Exit();
}

// Returns the given expiry while it still fits the deal, otherwise a computed one. The result is 0
// when the expiry picker is hidden, or when an expiry must be computed and the deal has no date.
double DTPThirdFriday(platform::ui::DTPicker& DTPExperation, const Variant& myExperation,
                      platform::ui::DTPicker& DTPDate) {
  TracedProcedure frame(ErrHandler(), ModuleTrace("DTPThirdFriday"));
  double result = 0;
  frame.Step([&] {
    if (!DTPExperation.Visible()) return;
    if (pa::IsDate(myExperation) && pa::CDate(myExperation) != 0) {
      const Variant shown = DTPExperation.Value();
      const Variant deal = DTPDate.Value();
      // Judged by the date the picker shows, not by myExperation. Only the shown value loses its
      // time: 45000 shown against a deal at 45000.5 is stale.
      const bool stale =
          pa::IsDate(shown) && pa::IsDate(deal) && std::floor(pa::CDate(shown)) < pa::CDate(deal);
      if (!stale) {
        result = pa::CDate(myExperation);
        return;
      }
    }
    // The first monthly expiry not before the deal's date and time.
    const Variant deal = DTPDate.Value();
    if (!pa::IsDate(deal)) return;
    const double day = pa::CDate(deal);
    double expiry = ThirdFriday(day);
    // Starts from day 1, so a day such as the 31st cannot spill over a short month. In December,
    // month 13 rolls into January: a deal on 23 December 2024 gives 18 January 2025.
    if (day > expiry) expiry = ThirdFriday(pr::DateSerial(pr::Year(day), pr::Month(day) + 1, 1));
    result = expiry;
  });
  return frame.Result(result);
}

}  // namespace hdvo
