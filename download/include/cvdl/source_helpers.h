// Helpers the web data sources share while they build requests and parse replies (the
// library's module `mGlobals`). Each is traced (`cvdl.mGlobals.<name>`) and hands run-time
// errors to the library's error handler; on abort it returns its type's empty value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/variant.h"

namespace cvdl {

class CDataFields;

// The third Friday of the date's month (midnight): the first Friday on or after the 15th.
double ThirdFriday(double date);

// 1 to 12 for a text that starts with an English month abbreviation ("Jan" ... "Dec", any
// letter case); 0 for anything else.
std::int32_t GetMonthNumber(const std::string& month);

// Adds a new field named `name` holding `value` (a column's array or one value) to `fields`,
// under its name; its data type stays 0. A name already held is reported by the collection
// and the field is not added.
void AddDataField(CDataFields* fields, const std::string& name, const platform::automation::Variant& value);

// The page without its comment blocks ("<!--" up to and including the next "-->"); the rest
// is kept as it is. A comment that is never closed runs to the end of the page, as a browser
// reads it.
std::string DelCommentHtml(const std::string& page);

// The text encoded for a URL query: ASCII letters and digits stay, a space becomes "+" (when
// `space_as_plus`) or "%20", every other byte "%" and two upper-case hexadecimal digits. Texts
// are UTF-8, so a character outside ASCII is written as the encoding of each of its bytes.
std::string URLEncode(const std::string& text, bool space_as_plus);

// A request value (a ticker, an exchange) as it goes into a query or a form body: letters,
// digits, ".", "-", "^" and "_" unchanged, every other byte (blanks, "&", "#", "?", "=", "+",
// "%", control and non-ASCII bytes among them) as "%" and two upper-case hexadecimal digits, so
// a value can never add or override a field of the request.
std::string EncodeRequestValue(std::string_view value);

// Page text, as the page sources search it (ASCII letters compared without regard to case):
// whether `find` stands in `text` at `at`; the place of `find` at or after `from` (npos when
// absent); `text` with every `find` (exact case) replaced by `with`, in one pass from the front;
// `text` without the spaces at both ends (tabs and line breaks stay).
bool MatchesNoCaseAt(std::string_view text, std::size_t at, std::string_view find);
std::size_t FindNoCase(std::string_view text, std::string_view find, std::size_t from = 0);
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view with);
std::string_view TrimBlanks(std::string_view text);

}  // namespace cvdl
