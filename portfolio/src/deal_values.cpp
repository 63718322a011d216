// Deal values and the body rows of a portfolio sheet.
#include "deal_values.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "hdvo/cportfolio.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/address.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "sheet_names.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;

bool TooLargeForDeal(const Variant& value) {
  if (value.IsEmpty() || (value.IsString() && value.AsString().empty())) return false;
  if (!pa::IsNumeric(value)) return false;
  try {
    const double number = pa::CDbl(value);
    return !(std::fabs(number) <= kLargestDealNumber);
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return true;
  }
}

double Round4(double value) { return std::nearbyint(value * 10000.0) / 10000.0; }

bool OldValueFormula(const std::string& formula, std::int32_t row, bool* option) {
  const std::string r = std::to_string(row);
  *option = formula == "=L:L*H:H*100";
  return *option || formula == "=L" + r + "*H" + r;
}

std::string ValueFormula(std::int32_t row) {
  const std::string r = std::to_string(row);
  return "=IF(L" + r + "=\"\",K" + r + ",L" + r + "*H" + r + ")";
}

bool DealDayOnTheSheet(const Variant& date) { return pa::CDate(date) >= 2.0; }

Variant DealDateTime(const Variant& date, const Variant& time) {
  const double day = pa::CDate(date);
  double stamp = pr::DateSerial(pr::Year(day), pr::Month(day), pr::Day(day));
  const bool no_time = time.IsEmpty() || (time.IsString() && time.AsString().empty());
  if (!no_time) {
    const double at = pa::CDate(time);
    const double clock = pr::TimeSerial(pr::Hour(at), pr::Minute(at), pr::Second(at));
    stamp = stamp < 0 ? stamp - clock : stamp + clock;
  }
  return Variant::Date(stamp);
}

Variant Literal(const std::string& text) { return Variant("'" + text); }

void WriteText(ph::Range& cell, const std::string& text) {
  const bool text_format = pa::CStr(cell.NumberFormat()) == "@";
  cell.SetFormula(text_format ? Variant(text) : Literal(text));
}

// The key columns of the position rows kept for a run of bookings.
struct KeptKeyColumns {
  Ref<ph::Worksheet> sheet;
  std::int32_t top = 0, count = 0;
  // Columns A to F as far as read; D and E are never kept (a booking's recount leaves the keys
  // alone, but only these four are looked up).
  BodyRows::Columns columns = BodyRows::Columns(static_cast<std::size_t>(kKindColumn));
  std::vector<std::int32_t> fresh;  // body rows inserted by the booking under way
  bool dropped = false;
  // For each body row and the one below it, what comparisons found (see BodyRows::KeptPairs).
  std::array<std::vector<std::int8_t>, 3> pairs;

  // The pairs of the body row `r` with its neighbours are to be compared again.
  void Forget(std::int32_t r) {
    for (auto& flags : pairs) {
      if (flags.empty()) continue;
      for (const std::int32_t at : {r - 2, r - 1})
        if (at >= 0 && static_cast<std::size_t>(at) < flags.size()) flags[static_cast<std::size_t>(at)] = -1;
    }
  }

  static bool Kept(std::int32_t column) {
    return column == kGroupColumn || column == kSymbolColumn || column == kDateColumn ||
           column == kKindColumn;
  }
  // Whether the range's cells hold constants only.
  static bool Constants(ph::Range& range) {
    const Variant formulas = range.HasFormula();
    return formulas.Type() == pa::VarType::Boolean && !formulas.AsBoolean();
  }
  // Reads the rows inserted during the booking again; false when one holds a formula in its keys.
  bool ReadFresh() {
    for (const std::int32_t r : fresh) {
      const std::int32_t at = top + r - 1;
      Ref<ph::Range> keys =
          sheet->Range(Variant(sheet->Cells(at, kGroupColumn)), Variant(sheet->Cells(at, kKindColumn)));
      if (!Constants(*keys)) return false;
      const Variant values = keys->Value2();
      for (std::int32_t c = 1; c <= kKindColumn; ++c) {
        auto& column = columns[static_cast<std::size_t>(c - 1)];
        if (column) (*column)[static_cast<std::size_t>(r - 1)] = values.Array().Get(1, c);
      }
      Forget(r);
    }
    return true;
  }
};

