/*
 * Works out dates, adds named data fields, and strips, encodes and searches text. The functions
 * down to URLEncode run their work in a TracedProcedure step and start from a zero or empty
 * result; those after it have no frame, so an exception goes straight to the caller. Letters are
 * compared and classified as ASCII, independent of the locale.
 */
#include "cvdl/source_helpers.h"

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/library.h"
#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/runtime/dates.h"

namespace cvdl {

namespace rt = platform::runtime;

// The third Friday lies between the 15th and the 21st, so the search starts at the 15th and the
// time of day is dropped. If the 15th is a Monday (1), 4 days are added, giving the 19th; if a
// Saturday (6), 12 - 6 = 6 gives the 21st.
double ThirdFriday(double date) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.mGlobals.ThirdFriday");
  double result = 0;
  frame.Step([&] {
    const double fifteenth = rt::DateSerial(rt::Year(date), rt::Month(date), 15);
    const int weekday = rt::Weekday(fifteenth, 2);  // Monday 1 ... Sunday 7
    result = fifteenth + (weekday <= 5 ? 5 - weekday : 12 - weekday);
  });
  return frame.Result(result);
}

// Compares only the first three letters, ignoring case: "September" and "SEPT" both give 9.
// Shorter or unknown text gives 0.
std::int32_t GetMonthNumber(const std::string& month) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.mGlobals.GetMonthNumber");
  std::int32_t result = 0;
  frame.Step([&] {
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string prefix = month.substr(0, 3);
    for (char& c : prefix)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (std::int32_t i = 0; i < 12; ++i) {
      if (prefix == kMonths[i]) {
        result = i + 1;
        break;
      }
    }
  });
  return frame.Result(result);
}

void AddDataField(CDataFields* fields, const std::string& name, const platform::automation::Variant& value) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.mGlobals.AddDataField");
  platform::automation::Ref<CDataField> field;
  frame.Step([&] {
    field = platform::automation::MakeRef<CDataField>();
    field->Name(name);
    field->Data(value);
  });
  frame.Step([&] {
    // No fields, or no field when its creation failed and the error was ignored.
    if (!fields || !field) platform::automation::RaiseError(platform::automation::errnum::ObjectNotSet);
    // The name doubles as the key in the collection.
    fields->Add(field.get(), platform::automation::Variant(field->Name()));
  });
  frame.Exit();
}

std::string DelCommentHtml(const std::string& page) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.mGlobals.DelCommentHtml");
  std::string result;
  frame.Step([&] {
    result.reserve(page.size());
    std::size_t p = 0;
    for (std::size_t q = page.find("<!--"); q != std::string::npos; q = page.find("<!--", p)) {
      result.append(page, p, q - p);
      // Searching starts after the four opening characters, so the dashes of "<!-->" do not close
      // the comment they open.
      const std::size_t e = page.find("-->", q + 4);
      // An unclosed comment drops the rest of the page; the text copied before it is kept. The
      // return leaves only the lambda.
      if (e == std::string::npos) return;
      p = e + 3;
    }
    result.append(page, p, std::string::npos);
  });
  return frame.Result(result);
}

// Encodes byte by byte, keeping only ASCII letters and digits: "a-b c" becomes "a%2Db+c", or
// "a%2Db%20c" without `space_as_plus`.
std::string URLEncode(const std::string& text, bool space_as_plus) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.mGlobals.URLEncode");
  std::string result;
  frame.Step([&] {
    static const char kHex[] = "0123456789ABCDEF";
    result.reserve(text.size() * 3);
    for (const char ch : text) {
      // Unsigned, because a byte from 0x80 up could otherwise be negative and index outside kHex.
      const auto c = static_cast<unsigned char>(ch);
      if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        result += ch;
      } else if (c == ' ') {
        result += space_as_plus ? "+" : "%20";
      } else {
        result += '%';
        result += kHex[c >> 4];
        result += kHex[c & 15];
      }
    }
  });
  return frame.Result(result);
}

// Unlike URLEncode, leaves '.', '-', '^' and '_' as they are and writes a space as %20.
std::string EncodeRequestValue(std::string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' ||
        c == '^' || c == '_') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool MatchesNoCaseAt(std::string_view text, std::size_t at, std::string_view find) {
  // Subtracts instead of adding `at` and the length, so a large `at` cannot overflow.
  if (at > text.size() || text.size() - at < find.size()) return false;
  for (std::size_t k = 0; k < find.size(); ++k)
    if (LowerAscii(text[at + k]) != LowerAscii(find[k])) return false;
  return true;
}

std::size_t FindNoCase(std::string_view text, std::string_view find, std::size_t from) {
  constexpr std::size_t npos = std::string_view::npos;
  // Empty search text matches at `from` itself, the end of the text included.
  if (find.empty()) return from <= text.size() ? from : npos;
  if (from >= text.size() || text.size() - from < find.size()) return npos;
  const char lower = LowerAscii(find[0]);
  const char upper = (lower >= 'a' && lower <= 'z') ? static_cast<char>(lower - 'a' + 'A') : lower;
  const std::size_t last = text.size() - find.size();
  for (std::size_t i = from; i <= last; ++i) {
    const char c = text[i];
    // The test of the first character in both cases saves a full comparison at most positions.
    if ((c == lower || c == upper) && MatchesNoCaseAt(text, i, find)) return i;
  }
  return npos;
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view with) {
  constexpr std::size_t npos = std::string_view::npos;
  // Empty search text would match without advancing and loop forever, so the text is returned
  // unchanged.
  if (find.empty() || text.find(find) == npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t p = 0;
  for (std::size_t q = text.find(find); q != npos; q = text.find(find, p)) {
    out.append(text, p, q - p);
    out.append(with);
    // Continues behind the match, so inserted text is not searched again: replacing "aa" by "b" in
    // "aaa" gives "ba".
    p = q + find.size();
  }
  out.append(text, p, npos);
  return out;
}

// Removes spaces only, not tabs or line ends. The result points into the caller's text and must
// not outlive it.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace cvdl
