// Run-time error numbers of the forms layer.
#pragma once

#include <cstdint>

#include "platform/automation/error.h"

namespace platform::ui::errnum {

inline constexpr std::int32_t InvalidProcedureCall = 5;
inline constexpr std::int32_t ControlArrayElementMissing = 340;  // "Control array element 'n' doesn't exist"
inline constexpr std::int32_t ObjectAlreadyLoaded = 360;         // "Object already loaded"
inline constexpr std::int32_t CantUnloadDesignControl =
    362;                                                   // "Can't unload controls created at design time"
inline constexpr std::int32_t ObjectWasUnloaded = 364;     // "Object was unloaded"
inline constexpr std::int32_t InvalidPropertyValue = 380;  // "Invalid property value"
inline constexpr std::int32_t FormAlreadyDisplayed = 400;  // "Form already displayed; can't show modally"

// A modal driver could not answer a dialog: a script had no action left, or the headless driver
// could not close a form.
inline constexpr std::int32_t UnansweredDialog = automation::errnum::ObjectError + 0x7001;
// A scripted action does not fit the dialog in front: a message-box answer while a form is shown,
// a control that is missing, disabled or takes no such input, a result the box does not offer.
inline constexpr std::int32_t ScriptMismatch = automation::errnum::ObjectError + 0x7002;

}  // namespace platform::ui::errnum
