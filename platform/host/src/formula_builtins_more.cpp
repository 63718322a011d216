// The second table of the functions the host computes itself: those of the text, date, number,
// statistics and information files beside this one.
#include <string>
#include <vector>

#include "formula_evaluator.h"

namespace platform::host::detail {

namespace {

// Maps function names to the Evaluator methods that compute them, with the fewest and most
// arguments each accepts. FindMoreBuiltin looks up one row by name and AddMoreBuiltinNames lists
// the names. A function added here is spread over arrays only if the single-valued list in
// formula_arrays.cpp names it too: SQRT is in both, while LARGE, which needs its range whole, is
// only here.
const Builtin kMoreBuiltins[] = {
    {"RIGHT", 1, 2, &Evaluator::Right},
    {"SUBSTITUTE", 3, 4, &Evaluator::Substitute},
    {"FIND", 2, 3, &Evaluator::FindText},
    {"SEARCH", 2, 3, &Evaluator::SearchText},
    {"LOWER", 1, 1, &Evaluator::LowerOf},
    {"PROPER", 1, 1, &Evaluator::Proper},
    {"REPT", 2, 2, &Evaluator::Rept},
    {"EXACT", 2, 2, &Evaluator::Exact},
    {"FIXED", 1, 3, &Evaluator::Fixed},
    {"DATEVALUE", 1, 1, &Evaluator::DateValue},
    {"TIMEVALUE", 1, 1, &Evaluator::TimeValue},
    {"DATEDIF", 3, 3, &Evaluator::DateDif},
    {"EDATE", 2, 2, &Evaluator::EDate},
    {"EOMONTH", 2, 2, &Evaluator::EOMonth},
    {"HOUR", 1, 1, &Evaluator::Hour},
    {"MINUTE", 1, 1, &Evaluator::Minute},
    {"SECOND", 1, 1, &Evaluator::Second},
    {"CEILING", 2, 2, &Evaluator::Ceiling},
    {"FLOOR", 2, 2, &Evaluator::Floor},
    {"SQRT", 1, 1, &Evaluator::Sqrt},
    {"PI", 0, 0, &Evaluator::Pi},
    {"FV", 3, 5, &Evaluator::Fv},
    {"PV", 3, 5, &Evaluator::Pv},
    {"RATE", 3, 6, &Evaluator::Rate},
    {"LARGE", 2, 2, &Evaluator::Large},
    {"SMALL", 2, 2, &Evaluator::Small},
    {"RANK", 2, 3, &Evaluator::RankOf},
    {"VAR", 1, kMaxArguments, &Evaluator::Var},
    {"MODE", 1, kMaxArguments, &Evaluator::Mode},
    {"PERCENTILE", 2, 2, &Evaluator::Percentile},
    {"QUARTILE", 2, 2, &Evaluator::Quartile},
    {"SUBTOTAL", 2, kMaxArguments, &Evaluator::Subtotal},
    {"COUNTA", 1, kMaxArguments, &Evaluator::CountA},
    {"COUNTBLANK", 1, 1, &Evaluator::CountBlank},
    {"ROWS", 1, 1, &Evaluator::Rows},
    {"COLUMNS", 1, 1, &Evaluator::Columns},
    {"ERROR.TYPE", 1, 1, &Evaluator::ErrorType},
    {"ISERR", 1, 1, &Evaluator::IsErr},
    {"XOR", 1, kMaxArguments, &Evaluator::Xor},
};

}  // namespace

// Scans the rows in order, ignoring case, so sqrt finds SQRT. The pointer refers to the constant
// table, so it stays valid and the caller must not free it; an unknown name gives null.
const Builtin* FindMoreBuiltin(std::string_view name) {
  for (const Builtin& b : kMoreBuiltins)
    if (EqualNoCase(name, b.name)) return &b;
  return nullptr;
}

// Appends copies in table order and keeps what names already holds, so lists from several tables
// can be gathered in one vector; duplicates are not removed.
void AddMoreBuiltinNames(std::vector<std::string>& names) {
  for (const Builtin& b : kMoreBuiltins) names.emplace_back(b.name);
}

}  // namespace platform::host::detail
