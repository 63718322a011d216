// Counting and information functions of the second table: COUNTA, COUNTBLANK, ROWS, COLUMNS,
// ERROR.TYPE, ISERR and XOR.
#include <cstdint>

#include "formula_evaluator.h"
#include "platform/host/worksheet.h"

namespace platform::host::detail {

using namespace platform::automation;

Variant Evaluator::CountA(const Node& n) {
  double count = 0;
  for (const Node& a : n.args) {
    if (a.kind == NK::Missing) continue;
    const Val v = Eval(a);
    if (!v.isRef) {
      ++count;  // any value given directly, an empty text and an error too
      continue;
    }
    Worksheet& ws = *v.sheet;
    for (std::int32_t c = v.rect.left; c <= v.rect.right; ++c) {
      const auto& col = ws.Store().ColumnCells(c);
      for (auto it = col.lower_bound(v.rect.top); it != col.end() && it->first <= v.rect.bottom; ++it)
        if (!it->second.formula.empty() || !it->second.value.IsEmpty()) ++count;
    }
  }
  return count;
}

Variant Evaluator::CountBlank(const Node& n) {
  const Val v = RefArg(n, 0);
  if (!v.isRef) return v.v.IsError() ? v.v : Err(CellError::Value);
  // Blank cells and cells showing an empty text.
  std::int64_t filled = 0;
  Worksheet& ws = *v.sheet;
  for (std::int32_t c = v.rect.left; c <= v.rect.right; ++c) {
    const auto& col = ws.Store().ColumnCells(c);
    for (auto it = col.lower_bound(v.rect.top); it != col.end() && it->first <= v.rect.bottom; ++it) {
      const Variant x = it->second.formula.empty() ? it->second.value : CellResult(ws, it->first, c);
      if (!x.IsEmpty() && !(x.IsString() && x.AsString().empty())) ++filled;
    }
  }
  return static_cast<double>(v.rect.CellCount() - filled);
}

Variant Evaluator::Extent(const Node& n, bool rows) {
  const Val v = RefArg(n, 0);
  if (!v.isRef) return v.v.IsError() ? v.v : Variant(1.0);  // a single value is one row and column
  return static_cast<double>(rows ? v.rect.RowCount() : v.rect.ColumnCount());
}

Variant Evaluator::Rows(const Node& n) { return Extent(n, true); }

Variant Evaluator::Columns(const Node& n) { return Extent(n, false); }

Variant Evaluator::ErrorType(const Node& n) {
  const Variant x = Arg(n, 0);
  if (!x.IsError()) return Err(CellError::NA);
  switch (static_cast<CellError>(x.AsErrorCode())) {
    case CellError::Null:
      return 1.0;
    case CellError::Div0:
      return 2.0;
    case CellError::Value:
      return 3.0;
    case CellError::Ref:
      return 4.0;
    case CellError::Name:
      return 5.0;
    case CellError::Num:
      return 6.0;
    case CellError::NA:
      return 7.0;
  }
  return Err(CellError::NA);
}

Variant Evaluator::IsErr(const Node& n) {
  const Variant x = Arg(n, 0);
  return x.IsError() && x.AsErrorCode() != static_cast<std::int32_t>(CellError::NA);
}

Variant Evaluator::Xor(const Node& n) {
  // As AND and OR read their arguments: true when an odd number of them is.
  bool odd = false;
  Variant error = EachLogical(n, [&](bool b) { odd = odd != b; });
  if (error.IsError()) return error;
  return odd;
}

}  // namespace platform::host::detail