namespace {

struct KeptState {
  int runs = 0;
  std::shared_ptr<KeptKeyColumns> keys;
  const ph::Worksheet* refused = nullptr;  // a sheet whose keys hold formulas: read every time
};
KeptState& Kept() {
  static KeptState state;  // the suite runs on the host's one thread
  return state;
}

void DropKept() {
  KeptState& state = Kept();
  if (state.keys) state.keys->dropped = true;
  state.keys.reset();
}

// A run starts or ends: nothing kept, no sheet refused.
void DropAll() {
  DropKept();
  Kept().refused = nullptr;
}

}  // namespace

void KeptKeys::BeginRun() {
  if (Kept().runs++ == 0) DropAll();
}

void KeptKeys::EndRun() {
  if (Kept().runs > 0 && --Kept().runs > 0) return;
  DropAll();
}

void KeptKeys::Drop() { DropKept(); }

void KeptKeys::RowInserted(const ph::Worksheet& sheet, std::int32_t row) {
  KeptState& state = Kept();
  if (!state.keys || state.keys->sheet.get() != &sheet) return;
  KeptKeyColumns& keys = *state.keys;
  // Only a row within the body (or at the spacer row's place) moves the rows as the keys know.
  if (row < keys.top || row > keys.top + keys.count) return DropKept();
  const std::int32_t r = row - keys.top + 1;
  for (auto& column : keys.columns)
    if (column) column->insert(column->begin() + (r - 1), Variant());
  for (auto& flags : keys.pairs)
    if (!flags.empty()) flags.insert(flags.begin() + std::min<std::ptrdiff_t>(r - 1, flags.size()), -1);
  keys.Forget(r);
  for (std::int32_t& f : keys.fresh)
    if (f >= r) ++f;
  keys.fresh.push_back(r);
  ++keys.count;
}

void KeptKeys::Written(const ph::Worksheet& sheet, std::int32_t row, std::int32_t column) {
  KeptState& state = Kept();
  if (!state.keys || state.keys->sheet.get() != &sheet) return;
  const KeptKeyColumns& keys = *state.keys;
  if (row >= keys.top && row < keys.top + keys.count && column <= kKindColumn) DropKept();
}

void KeptKeys::Settle() {
  KeptState& state = Kept();
  if (!state.keys) return;
  try {
    if (!state.keys->ReadFresh()) {
      state.refused = state.keys->sheet.get();
      return DropKept();
    }
    state.keys->fresh.clear();
  } catch (const pa::Error&) {
    pa::Err().Clear();  // read from the sheet next time, where the failure shows
    DropKept();
  }
}

std::shared_ptr<KeptKeyColumns> KeptKeys::For(ph::Worksheet& sheet, std::int32_t top, std::int32_t count) {
  KeptState& state = Kept();
  if (state.runs == 0 || state.refused == &sheet || count < 1) return nullptr;
  if (state.keys && state.keys->sheet.get() == &sheet && state.keys->top == top &&
      state.keys->count == count) {
    // The rows of the booking under way as they stand now.
    if (!state.keys->fresh.empty() && !state.keys->ReadFresh()) {
      state.refused = &sheet;
      DropKept();
      return nullptr;
    }
    return state.keys;
  }
  // Another sheet, or a body moved by what the keys were not told: read from the sheet anew.
  DropKept();
  Ref<ph::Range> abc = sheet.Range(Variant(sheet.Cells(top, kGroupColumn)),
                                   Variant(sheet.Cells(top + count - 1, kDateColumn)));
  Ref<ph::Range> f =
      sheet.Range(Variant(sheet.Cells(top, kKindColumn)), Variant(sheet.Cells(top + count - 1, kKindColumn)));
  if (!KeptKeyColumns::Constants(*abc) || !KeptKeyColumns::Constants(*f)) {
    state.refused = &sheet;
    return nullptr;
  }
  state.keys = std::make_shared<KeptKeyColumns>();
  state.keys->sheet = Ref<ph::Worksheet>(&sheet);
  state.keys->top = top;
  state.keys->count = count;
  return state.keys;
}

BodyRows::BodyRows(CPortfolio& owner, const std::string& workbook, const std::string& sheet,
                   std::int32_t columns)
    : columns_(columns < 1 || columns > kColumns ? kColumns : columns) {
  sheet_ = owner.WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet));
  Ref<ph::Range> title = sheet_->Range(Variant(sheet + "LineTitle"));
  Ref<ph::Range> total = sheet_->Range(Variant(sheet + "Total"));
  top_ = title->Row() + 1;
  count_ = total->Row() - top_;
  if (count_ < 1) count_ = 0;
  read_ = SharedBodyReads::ColumnsFor(*sheet_, top_, count_);
  kept_ = KeptKeys::For(*sheet_, top_, count_);
}

