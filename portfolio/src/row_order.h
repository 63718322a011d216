// Where the host's range sorts would put new rows of a sheet whose rows are in order, worked out
// on the sort keys alone: a booking inserts each row at its place instead of sorting the sheet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/automation/variant.h"

namespace hdvo {

// The lines of a block as a sequence of the host's sorts rearranges them: stable, every key
// ascending, texts without case, the first line a header by the host's guess (a line of texts
// over a line that is not all texts or empty). Each line carries the values of the columns the
// sorts look at (the same columns for every line, read as the host reads them for a sort); a
// line is one of the sheet's rows or a new one.
class SortPlan {
 public:
  static constexpr std::size_t kMaxColumns = 4;
  SortPlan() = default;
  // The lines refer to the values the plan holds: a copy would refer to those of another.
  SortPlan(const SortPlan&) = delete;
  SortPlan& operator=(const SortPlan&) = delete;
  SortPlan(SortPlan&&) noexcept = default;
  SortPlan& operator=(SortPlan&&) noexcept = default;
  // Appends a line to the arrangement.
  void Add(std::vector<platform::automation::Variant> values, bool fresh = false);
  // Appends one of the sheet's rows whose values are held elsewhere and outlive the plan.
  void AddHeld(const std::array<const platform::automation::Variant*, kMaxColumns>& values,
               std::size_t count);
  // A new line at position `at` of the arrangement, as a row inserted there.
  void Insert(std::size_t at, std::vector<platform::automation::Variant> values);
  std::size_t Size() const { return order_.size(); }
  // The value of column `index` of the line at position `at`.
  const platform::automation::Variant& At(std::size_t at, std::size_t index) const;

  // Sorts the lines at positions `first` to `last` (either way round) by the columns `keys`.
  // False when the header guess needs a column the lines do not carry (every known value of
  // the first line is a text); the arrangement is then unchanged.
  bool Sort(std::size_t first, std::size_t last, std::initializer_list<std::size_t> keys);

  // The positions of the new lines, in the order they were added, when the sheet's own rows kept
  // their order; nothing when the sorts would move them among each other (the sheet needs a sort
  // of its own).
  std::optional<std::vector<std::size_t>> NewPlaces() const;

  // What is known of pairs of the sheet's rows next to each other, kept beside their values by
  // whoever holds them: for the row added as the i-th and the one after it, `flags[i]` is
  // kUnknown, or whether the second comes not before the first by `keys`. A sort by these keys
  // looks up such a pair instead of comparing it, and notes what it compares.
  static constexpr std::int8_t kUnknown = -1;
  void KnownPairs(std::initializer_list<std::size_t> keys, std::vector<std::int8_t>* flags);
  // The index into the flags of the pair at positions `at` and `at + 1`, when these are rows of
  // the sheet added one after the other; none otherwise.
  std::optional<std::size_t> SheetPair(std::size_t at) const;

 private:
  struct Line {
    std::array<const platform::automation::Variant*, kMaxColumns> values{};
    std::size_t count = 0;  // values carried
    bool fresh = false;
    std::size_t id = 0;  // order among the sheet's own rows, or among the new lines
  };
  Line Owned(std::vector<platform::automation::Variant> values);
  std::vector<Line> lines_;
  // The values the plan holds itself (new lines, rows read for it alone).
  std::deque<std::vector<platform::automation::Variant>> owned_;
  std::vector<std::size_t> order_;  // indices of lines_, top to bottom
  std::size_t own_ = 0;             // the sheet's rows added so far
  struct Known {
    std::vector<std::size_t> keys;
    std::vector<std::int8_t>* flags = nullptr;
  };
  std::vector<Known> known_;
  std::size_t fresh_ = 0;  // the new lines added so far
};

// For tests: while one lives, bookings sort the whole journal and the whole position rows after
// each row, as the placement stands for, instead of placing the row.
class WholeSorts {
 public:
  WholeSorts();
  ~WholeSorts();
  WholeSorts(const WholeSorts&) = delete;
  WholeSorts& operator=(const WholeSorts&) = delete;
  static bool On();
};

}  // namespace hdvo
