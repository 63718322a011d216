#include "read_limits.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <queue>
#include <utility>

#include "package.h"
#include "platform/host/constants.h"

namespace platform::host::files {

namespace {

std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

// The number of elements named <c> or <si> (any prefix) in a part's text, comments,
// CDATA sections and processing instructions left out. `stop` is called with the running count
// every so often, so that a part of millions of them is refused before it is counted through.
template <class Stop>
std::uint64_t CountCells(std::string_view text, std::uint64_t before, Stop&& stop) {
  std::uint64_t count = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  auto skipTo = [&](const char* from, std::string_view close) {
    const std::string_view rest(from, static_cast<std::size_t>(end - from));
    const std::size_t at = rest.find(close);
    return at == std::string_view::npos ? end : from + at + close.size();
  };
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
    if (!p) break;
    ++p;
    if (p == end) break;
    if (*p == '/') continue;
    if (*p == '?') {
      p = skipTo(p, "?>");
      continue;
    }
    if (*p == '!') {
      const std::string_view rest(p, static_cast<std::size_t>(end - p));
      p = rest.substr(0, 3) == "!--" ? skipTo(p + 3, "-->") : rest.substr(0, 8) == "![CDATA[" ? skipTo(p + 8, "]]>") : p;
      continue;
    }
    const char* name = p;
    while (p < end && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != '/' && *p != '>') ++p;
    std::string_view local(name, static_cast<std::size_t>(p - name));
    if (const std::size_t colon = local.rfind(':'); colon != std::string_view::npos) local.remove_prefix(colon + 1);
    if (local == "c" || local == "si") {
      ++count;
      if ((count & 0xffff) == 0) stop(before + count);
    }
  }
  return count;
}

}  // namespace

void ReadLimits::CountPart(const std::string& part, std::string_view text) {
  auto tooMany = [&](std::uint64_t cells) {
    if (cells > kMaxCells)
      throw PackageError("it holds more than " + std::to_string(kMaxCells) +
                         " cells and strings, more than a sheet of the grid holds (the part " + part +
                         " reaches past them)");
  };
  cells_ += CountCells(text, cells_, tooMany);
  tooMany(cells_);
  bytes_ += text.size();
  if (bytes_ > kFreeBytes + kBytesPerCell * cells_)
    throw PackageError("its parts unpack to more than " + Megabytes(bytes_ - 1) + " for " +
                       std::to_string(cells_) + " cells and strings, more than such cells take (" +
                       Megabytes(kFreeBytes) + " and " + std::to_string(kBytesPerCell) +
                       " bytes a cell at most; the part " + part + " reaches past them)");
}

void ReadLimits::CountArray(const std::string& part, std::string_view ref) {
  Rect area;
  if (!PackageRange(ref, area)) return;
  arrayCells_ += static_cast<std::uint64_t>(area.CellCount());
  if (arrayCells_ > kMaxArrayCells)
    throw PackageError("its array formulas span more than " + std::to_string(kMaxArrayCells) +
                       " cells in all (the part " + part + " reaches past them)");
}

bool PackageRange(std::string_view text, Rect& out) {
  auto ref = ParseReference(text, xl::A1);
  if (!ref && MaxRows < LargeGridRows) {
    // A place beyond this version's grid is read on the largest grid, so that the cell there
    // is told apart from a damaged reference.
    struct Widen {
      std::int32_t rows = MaxRows, columns = MaxColumns;
      Widen() { SetGridForVersion(12); }
      ~Widen() { MaxRows = rows, MaxColumns = columns; }
    } widen;
    ref = ParseReference(text, xl::A1);
  }
  if (!ref || ref->areas.size() != 1) return false;
  out = ref->areas.front();
  return true;
}

bool AnyOverlap(std::vector<Rect> areas) {
  // A sweep down the rows: the blocks that span the current row are disjoint in their columns,
  // so a new block need only be checked against its neighbours by first column.
  std::sort(areas.begin(), areas.end(), [](const Rect& a, const Rect& b) { return a.top < b.top; });
  std::map<std::int32_t, Rect> active;  // by first column
  using Ending = std::pair<std::int32_t, std::int32_t>;  // (bottom, first column)
  std::priority_queue<Ending, std::vector<Ending>, std::greater<>> ending;
  for (const Rect& r : areas) {
    while (!ending.empty() && ending.top().first < r.top) {
      active.erase(ending.top().second);
      ending.pop();
    }
    const auto next = active.lower_bound(r.left);
    if (next != active.end() && next->second.left <= r.right) return true;
    if (next != active.begin() && std::prev(next)->second.right >= r.left) return true;
    active.emplace(r.left, r);
    ending.emplace(r.bottom, r.left);
  }
  return false;
}

}  // namespace platform::host::files