namespace {

struct SharedColumns {
  const ph::Worksheet* sheet;
  std::int32_t top, count;
  std::shared_ptr<BodyRows::Columns> columns;
};
struct SharedState {
  int depth = 0;
  std::vector<SharedColumns> kept;
};
SharedState& Shared() {
  static SharedState state;  // the suite runs on the host's one thread
  return state;
}

}  // namespace

SharedBodyReads::SharedBodyReads() { ++Shared().depth; }

SharedBodyReads::~SharedBodyReads() {
  if (--Shared().depth == 0) Shared().kept.clear();
}

std::shared_ptr<BodyRows::Columns> SharedBodyReads::ColumnsFor(const ph::Worksheet& sheet, std::int32_t top,
                                                               std::int32_t count) {
  SharedState& state = Shared();
  if (state.depth > 0)
    for (const SharedColumns& kept : state.kept)
      if (kept.sheet == &sheet && kept.top == top && kept.count == count) return kept.columns;
  auto columns = std::make_shared<BodyRows::Columns>(static_cast<std::size_t>(BodyRows::kColumns));
  if (state.depth > 0) state.kept.push_back({&sheet, top, count, columns});
  return columns;
}

bool BodyRows::KeptValid() const { return kept_ && !kept_->dropped && kept_->count == count_; }

const Variant& BodyRows::At(std::int32_t row, std::int32_t column) const {
  static const Variant empty;
  if (row < 1 || row > count_ || column < 1 || column > columns_) return empty;
  const auto c = static_cast<std::size_t>(column - 1);
  const std::vector<Variant>* values = found_[c];
  if (!values || (found_kept_[c] && !KeptValid())) values = &Column(column);
  return (*values)[static_cast<std::size_t>(row - 1)];
}

const std::vector<Variant>& BodyRows::Column(std::int32_t column) const {
  static const std::vector<Variant> none;
  if (count_ < 1 || column < 1 || column > columns_) return none;
  // The kept keys, unless they were dropped since (a sort): then this body's own reads.
  const bool kept = KeptValid() && KeptKeyColumns::Kept(column);
  auto& values = kept ? kept_->columns[static_cast<std::size_t>(column - 1)]
                      : (*read_)[static_cast<std::size_t>(column - 1)];
  if (!values) {
    Variant read =
        sheet_->Range(Variant(sheet_->Cells(top_, column)), Variant(sheet_->Cells(top_ + count_ - 1, column)))
            ->Value2();
    values.emplace();
    values->reserve(static_cast<std::size_t>(count_));
    if (!read.IsArray()) {
      values->push_back(std::move(read));
    } else {
      // The values are taken over from the read, not copied once more.
      pa::SafeArray& array = read.Array();
      for (std::int32_t r = 1; r <= count_; ++r) values->push_back(std::move(array.At(r, 1)));
    }
  }
  found_[static_cast<std::size_t>(column - 1)] = &*values;
  found_kept_[static_cast<std::size_t>(column - 1)] = kept;
  return *values;
}

std::vector<std::int8_t>* BodyRows::KeptPairs(std::size_t which) const {
  if (!kept_ || kept_->dropped || kept_->count != count_ || which >= kept_->pairs.size()) return nullptr;
  auto& flags = kept_->pairs[which];
  if (flags.size() != static_cast<std::size_t>(count_)) flags.assign(static_cast<std::size_t>(count_), -1);
  return &flags;
}

std::string BodyRows::Text(std::int32_t row, std::int32_t column) const { return pa::CStr(At(row, column)); }

bool BodyRows::Same(std::int32_t row, std::int32_t column, const std::string& text) const {
  const Variant& value = At(row, column);
  // A text compares as it stands, without making a copy of it.
  return value.IsString() ? SameText(value.AsString(), text) : SameText(pa::CStr(value), text);
}

bool BodyRows::TextIsOne(std::int32_t row, std::int32_t column) const {
  const Variant& value = At(row, column);
  if (value.IsEmpty()) return false;
  if (value.IsString()) return value.AsString() == "1";
  // A number far from 1 shows no "1"; one near it is shown to tell.
  if (value.Type() == pa::VarType::Double) {
    if (value.AsDouble() == 1.0) return true;  // shown as "1", without making the text
    if (std::fabs(value.AsDouble() - 1.0) > 1e-6) return false;
  }
  return pa::CStr(value) == "1";
}

std::string BodyRows::Address(std::int32_t row, std::int32_t column) const {
  return ph::ColumnLetters(column) + std::to_string(top_ + row - 1);
}

}  // namespace hdvo
