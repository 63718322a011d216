/*
 * Reads an application's saved zoom as a number and falls back to 80 when the setting is not
 * numeric, fails to convert or is out of range.
 */
#include "common/stored_zoom.h"

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/variant.h"
#include "platform/system/settings.h"

namespace common {

namespace pa = platform::automation;

double StoredZoom(const std::string& application, const std::string& section) {
  constexpr double kDefault = 80;
  const pa::Variant stored(platform::system::GetSetting(application, section, "txtZoom", "80"));
  try {
    if (!pa::IsNumeric(stored)) return kDefault;
    const double zoom = pa::CDbl(stored);
    // Both ends count: 10 and 400 are kept, 9 or 401 gives 80.
    return zoom >= 10 && zoom <= 400 ? zoom : kDefault;
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return kDefault;
  }
}

}  // namespace common
