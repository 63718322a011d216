// String functions of the automation runtime. Positions are 1-based and count bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::runtime {

// Binary compares bytes; Text ignores the letter case of ASCII letters.
enum class CompareMethod { Binary = 0, Text = 1 };

// The position of `find` in `text` from `start`; 0 when absent or when start is past the end;
// `start` for an empty `find` (when start <= Len + 1). `start` below 1 raises error 5.
std::int64_t InStr(std::int64_t start, std::string_view text, std::string_view find,
                   CompareMethod compare = CompareMethod::Binary);
std::int64_t InStr(std::string_view text, std::string_view find,
                   CompareMethod compare = CompareMethod::Binary);
// The last position of `find` that ends at or before `start` (-1: the end). `start` of 0 or
// below -1 raises error 5.
std::int64_t InStrRev(std::string_view text, std::string_view find, std::int64_t start = -1,
                      CompareMethod compare = CompareMethod::Binary);

// `start` below 1 or a negative length raises error 5; a length of -1 means to the end.
std::string Mid(std::string_view text, std::int64_t start, std::int64_t length = -1);
std::string Left(std::string_view text, std::int64_t length);   // negative: error 5
std::string Right(std::string_view text, std::int64_t length);  // negative: error 5
std::int64_t Len(std::string_view text);

// Splits at every `delimiter`; `limit` -1 means all parts, otherwise at most `limit` parts, the
// last holding the rest. The empty text gives no parts; an empty delimiter gives the whole
// text as one part. `limit` of 0 gives no parts; below -1 raises error 5.
std::vector<std::string> Split(std::string_view text, std::string_view delimiter = " ",
                               std::int64_t limit = -1, CompareMethod compare = CompareMethod::Binary);
std::string Join(const std::vector<std::string>& parts, std::string_view delimiter = " ");
// Replaces up to `count` (-1: all) occurrences of `find`. As in the runtime it copies, the
// result starts at `start`: the text before it is dropped. `start` below 1 or `count` below
// -1 raises error 5; an empty `find` returns the text from `start` unchanged.
std::string Replace(std::string_view text, std::string_view find, std::string_view replacement,
                    std::int64_t start = 1, std::int64_t count = -1,
                    CompareMethod compare = CompareMethod::Binary);

// Spaces only; tabs and line breaks stay.
std::string Trim(std::string_view text);
std::string LTrim(std::string_view text);
std::string RTrim(std::string_view text);
std::string UCase(std::string_view text);  // ASCII letters; other bytes pass through
std::string LCase(std::string_view text);
// -1, 0 or 1.
int StrComp(std::string_view a, std::string_view b, CompareMethod compare = CompareMethod::Binary);

std::string Space(std::int64_t count);                 // negative: error 5
std::string String(std::int64_t count, int charCode);  // code 0 to 255, else error 5
std::string Chr(int charCode);                         // 0 to 255, else error 5
int Asc(std::string_view text);                        // first byte; empty text: error 5
// Upper-case hex digits; negative numbers in two's complement of their width.
std::string Hex(std::int32_t value);
std::string Hex(std::int16_t value);
std::string Oct(std::int32_t value);

}  // namespace platform::runtime
