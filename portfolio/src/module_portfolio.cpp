// The module procedures the portfolio class and its dialogs share: combo lists, numbers typed
// by the user, and the number format of amounts.
#include <cmath>
#include <string>

#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/strings.h"
#include "platform/system/settings.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pr = platform::runtime;
using platform::automation::Variant;

// Fills combo lists, turns typed text into number text and builds the format of amounts from a
// stored setting. Each procedure runs its work as steps of a traced frame tied to the common error
// handler. The two number procedures use the shared state: ToNumberStr reads the decimal separator
// from it, and GetNumberFormat writes the portfolio format into it, so code relying on that format
// needs the call first.
void Add_Combobox(platform::ui::ComboBox& combo, const Variant& items, const Variant& selection) {
  TracedProcedure frame(ErrHandler(), ModuleTrace("Add_Combobox"));
  frame.Step([&] { combo.Clear(); });
  if (frame.Aborted()) return;
  const bool select = !selection.IsMissing();
  if (items.IsArray()) {
    const pa::SafeArray& array = items.Array();
    std::int32_t match = 0;
    bool found = false;
    frame.Step([&] {
      const std::string wanted = select ? pr::LCase(pa::CStr(selection)) : std::string();
      for (std::int32_t i = array.LBound(); i <= array.UBound(); ++i) {
        const std::string text = pa::CStr(array.Get(i));
        combo.AddItem(text);
        // Case is ignored, and of several equal texts the first one wins.
        if (select && !found && pr::LCase(text) == wanted) {
          match = i;
          found = true;
        }
      }
    });
    // List positions start at 0, so this counts on an array starting at 1: a match at index 3
    // chooses position 2. Without a match the first entry is chosen.
    frame.Step([&] { combo.ListIndex(found ? match - 1 : 0); });
  } else {
    frame.Step([&] {
      const std::string text = pa::CStr(items);
      if (text.empty()) return;
      combo.AddItem(text);
      combo.ListIndex(0);
    });
  }
  frame.Exit();
}

std::string ToNumberStr(const std::string& text) {
  TracedProcedure frame(ErrHandler(), ModuleTrace("ToNumberStr"));
  std::string result;
  frame.Step([&] {
    // Text that is not a number leaves the result empty, which keeps it apart from "0".
    if (!pa::IsNumeric(Variant(text))) return;
    const std::string local = pr::Replace(text, ".", State().DecimalSeparator);
    result = pa::CStr(Variant(pa::CDbl(Variant(local))));
  });
  return frame.Result(result);
}

void GetNumberFormat() {
  TracedProcedure frame(ErrHandler(), ModuleTrace("GetNumberFormat"));
  frame.Step([&] {
    const std::string stored =
        platform::system::GetSetting(kSettingsApplication, kSettingsSection, "txtDecimalPlaces", "2");
    const std::int32_t places = pa::CLng(Variant(stored));
    // Raised before the assignment, so a refused setting leaves the earlier format standing.
    if (places < 0 || places > kMostDecimalPlaces) pa::RaiseError(pa::errnum::InvalidProcedureCall);
    // 2 places give "0.00"; 0 places drop the point as well.
    State().PortfolioNumberFormat =
        places == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(places), '0');
  });
  frame.Exit();
}

}  // namespace hdvo
