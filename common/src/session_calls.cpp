/*
 * Helpers for data sources and sessions that are reached as automation objects by member name at
 * run time. A failing member call leaves these functions as an automation error, except in
 * EndEverySession, which is meant for cleanup and swallows it.
 */
#include "common/session_calls.h"

#include <cstdio>
#include <vector>

#include "common/late_bound.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/strings.h"
#include "platform/system/message_loop.h"

namespace common {

namespace pa = platform::automation;
using pa::Variant;

namespace {

constexpr std::int32_t kSessionStatusDone = 4;

}  // namespace

// Splits "Sales (Main)" into "Sales " and "Main": closing brackets are dropped, then the text is
// cut at the opening one, and the space before it stays. The array runs from 1 to 2, with an empty
// second element when there is no bracket. Empty text gives an empty Variant, not an array, so
// callers must test for it.
Variant SplitDataSourceText(const Variant& text) {
  const std::string whole = pa::CStr(text);
  if (whole.empty()) return Variant();
  std::string kept;
  for (char c : whole)
    if (c != ')') kept += c;
  const std::vector<std::string> pieces = platform::runtime::Split(kept, "(");
  auto split = pa::SafeArray::Vector(1, 2);
  split.Set(1, Variant(pieces.empty() ? std::string() : pieces[0]));
  split.Set(2, Variant(pieces.size() > 1 ? pieces[1] : std::string()));
  return Variant(std::move(split));
}

Variant FindSourceByName(pa::Object& manager, const std::string& key) {
  Variant found = Variant::Nothing();
  const std::string wanted = platform::runtime::UCase(key);
  ForEach(ObjectIn(Get(manager, "DataSources")), [&](const Variant& candidate) {
    // The loop has no early stop, so the test for Nothing keeps the first match when names repeat.
    // Names are compared without regard to case.
    if (found.IsNothing() && platform::runtime::UCase(pa::CStr(Get(ObjectIn(candidate), "Name"))) == wanted)
      found = candidate;
  });
  return found;
}

void SetParameter(pa::Object& parameters, const char* name, const Variant& value) {
  const Variant parameter = pa::CallByName(parameters, "Item", pa::MemberKind::Method, name);
  pa::CallByName(ObjectIn(parameter), "Value", pa::MemberKind::PropertyLet, value);
}

// The ID as upper-case hexadecimal: 255 gives "FF" and -1 gives "FFFFFFFF", so the buffer is large
// enough for any 32-bit ID.
std::string SessionKey(pa::Object& session) {
  const std::int32_t id = pa::CLng(Get(session, "ID"));
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(id));
  return text;
}

// Returns when the session is done, data is ready, the session reports an error or the caller
// cancels. It does not say which, so the caller has to check. There is no time limit.
void WaitForSession(pa::Object& session, const std::function<bool()>& data_ready,
                    const std::function<bool()>& cancelled, std::int64_t step_ms) {
  while (true) {
    if (pa::CLng(Get(session, "Status")) == kSessionStatusDone) return;
    if (data_ready()) return;
    if (pa::CLng(Get(ObjectIn(Get(session, "Error")), "ErrorType")) != 0) return;
    if (cancelled()) return;
    // Messages are handled during the pause, so the windows stay responsive and a cancel click can
    // take effect.
    platform::system::PumpMessagesFor(step_ms);
  }
}

void EndEverySession(pa::Object* sessions) noexcept {
  if (!sessions) return;
  try {
    ForEach(*sessions, [](const Variant& session) {
      // Caught per session, so one that fails to end does not keep the rest from being ended.
      try {
        pa::CallByName(ObjectIn(session), "Done", pa::MemberKind::Method);
      } catch (const pa::Error&) {
        pa::Err().Clear();
      }
    });
  } catch (const pa::Error&) {
    pa::Err().Clear();
  } catch (const std::exception&) {
  }
}

}  // namespace common
