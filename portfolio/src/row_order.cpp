// Rows placed where the host's sort would put them.
#include "row_order.h"

#include <algorithm>
#include <string>

#include "platform/host/range.h"

namespace hdvo {

namespace ph = platform::host;
using platform::automation::Variant;

namespace {
int whole_sorts = 0;

// As the host's sort compares two values without case.
int Compare(const Variant& a, const Variant& b) { return ph::SortCompare(a, b, false); }

}  // namespace

WholeSorts::WholeSorts() { ++whole_sorts; }
WholeSorts::~WholeSorts() { --whole_sorts; }
bool WholeSorts::On() { return whole_sorts > 0; }

SortPlan::Line SortPlan::Owned(std::vector<Variant> values) {
  owned_.push_back(std::move(values));
  const std::vector<Variant>& held = owned_.back();
  Line line;
  line.count = std::min(held.size(), kMaxColumns);
  for (std::size_t k = 0; k < line.count; ++k) line.values[k] = &held[k];
  return line;
}

void SortPlan::Add(std::vector<Variant> values, bool fresh) {
  Line line = Owned(std::move(values));
  line.fresh = fresh;
  line.id = fresh ? fresh_++ : own_++;
  lines_.push_back(line);
  order_.push_back(lines_.size() - 1);
}

void SortPlan::AddHeld(const std::array<const Variant*, kMaxColumns>& values, std::size_t count) {
  Line line;
  line.values = values;
  line.count = std::min(count, kMaxColumns);
  line.id = own_++;
  lines_.push_back(line);
  order_.push_back(lines_.size() - 1);
}

void SortPlan::Insert(std::size_t at, std::vector<Variant> values) {
  Line line = Owned(std::move(values));
  line.fresh = true;
  line.id = fresh_++;
  lines_.push_back(line);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(std::min(at, order_.size())), lines_.size() - 1);
}

const Variant& SortPlan::At(std::size_t at, std::size_t index) const {
  static const Variant empty;
  const Line& line = lines_[order_[at]];
  return index < line.count ? *line.values[index] : empty;
}

bool SortPlan::Sort(std::size_t first, std::size_t last, std::initializer_list<std::size_t> keys) {
  if (first > last) std::swap(first, last);
  if (last >= order_.size()) return false;
  if (last > first) {
    // The host's guess: a first line of texts only over a second line that is not all texts
    // or empty cells. A first line with anything but a text in a known column is no header;
    // one of texts throughout the known columns cannot be told from them.
    const Line& head = lines_[order_[first]];
    const bool texts =
        std::all_of(head.values.begin(), head.values.begin() + static_cast<std::ptrdiff_t>(head.count),
                    [](const Variant* v) { return v->IsString(); });
    if (texts) return false;
  }
  if (first == last) return true;
  auto before = [&](std::size_t x, std::size_t y) {
    for (const std::size_t k : keys) {
      const int c = Compare(*lines_[x].values[k], *lines_[y].values[k]);
      if (c != 0) return c < 0;
    }
    return false;
  };
  const auto from = order_.begin() + static_cast<std::ptrdiff_t>(first);
  const auto to = order_.begin() + static_cast<std::ptrdiff_t>(last) + 1;
  // Pairs of the sheet's rows next to each other are looked up where known.
  std::vector<std::int8_t>* flags = nullptr;
  for (const Known& k : known_)
    if (std::equal(k.keys.begin(), k.keys.end(), keys.begin(), keys.end())) flags = k.flags;
  auto in_order = [&](std::size_t x, std::size_t y) {  // y does not come before x
    const Line& a = lines_[x];
    const Line& b = lines_[y];
    if (!flags || a.fresh || b.fresh || b.id != a.id + 1 || a.id >= flags->size()) return !before(y, x);
    std::int8_t& known = (*flags)[a.id];
    if (known == kUnknown) known = before(y, x) ? 0 : 1;
    return known == 1;
  };
  auto sorted = [&](auto begin, auto end) {
    if (begin == end) return true;
    for (auto it = begin; it + 1 != end; ++it)
      if (!in_order(*it, *(it + 1))) return false;
    return true;
  };
  if (sorted(from, to)) return true;
  // One new line among rows in order: a stable sort puts it after the equals above it and
  // before those below it, which a binary search over the others finds.
  std::vector<std::size_t> rest;
  std::size_t fresh = 0, fresh_count = 0, fresh_at = 0;
  for (auto it = from; it != to; ++it) {
    if (lines_[*it].fresh) {
      fresh = *it;
      fresh_at = rest.size();
      ++fresh_count;
    } else {
      rest.push_back(*it);
    }
  }
  if (fresh_count == 1 && sorted(rest.begin(), rest.end())) {
    const auto lo = std::lower_bound(rest.begin(), rest.end(), fresh, before) - rest.begin();
    const auto hi = std::upper_bound(rest.begin(), rest.end(), fresh, before) - rest.begin();
    const auto at = std::clamp(static_cast<std::ptrdiff_t>(fresh_at), lo, hi);
    rest.insert(rest.begin() + at, fresh);
    std::copy(rest.begin(), rest.end(), from);
    return true;
  }
  std::stable_sort(from, to, before);
  return true;
}

void SortPlan::KnownPairs(std::initializer_list<std::size_t> keys, std::vector<std::int8_t>* flags) {
  known_.push_back({std::vector<std::size_t>(keys), flags});
}

std::optional<std::size_t> SortPlan::SheetPair(std::size_t at) const {
  if (at + 1 >= order_.size()) return std::nullopt;
  const Line& a = lines_[order_[at]];
  const Line& b = lines_[order_[at + 1]];
  if (a.fresh || b.fresh || b.id != a.id + 1) return std::nullopt;
  return a.id;
}

std::optional<std::vector<std::size_t>> SortPlan::NewPlaces() const {
  std::vector<std::size_t> places(fresh_);
  std::size_t next_id = 0;
  for (std::size_t at = 0; at < order_.size(); ++at) {
    const Line& line = lines_[order_[at]];
    if (line.fresh) {
      places[line.id] = at;
    } else if (line.id != next_id++) {
      return std::nullopt;
    }
  }
  return places;
}

}  // namespace hdvo
