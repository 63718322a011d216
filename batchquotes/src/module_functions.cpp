// ModuleFunctions: counting list entries in a text, two-digit numbers, transposing a table.
#include <string>

#include "common/traced_procedure.h"
#include "common/transposed.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/strings.h"

namespace massivo {

namespace pa = platform::automation;
namespace pr = platform::runtime;

namespace {

// Occurrences of `entry` in `text`, each search going on from the character after the last
// match's first character, so overlapping ones count. An empty entry matches at every
// character. Above 32767 is an overflow (6).
std::int16_t Occurrences(const std::string& text, const std::string& entry) {
  // Held in 32 bits so that it can pass 32767 and be noticed by the test below.
  std::int32_t count = 0;
  if (entry.empty()) {
    // A longer text is cut to 32768, just enough to trip that test without casting a huge size.
    count = static_cast<std::int32_t>(text.size() > 32767 ? 32768 : text.size());
  } else {
    // "aa" in "aaaa" is found at 0, 1 and 2, which counts 3.
    for (std::size_t at = text.find(entry); at != std::string::npos; at = text.find(entry, at + 1))
      if (++count > 32767) break;
  }
  if (count > 32767) pa::RaiseError(pa::errnum::Overflow);
  return static_cast<std::int16_t>(count);
}

// Agrees with Occurrences on when the count is zero: an empty entry occurs in every text except an
// empty one.
bool Occurs(const std::string& text, const std::string& entry) {
  return entry.empty() ? !text.empty() : text.find(entry) != std::string::npos;
}

// An entry that is itself an array is refused, so lists cannot be nested. The entry is lowered
// just as the searched text is, or the two would not match.
std::string EntryText(const Variant& entry, bool ignoreCase) {
  if (entry.IsArray()) pa::RaiseError(pa::errnum::TypeMismatch);
  const std::string text = pa::CStr(entry);
  return ignoreCase ? pr::LCase(text) : text;
}

}  // namespace

// The text "a,b,a" with the list {a, b} gives 3, or 2 with countOnce, where an entry adds at most
// one. A list that is no array counts as a single entry.
std::int16_t mSearch(const std::string& text, const Variant& list, bool ignoreCase, bool countOnce) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ModuleFunctions.mSearch");
  std::int16_t result = 0;
  frame.Step([&] {
    const std::string searched = ignoreCase ? pr::LCase(text) : text;
    std::int32_t count = 0;
    auto add = [&](const Variant& entry) {
      const std::string e = EntryText(entry, ignoreCase);
      if (!Occurs(searched, e)) return;
      count += countOnce ? 1 : Occurrences(searched, e);
      if (count > 32767) pa::RaiseError(pa::errnum::Overflow);
      // Stored after each match, so the total so far is kept if a later entry raises an error.
      result = static_cast<std::int16_t>(count);
    };
    if (list.IsArray()) {
      for (const Variant& entry : list.Array().Elements()) add(entry);
    } else {
      add(list);
    }
  });
  return frame.Result(result);
}

// Goes by the length of the text, not by its value: 7 becomes the text "07", an empty text becomes
// "0", and 12 comes back with its own type.
Variant Two_Digit(const Variant& value) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ModuleFunctions.Two_Digit");
  Variant result;
  frame.Step([&] {
    const std::string text = pa::CStr(value);
    result = text.size() < 2 ? Variant("0" + text) : value;
  });
  return frame.Result(result);
}

Variant TransMatrix(Variant matrix) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ModuleFunctions.TransMatrix");
  Variant result;
  frame.Step([&] {
    // A value that is no array gives an empty result and not an error.
    if (!matrix.IsArray()) return;
    result = Variant(common::Transposed(matrix.Array()));
  });
  return frame.Result(std::move(result));
}

}  // namespace massivo
