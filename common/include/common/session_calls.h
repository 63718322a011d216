// What the add-ins' download runs do with the download library's objects, called by name as
// they link none of its code: a source found by its name among the manager's, a request
// parameter set, a session's key in the run's collection, the wait for a started session, and
// Cancel's end of every session.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace common {

// A data-source text as its key and its parameter text, a two-element array (indexes 1 and 2):
// every ")" dropped, the rest split at "(", parts after the second dropped; Empty for an empty
// text. "INOOPTIONS(NYMEX)" gives INOOPTIONS and NYMEX, "X(A(B))" X and A.
platform::automation::Variant SplitDataSourceText(const platform::automation::Variant& text);

// The manager's source whose name equals `key` without regard to case; Nothing when none has
// it. Looked up by name so that an unknown key is not reported by the download library's own
// handler, as a failed `Item` would be.
platform::automation::Variant FindSourceByName(platform::automation::Object& manager, const std::string& key);

// The session parameter of that name (`Parameters.Item`, which adds one the source did not
// declare) set to the value.
void SetParameter(platform::automation::Object& parameters, const char* name,
                  const platform::automation::Variant& value);

// The key a session goes under in a run's collection: its `ID` in upper-case hexadecimal.
std::string SessionKey(platform::automation::Object& session);

// How long one pass of the wait lets the host's messages run when nothing is due sooner. The
// message loop wakes at every timer, and the DDE and socket layers poll on timers of their own,
// so every reply is taken at once without spinning.
inline constexpr std::int64_t kSessionWaitStepMs = 20;

// Waits for a started session: until it is Done, `data_ready()` says it has reported data,
// its error record holds an error, or `cancelled()` is true. A timed or DDE session never
// reaches Done by itself, so data or an error ends the wait too. Between looks the host's
// messages run (where a Cancel click is seen).
void WaitForSession(platform::automation::Object& session, const std::function<bool()>& data_ready,
                    const std::function<bool()>& cancelled, std::int64_t step_ms = kSessionWaitStepMs);

// Cancel: `Done` on every session of the collection, finished ones too, in its order; what any
// of that raises is ignored.
void EndEverySession(platform::automation::Object* sessions) noexcept;

}  // namespace common
