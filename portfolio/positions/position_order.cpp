// The order of the position rows foreseen from their keys.
#include "position_order.h"

#include <deque>
#include <utility>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Ref;
using pa::Variant;

namespace {

// Columns A, B, C and F of the rows `first` to `last` of the sheet, from column `left` on.
std::vector<std::vector<Variant>> KeysOf(ph::Worksheet& sheet, std::int32_t left, std::int32_t first,
                                         std::int32_t last) {
  std::vector<std::vector<Variant>> keys;
  if (last < first) return keys;
  auto read = [&](std::int32_t from, std::int32_t to) {
    Variant v = sheet.Range(Variant(sheet.Cells(first, left + from)), Variant(sheet.Cells(last, left + to)))
                    ->Value2();
    if (v.IsArray()) return std::move(v.Array());
    pa::SafeArray one = pa::SafeArray::Matrix(1, 1);
    one.Set(1, 1, v);
    return one;
  };
  pa::SafeArray abc = read(0, 2);
  pa::SafeArray f = read(5, 5);
  // The keys are taken over from the reads, not copied once more.
  for (std::int32_t r = 1; r <= last - first + 1; ++r)
    keys.push_back(
        {std::move(abc.At(r, 1)), std::move(abc.At(r, 2)), std::move(abc.At(r, 3)), std::move(f.At(r, 1))});
  return keys;
}

}  // namespace

PositionOrder::PositionOrder(ph::Worksheet& sheet, const std::string& sheet_name) {
  Ref<ph::Range> title = sheet.Range(Variant(sheet_name + "LineTitle"));
  Ref<ph::Range> total = sheet.Range(Variant(sheet_name + "Total"));
  top_ = title->Row() + 1;
  left_ = title->Column();
  // The position rows and the spacer row, which the last group's sort may take in.
  for (auto& keys : KeysOf(sheet, left_, top_, total->Row() - 1)) plan_.Add(std::move(keys));
}

PositionOrder::PositionOrder(const BodyRows& rows, const std::string& sheet_name) {
  ph::Worksheet& sheet = rows.Sheet();
  Ref<ph::Range> title = sheet.Range(Variant(sheet_name + "LineTitle"));
  if (title->Column() != 1) {
    *this = PositionOrder(sheet, sheet_name);
    return;
  }
  top_ = rows.Top();
  // The keys stay where the body rows hold them, which outlive this look-up.
  if (rows.Count() > 0) {
    const auto& a = rows.Column(kGroupColumn);
    const auto& b = rows.Column(kSymbolColumn);
    const auto& c = rows.Column(kDateColumn);
    const auto& f = rows.Column(kKindColumn);
    for (std::size_t r = 0; r < a.size(); ++r) plan_.AddHeld({&a[r], &b[r], &c[r], &f[r]}, 4);
  }
  // What the run's bookings found of rows next to each other holds while the keys are kept.
  plan_.KnownPairs({0}, rows.KeptPairs(0));
  plan_.KnownPairs({1, 3, 2}, rows.KeptPairs(2));
  same_names_ = rows.KeptPairs(1);
}

void PositionOrder::Insert(std::int32_t at, std::vector<Variant> keys) {
  plan_.Insert(static_cast<std::size_t>(at - top_), std::move(keys));
}

bool PositionOrder::Run() {
  // As the sort of the position rows goes: all of them by group, then, with the group names as
  // that sort left them, each run of one group (letter case ignored) below its first row by
  // symbol, asset kind and stamp. A run of one row takes the next row in (the two corners of
  // its range swap), the last group the spacer row.
  if (plan_.Size() < 2) return true;
  const std::size_t r = plan_.Size() - 1;  // position rows; the spacer row is line r
  try {
    if (!plan_.Sort(0, r - 1, {0})) return false;
    // The group names as texts: a text as it stands, anything else made into one (what has no
    // text fails here, as the sort would).
    std::deque<std::string> made;
    std::vector<const std::string*> names;
    names.reserve(r);
    // With them, where the flags of the names at i - 1 and i lie, as the rows stand now (the
    // sorts of the runs below move rows the names were taken from).
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> pairs(same_names_ ? r : 0, kNone);
    for (std::size_t i = 0; i < r; ++i) {
      const Variant& name = plan_.At(i, 0);
      names.push_back(name.IsString() ? &name.AsString() : &made.emplace_back(pa::CStr(name)));
      if (same_names_ && i > 0)
        if (const auto pair = plan_.SheetPair(i - 1); pair && *pair < same_names_->size()) pairs[i] = *pair;
    }
    std::size_t next = 1;
    const std::string* current = names[0];
    // Names are alike ignoring case or not: the name at j - 1 is the current run's exactly when
    // it is the one's above it, which is.
    auto same = [&](std::size_t j) {
      if (j < 2 || !same_names_ || pairs[j - 1] == kNone) return SameText(*names[j - 1], *current);
      std::int8_t& known = (*same_names_)[pairs[j - 1]];
      if (known == SortPlan::kUnknown) known = SameText(*names[j - 1], *names[j - 2]) ? 1 : 0;
      return known == 1;
    };
    for (std::size_t j = 1; j <= r; ++j) {
      if (!same(j)) {
        if (!plan_.Sort(next, j - 2, {1, 3, 2})) return false;
        next = j;
        current = names[j - 1];
      }
      if (j == r && !plan_.Sort(next, r - 1, {1, 3, 2})) return false;
    }
  } catch (const pa::Error&) {
    pa::Err().Clear();  // a key that has no text: the host's sort says what it makes of it
    return false;
  }
  return true;
}

std::optional<std::vector<std::int32_t>> PositionOrder::Places() {
  if (!Run()) return std::nullopt;
  const auto places = plan_.NewPlaces();
  if (!places) return std::nullopt;
  std::vector<std::int32_t> rows;
  for (const std::size_t at : *places) rows.push_back(top_ + static_cast<std::int32_t>(at));
  return rows;
}

bool PositionOrder::Holds(ph::Worksheet& sheet, std::int32_t left, std::int32_t row,
                          const std::vector<Variant>& keys) {
  try {
    const auto stored = KeysOf(sheet, left, row, row);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const Variant& a = stored.front()[k];
      if (a.IsString() != keys[k].IsString() || ph::SortCompare(a, keys[k], false) != 0) return false;
    }
    return true;
  } catch (const pa::Error&) {
    pa::Err().Clear();  // the sort then puts the row in order, and says what fails
    return false;
  }
}

}  // namespace hdvo
