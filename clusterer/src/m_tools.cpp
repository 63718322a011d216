/*
 * Brings range references to A1 style and splits them into sheet and corner cells, copies
 * worksheet blocks into Single arrays, and tests blocks for constant columns and for cells that
 * are not numeric. Cell values pass through BlockValues, so the loops can count from 1 in two
 * dimensions even for one cell. Failures inside Trapped come out as one component error that names
 * the function; ConvertToA1 lets them through unchanged, and IsNumericRange swallows them.
 */
#include "ctvncls/m_tools.h"

#include <exception>
#include <string_view>

#include "nnaddin/range_reference.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/error_info.h"
#include "platform/automation/operations.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"

namespace ctvncls::mTools {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Ref;
using pa::SafeArray;
using pa::Variant;

namespace {

constexpr std::int32_t kMaxRow = 65535;

// Runs `body`; any failure becomes the module's component failure with the function's source.
template <class F>
auto Trapped(const char* function, F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception&) {
    pa::ClearErrorInfo();
    // The sum is 0x80040064. The number and text of the caught failure are dropped, so a caller
    // can tell failures apart by the source text alone.
    pa::RaiseError(static_cast<std::int32_t>(0x80040000u) + 100, "mTools component failure",
                   std::string("CtvnClass3.mTools.") + function);
  }
}

// Rows 1 to 65535 pass; 0 and 65536 do not.
bool ValidRow(const std::string& digits) {
  const std::int32_t row = nnaddin::RowNumberOf(digits);
  return row >= 1 && row <= kMaxRow;
}

// The cells of the first area as a 1-based array, also for a single cell.
SafeArray BlockValues(const ph::Range& range) {
  Variant values = range.Value2();
  if (values.IsArray()) return std::move(values.Array());
  // Value2 gives a bare value for one cell, so it is wrapped in a 1 by 1 array whose bounds start
  // at 1 like those of a larger block.
  SafeArray one(pa::VarType::Variant, {{1, 1}, {1, 1}});
  one.Set(1, 1, values);
  return one;
}

}  // namespace

std::string ConvertToA1(ph::Application& application, const std::string& reference) {
  return nnaddin::ConvertToA1(application, reference);
}

bool SplitRangeReference(ph::Application& application, const std::string& reference, std::string& sheet,
                         std::string& first_cell, std::string& last_cell) {
  return Trapped("SplitRangeReference", [&] {
    const auto parts = nnaddin::MatchRangeReference(ConvertToA1(application, reference));
    if (!parts) return false;
    if (!ValidRow(parts->first_row)) return false;
    // An empty last part means a single cell, which has no second row to check.
    if (!parts->last_part.empty() && !ValidRow(parts->last_row)) return false;
    return nnaddin::PlaceRangeReference(application, *parts, sheet, first_cell, last_cell);
  });
}

Variant Range2ArraySingle(ph::Range& range) {
  return Trapped("Range2ArraySingle", [&] {
    const SafeArray cells = BlockValues(range);
    const std::int32_t rows = cells.UBound(1), columns = cells.UBound(2);
    SafeArray out(pa::VarType::Single, {{1, rows}, {1, columns}});
    for (std::int32_t c = 1; c <= columns; ++c) {
      for (std::int32_t r = 1; r <= rows; ++r) {
        const Variant& v = cells.Get(r, c);
        // Raised inside Trapped, so the caller sees the component failure and not a type mismatch.
        if (!pa::IsNumeric(v)) pa::RaiseError(pa::errnum::TypeMismatch);
        out.Set(r, c, Variant(pa::CSng(v)));
      }
    }
    return Variant(std::move(out));
  });
}

Variant Range2ArraySingle(ph::Worksheet& sheet, const std::string& reference) {
  const Ref<ph::Range> range = Trapped("Range2ArraySingle", [&] { return sheet.Range(Variant(reference)); });
  // Called outside Trapped, since the other overload traps its own failures.
  return Range2ArraySingle(*range);
}

std::string mReplace(const std::string& text, const std::string& pattern, const std::string& replacement) {
  return Trapped("mReplace", [&] { return nnaddin::mReplace(text, pattern, replacement); });
}

bool RepeatedInputs(ph::Application& application, std::string& reference) {
  return Trapped("RepeatedInputs", [&] {
    // Written back to the caller's string, which keeps the A1 form even if reading the cells then
    // fails.
    reference = ConvertToA1(application, reference);
    const SafeArray cells = BlockValues(*application.Range(reference));
    for (std::int32_t c = 1; c <= cells.UBound(2); ++c) {
      // An empty cell counts as 0, so a column of blanks and zeros is constant. A block of one row
      // skips the inner loop and is reported as repeated.
      const Variant first = cells.Get(1, c).IsEmpty() ? Variant(0.0) : cells.Get(1, c);
      bool same = true;
      for (std::int32_t r = 2; r <= cells.UBound(1) && same; ++r) {
        const Variant& v = cells.Get(r, c);
        same = pa::Compare(v.IsEmpty() ? Variant(0.0) : v, first) == pa::CompareResult::Equal;
      }
      if (same) return true;
    }
    return false;
  });
}

// False needs a cell that was read and is not numeric; a block that cannot be read gives true. If
// the conversion fails, the reference is tried as it was passed in.
bool IsNumericRange(ph::Application& application, std::string& reference) {
  try {
    reference = ConvertToA1(application, reference);
  } catch (const std::exception&) {
    pa::ClearErrorInfo();
  }
  try {
    const SafeArray cells = BlockValues(*application.Range(reference));
    for (const Variant& v : cells.Elements()) {
      if (!pa::IsNumeric(v)) return false;
    }
  } catch (const std::exception&) {
    pa::ClearErrorInfo();
  }
  return true;
}

}  // namespace ctvncls::mTools
