// ZapolnMas and PerezapisMas: the function-description file as worksheet-ready arrays.
#include <string>
#include <string_view>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/strings.h"
#include "qvor/class2.h"

namespace qvor {

namespace pa = platform::automation;
namespace rt = platform::runtime;

namespace {

constexpr const char* kCounts = "Function_RowCol";
constexpr const char* kFunctions = "Function";
constexpr const char* kParameters = "Function_Param";

// A field followed by ";": a number when it reads as one, else the text.
Variant InnerField(std::string_view text) {
  Variant v{std::string(text)};
  if (pa::IsNumeric(v)) return Variant(pa::CDbl(v));
  return v;
}

// The rest of a line: a 16-bit Integer when it reads as a number (overflow 6 outside the
// range), else the text.
Variant LastField(std::string_view text) {
  Variant v{std::string(text)};
  if (pa::IsNumeric(v)) return Variant(pa::CInt(v));
  return v;
}

[[noreturn]] void OutOfRange() { pa::RaiseError(pa::errnum::SubscriptOutOfRange); }

pa::SafeArray NewArray(std::int32_t rows, std::int32_t columns) {
  if (rows < 1 || columns < 1) OutOfRange();
  return pa::SafeArray(pa::VarType::Variant, {{1, rows}, {1, columns}});
}

// Walks the separators of `line` while the field number is below `limit`: `inner(i, text)` for
// each field so walked (false stops the walk); returns the field number reached and leaves the
// rest of the line in `rest`.
template <class F>
std::int32_t Walk(std::string_view line, std::int32_t limit, std::string_view& rest, F inner) {
  std::int32_t i = 1;
  rest = line;
  while (i < limit) {
    const std::size_t semi = rest.find(';');
    if (semi == std::string_view::npos) break;
    const bool go_on = inner(i, rest.substr(0, semi));
    rest.remove_prefix(semi + 1);
    if (!go_on) break;
    ++i;
  }
  return i;
}

// The inner field number `wanted` of a line, Empty when the walk never reaches it.
Variant PickField(std::string_view line, std::int32_t limit, std::int32_t wanted) {
  Variant picked;
  std::string_view rest;
  Walk(line, limit, rest, [&](std::int32_t i, std::string_view field) {
    if (i != wanted) return true;
    picked = InnerField(field);
    return false;
  });
  return picked;
}

}  // namespace

Variant Class2::ZapolnMas(const std::string& strFile, std::int16_t Prizn, std::int32_t Kol2,
                          std::int32_t ColP2) {
  const std::int16_t rows = GetValueInteger(kCounts, "Row", strFile);
  auto function_line = [&](std::int32_t n) {
    return GetValueString(kFunctions, "F" + std::to_string(n), strFile);
  };
  auto parameter_line = [&](std::int32_t n) {
    return GetValueString(kParameters, "P" + std::to_string(n), strFile);
  };

  switch (Prizn) {
    case 1: {
      const std::int16_t cols = GetValueInteger(kCounts, "Col", strFile);
      pa::SafeArray result = NewArray(rows, cols);
      for (std::int32_t d = 1; d <= rows; ++d) {
        const std::string line = function_line(d);
        std::string_view rest;
        const std::int32_t i = Walk(line, cols, rest, [&](std::int32_t i, std::string_view field) {
          result.Set(d, i, InnerField(field));
          return true;
        });
        result.Set(d, i, LastField(rest));
      }
      return Variant(std::move(result));
    }
    case 2:
    case 3: {
      const std::int16_t cols = Prizn == 2 ? GetValueInteger(kCounts, "Col", strFile)
                                           : GetValueInteger(kCounts, "ColLeng", strFile);
      pa::SafeArray result = NewArray(1, cols - 1);
      if (Kol2 == 0) return Variant(std::move(result));
      const std::string line = Prizn == 2 ? function_line(Kol2) : parameter_line(Kol2);
      std::string_view rest;
      const std::int32_t i = Walk(line, cols, rest, [&](std::int32_t i, std::string_view field) {
        if (i > 1) result.Set(1, i - 1, InnerField(field));
        return true;
      });
      if (i < 2) OutOfRange();  // a line of one field has nothing behind its name
      result.Set(1, i - 1, LastField(rest));
      return Variant(std::move(result));
    }
    case 4: {
      const std::int16_t cols = GetValueInteger(kCounts, "Col", strFile);
      pa::SafeArray result = NewArray(rows, 1);
      for (std::int32_t d = 1; d <= rows; ++d) result.Set(d, 1, PickField(function_line(d), cols, Kol2));
      return Variant(std::move(result));
    }
    case 5:
    case 6: {
      const std::int16_t cols = GetValueInteger(kCounts, "Col", strFile);
      if (Kol2 == 0) return Variant();
      const std::string line = Prizn == 5 ? function_line(Kol2) : parameter_line(Kol2);
      return PickField(line, cols, ColP2);
    }
    default:
      return Variant();
  }
}

Variant Class2::PerezapisMas(const Variant& MyMas, const Variant& MyN, const Variant& MyLen,
                             const std::string& Maska) {
  if (!MyMas.IsArray()) pa::RaiseError(pa::errnum::TypeMismatch);
  const pa::SafeArray& source = MyMas.Array();
  if (source.Dimensions() != 2) OutOfRange();
  // The counters are 16-bit Integers.
  const std::int16_t r1 = pa::CInt(Variant(source.LBound(1)));
  const std::int16_t r2 = pa::CInt(Variant(source.UBound(1)));
  const std::int16_t c1 = pa::CInt(Variant(source.LBound(2)));
  const std::int16_t c2 = pa::CInt(Variant(source.UBound(2)));
  const std::int16_t first = pa::CInt(MyN);
  const std::int16_t count = pa::CInt(MyLen);
  const std::int32_t n = c2 - c1 + 1;
  pa::SafeArray result = NewArray(n, count);
  std::int32_t k = 0;
  for (std::int32_t r = r1; r <= r2; ++r) {
    if (r < first || r >= first + count) continue;
    ++k;
    const std::string letter = rt::UCase(rt::Mid(Maska, k, 1));
    for (std::int32_t j = c1; j <= c2; ++j) {
      const Variant& v = source.Get(r, j);
      // The column index goes into the result unchanged.
      if (j < 1 || j > n) OutOfRange();
      if (letter == "S") {
        result.Set(j, k, v);
      } else if (letter == "D") {
        result.Set(j, k, Variant(pa::CDbl(v)));
      } else if (letter == "L") {
        if (rt::Trim(pa::CStr(v)).empty())
          result.Set(j, k, Variant(std::int16_t{0}));
        else
          result.Set(j, k, Variant(pa::CLng(v)));
      } else if (letter == "I") {
        result.Set(j, k, Variant(pa::CInt(v)));
      }
    }
  }
  return Variant(std::move(result));
}

}  // namespace qvor
