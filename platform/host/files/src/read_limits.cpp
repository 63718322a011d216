#include "read_limits.h"

#include <algorithm>
#include <array>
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
// The bytes that end an element's name.
constexpr auto kNameEnds = [] {
  std::array<bool, 256> ends{};
  for (unsigned char c : {' ', '\t', '\r', '\n', '/', '>'}) ends[c] = true;
  return ends;
}();

// The blank bytes that start each stretch of text between elements.
std::uint64_t CountBlanks(std::string_view text) {
  std::uint64_t blanks = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
    if (!p) break;
    const char* q = ++p;
    while (q < end && (*q == ' ' || *q == '\n' || *q == '\r' || *q == '\t')) ++q;
    blanks += static_cast<std::uint64_t>(q - p);
    p = q;
  }
  return blanks;
}

template <class Stop>
std::uint64_t CountCells(std::string_view text, std::uint64_t before, Stop&& stop) {
  // Plain pointer work: this runs over every byte of every part, in unoptimised builds too.
  std::uint64_t count = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  auto skipTo = [&](const char* from, const char* close, std::size_t length) {
    for (const char* q = from; q + length <= end; ++q) {
      q = static_cast<const char*>(std::memchr(q, close[0], static_cast<std::size_t>(end - q)));
      if (!q || q + length > end) break;
      if (std::memcmp(q, close, length) == 0) return q + length;
    }
    return end;
  };
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
    if (!p || ++p == end) break;
    const char c = *p;
    if (c == '/') continue;
    if (c == '?') {
      p = skipTo(p, "?>", 2);
      continue;
    }
    if (c == '!') {
      if (end - p >= 3 && p[1] == '-' && p[2] == '-')
        p = skipTo(p + 3, "-->", 3);
      else if (end - p >= 8 && std::memcmp(p, "![CDATA[", 8) == 0)
        p = skipTo(p + 8, "]]>", 3);
      continue;
    }
    // The local name: after the last ":" of the element's name.
    const char* name = p;
    while (p < end && !kNameEnds[static_cast<unsigned char>(*p)]) {
      if (*p == ':') name = p + 1;
      ++p;
    }
    const std::size_t length = static_cast<std::size_t>(p - name);
    if ((length == 1 && name[0] == 'c') || (length == 2 && name[0] == 's' && name[1] == 'i')) {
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
  blanks_ += CountBlanks(text);
  if (blanks_ > kFreeBytes + kBlanksPerCell * cells_)
    throw PackageError(
        "its parts hold more than " + Megabytes(blanks_ - 1) + " of blanks between their elements for " +
        std::to_string(cells_) + " cells and strings (" + Megabytes(kFreeBytes) + " and " +
        std::to_string(kBlanksPerCell) + " bytes a cell at most; the part " + part + " reaches past them)");
}

void ReadLimits::CountArray(const std::string& part, std::string_view ref) {
  Rect area;
  if (!PackageRange(ref, area)) return;
  arrayCells_ += static_cast<std::uint64_t>(area.CellCount());
  if (arrayCells_ > kMaxArrayCells)
    throw PackageError("its array formulas span more than " + std::to_string(kMaxArrayCells) +
                       " cells in all (the part " + part + " reaches past them)");
}

namespace {

// "A1" as the package writes it: upper-case column letters, a row without leading zeros, both
// inside this version's grid. False for anything else, which the general parser reads.
bool PlainCorner(std::string_view& text, std::int32_t& row, std::int32_t& column) {
  std::size_t i = 0;
  std::int64_t c = 0, r = 0;
  while (i < text.size() && i < 3 && text[i] >= 'A' && text[i] <= 'Z') c = c * 26 + (text[i++] - 'A' + 1);
  const std::size_t letters = i;
  if (letters == 0 || i == text.size() || text[i] < '1' || text[i] > '9') return false;
  while (i < text.size() && i < letters + 7 && text[i] >= '0' && text[i] <= '9')
    r = r * 10 + (text[i++] - '0');
  if (c > MaxColumns || r > MaxRows) return false;
  row = static_cast<std::int32_t>(r);
  column = static_cast<std::int32_t>(c);
  text.remove_prefix(i);
  return true;
}

}  // namespace

bool PackageRange(std::string_view text, Rect& out) {
  // Every cell of a sheet part names its place, so the plain form is read without the
  // general parser.
  {
    std::string_view rest = text;
    Rect r;
    if (PlainCorner(rest, r.top, r.left)) {
      r.bottom = r.top;
      r.right = r.left;
      if (rest.empty()) {
        out = r;
        return true;
      }
      if (rest.front() == ':') {
        rest.remove_prefix(1);
        if (PlainCorner(rest, r.bottom, r.right) && rest.empty() && r.bottom >= r.top && r.right >= r.left) {
          out = r;
          return true;
        }
      }
    }
  }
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
  std::map<std::int32_t, Rect> active;                   // by first column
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
