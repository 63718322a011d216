/*
 * Turns reference text such as "'[Book]My Sheet'!$A$1:B2,C:C" into rectangles with their "$"
 * flags, and writes rectangles back as text, in A1 or R1C1 style. ParseReference splits the text
 * at commas, takes off each sheet prefix and hands the rest to one of two area parsers, which move
 * a Cursor over it and must use it up. Text that does not fit gives an empty optional. Writing
 * goes through FormatAreaAs, and the quoting of sheet names asks ParseReference whether a name
 * could be read as a reference. Coordinates are 1-based with both ends included.
 */
#include "platform/host/address.h"

#include <algorithm>
#include <cctype>

#include "platform/host/constants.h"

namespace platform::host {

bool Rect::WholeColumns() const noexcept { return top == 1 && bottom == MaxRows; }
bool Rect::WholeRows() const noexcept { return left == 1 && right == MaxColumns; }

// Because both ends are included, rectangles that share a single cell still intersect: A1:B2 and
// B2:C3 give top = bottom = 2 and left = right = 2. Only a start past its end means nothing is
// shared.
std::optional<Rect> Intersect(const Rect& a, const Rect& b) noexcept {
  Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
         std::min(a.right, b.right)};
  if (r.top > r.bottom || r.left > r.right) return std::nullopt;
  return r;
}

// A column outside the grid gives an empty string. The buffer holds no terminator, so the result
// is built from the two pointers.
std::string ColumnLetters(std::int32_t column) {
  if (column < 1 || column > MaxColumns) return {};
  char letters[4];  // "XFD" at most, written from the end
  char* at = letters + sizeof letters;
  // The letters have no zero digit (A is 1, Z is 26), hence the "- 1" before both the remainder
  // and the division. Column 28 gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A": "AB". Without it
  // column 26 would not come out as "Z".
  for (; column > 0; column = (column - 1) / 26) *--at = static_cast<char>('A' + (column - 1) % 26);
  return std::string(at, letters + sizeof letters);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A cursor over one area's text.
struct Cursor {
  std::string_view s;
  std::size_t i = 0;
  bool AtEnd() const { return i >= s.size(); }
  // The '\0' at the end is neither a digit nor a letter, so callers can test Peek() without asking
  // AtEnd() first.
  char Peek() const { return AtEnd() ? '\0' : s[i]; }
  // Moves on only when the character matches, without regard to case, so "r1c1" reads like "R1C1".
  bool Eat(char c) {
    if (!AtEnd() && Up(s[i]) == Up(c)) {
      ++i;
      return true;
    }
    return false;
  }
};

// Reads up to 7 digits; false when there are none.
bool ReadNumber(Cursor& c, std::int64_t& out) {
  // An eighth digit makes the read fail instead of being left for the next step, which also keeps
  // the value far below any overflow. After a failure the cursor may have moved.
  const std::size_t start = c.i;
  out = 0;
  while (!c.AtEnd() && IsDigit(c.Peek()) && c.i - start < 7) out = out * 10 + (c.s[c.i++] - '0');
  return c.i > start && !(IsDigit(c.Peek()));
}

// The reverse of ColumnLetters: "AB" gives 1 * 26 + 2 = 28. A fourth letter fails the read, so
// longer words are not taken for columns; whether the column exists is left to InGrid.
bool ReadLetters(Cursor& c, std::int64_t& out) {
  const std::size_t start = c.i;
  out = 0;
  while (!c.AtEnd() && IsAlpha(c.Peek()) && c.i - start < 3) out = out * 26 + (Up(c.s[c.i++]) - 'A' + 1);
  return c.i > start && !IsAlpha(c.Peek());
}

// A1 parts: a cell, a column or a row, each optionally with "$".
enum class PartKind { Cell, Column, Row };
// A direction the text does not mention keeps 0 as its number and counts as absolute, as the row
// of "B:C" does.
struct A1Part {
  PartKind kind;
  std::int64_t row = 0, column = 0;
  bool rowAbs = true, columnAbs = true;
};

// A leading "$" belongs to whatever follows it: the column when a letter comes next, otherwise the
// row. Only a second "$" after letters can make the row of a cell absolute.
bool ReadA1Part(Cursor& c, A1Part& p) {
  const std::size_t start = c.i;
  const bool first_abs = c.Eat('$');
  std::int64_t col = 0, row = 0;
  if (IsAlpha(c.Peek())) {
    if (!ReadLetters(c, col)) return false;
    // Without a digit after the letters this is a column, and a "$" just read is given back. In
    // "A$" it then stays unread, so the caller finds text left over and refuses the area.
    const std::size_t mark = c.i;
    const bool row_abs = c.Eat('$');
    if (IsDigit(c.Peek())) {
      if (!ReadNumber(c, row)) return false;
      p = {PartKind::Cell, row, col, row_abs, first_abs};
      return true;
    }
    c.i = mark;
    p = {PartKind::Column, 0, col, true, first_abs};
    return true;
  }
  if (IsDigit(c.Peek())) {
    if (!ReadNumber(c, row)) return false;
    p = {PartKind::Row, row, 0, first_abs, true};
    return true;
  }
  c.i = start;
  return false;
}

// Takes 64-bit values so that parsed numbers are checked before they are narrowed to the 32-bit
// fields of a Rect.
bool InGrid(std::int64_t row, std::int64_t col) {
  return row >= 1 && row <= MaxRows && col >= 1 && col <= MaxColumns;
}

// The edges of an area spanned by two corners: each edge keeps the "$" of the corner it came from.
AbsoluteEdges EdgesOf(std::int64_t row_a, bool row_a_abs, std::int64_t row_b, bool row_b_abs,
                      std::int64_t col_a, bool col_a_abs, std::int64_t col_b, bool col_b_abs) {
  // The corners may come in any order. For "$B5:A$2" the top is row 2 with its "$", the bottom row
  // 5 without, the left column A without and the right column B with its "$", which is the same as
  // "A$2:$B5".
  AbsoluteEdges e;
  e.top = row_a <= row_b ? row_a_abs : row_b_abs;
  e.bottom = row_a <= row_b ? row_b_abs : row_a_abs;
  e.left = col_a <= col_b ? col_a_abs : col_b_abs;
  e.right = col_a <= col_b ? col_b_abs : col_a_abs;
  return e;
}

// Both corners must be of one kind, so "A1:B" is refused, and they may be given in either order.
// `edges` is written only on success.
std::optional<Rect> ParseA1Area(std::string_view text, AbsoluteEdges* edges = nullptr) {
  Cursor c{text};
  A1Part a{}, b{};
  if (!ReadA1Part(c, a)) return std::nullopt;
  bool range = false;
  if (c.Eat(':')) {
    if (!ReadA1Part(c, b)) return std::nullopt;
    range = true;
  }
  if (!c.AtEnd()) return std::nullopt;
  if (!range) {
    // A lone "A" or "5" is no reference in A1 style; a whole column or row needs the colon, as in
    // "A:A" or "5:5".
    if (a.kind != PartKind::Cell) return std::nullopt;
    b = a;
  }
  if (a.kind != b.kind) return std::nullopt;
  Rect r;
  switch (a.kind) {
    case PartKind::Cell:
      if (!InGrid(a.row, a.column) || !InGrid(b.row, b.column)) return std::nullopt;
      r = {static_cast<std::int32_t>(std::min(a.row, b.row)),
           static_cast<std::int32_t>(std::min(a.column, b.column)),
           static_cast<std::int32_t>(std::max(a.row, b.row)),
           static_cast<std::int32_t>(std::max(a.column, b.column))};
      break;
    case PartKind::Column:
      // Only the column was read, so row 1, which is in the grid, stands in for the missing
      // number, which is 0 and would fail the check.
      if (!InGrid(1, a.column) || !InGrid(1, b.column)) return std::nullopt;
      r = {1, static_cast<std::int32_t>(std::min(a.column, b.column)), MaxRows,
           static_cast<std::int32_t>(std::max(a.column, b.column))};
      break;
    case PartKind::Row:
      if (!InGrid(a.row, 1) || !InGrid(b.row, 1)) return std::nullopt;
      r = {static_cast<std::int32_t>(std::min(a.row, b.row)), 1,
           static_cast<std::int32_t>(std::max(a.row, b.row)), MaxColumns};
      break;
  }
  if (edges) *edges = EdgesOf(a.row, a.rowAbs, b.row, b.rowAbs, a.column, a.columnAbs, b.column, b.columnAbs);
  return r;
}

// One R1C1 coordinate after its letter: "", "n" or "[±n]" (a bare letter means the base row
// or column). Only "n" is absolute.
bool ReadR1C1Coord(Cursor& c, std::int64_t base, std::int64_t& out, bool& absolute) {
  absolute = false;
  if (c.Eat('[')) {
    bool neg = false;
    if (c.Eat('-'))
      neg = true;
    else
      c.Eat('+');
    std::int64_t n = 0;
    if (!ReadNumber(c, n)) return false;
    if (!c.Eat(']')) return false;
    // The result may be zero, negative or past the grid, for example "R[-3]" from row 2;
    // ParseR1C1Area checks the range once both corners are known.
    out = base + (neg ? -n : n);
    return true;
  }
  if (IsDigit(c.Peek())) {
    absolute = true;
    return ReadNumber(c, out);
  }
  out = base;
  return true;
}

struct R1C1Part {
  bool hasRow = false, hasColumn = false;
  std::int64_t row = 0, column = 0;
  bool rowAbs = true, columnAbs = true;
};

// Either letter may be absent, but not both. With base column 3, "R2C[-1]" gives row 2, absolute,
// and column 2, relative.
bool ReadR1C1Part(Cursor& c, R1C1Part& p, std::int32_t baseRow, std::int32_t baseCol) {
  p = {};
  if (c.Eat('R')) {
    p.hasRow = true;
    if (!ReadR1C1Coord(c, baseRow, p.row, p.rowAbs)) return false;
  }
  if (c.Eat('C')) {
    p.hasColumn = true;
    if (!ReadR1C1Coord(c, baseCol, p.column, p.columnAbs)) return false;
  }
  return p.hasRow || p.hasColumn;
}

// Unlike A1 style, one part alone may name a whole line: "R3" is all of row 3 and "C" the whole
// base column. Both corners must name the same directions, so "R1:C1" is refused.
std::optional<Rect> ParseR1C1Area(std::string_view text, std::int32_t baseRow, std::int32_t baseCol,
                                  AbsoluteEdges* edges = nullptr) {
  Cursor c{text};
  R1C1Part a, b;
  if (!ReadR1C1Part(c, a, baseRow, baseCol)) return std::nullopt;
  bool range = false;
  if (c.Eat(':')) {
    if (!ReadR1C1Part(c, b, baseRow, baseCol)) return std::nullopt;
    range = true;
  }
  if (!c.AtEnd()) return std::nullopt;
  if (!range) b = a;
  if (a.hasRow != b.hasRow || a.hasColumn != b.hasColumn) return std::nullopt;
  std::int64_t r1 = 1, r2 = MaxRows, c1 = 1, c2 = MaxColumns;
  if (a.hasRow) {
    r1 = std::min(a.row, b.row);
    r2 = std::max(a.row, b.row);
  }
  if (a.hasColumn) {
    c1 = std::min(a.column, b.column);
    c2 = std::max(a.column, b.column);
  }
  // The corners are in order by now, so checking the smallest and the largest covers everything
  // between them.
  if (!InGrid(r1, c1) || !InGrid(r2, c2)) return std::nullopt;
  if (edges)
    *edges = EdgesOf(a.row, !a.hasRow || a.rowAbs, b.row, !b.hasRow || b.rowAbs, a.column,
                     !a.hasColumn || a.columnAbs, b.column, !b.hasColumn || b.columnAbs);
  return Rect{static_cast<std::int32_t>(r1), static_cast<std::int32_t>(c1), static_cast<std::int32_t>(r2),
              static_cast<std::int32_t>(c2)};
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Up(a[i]) != Up(b[i])) return false;
  return true;
}

// Splits "prefix!area" where the prefix may be quoted; fills workbook and sheet. False for a
// malformed prefix.
bool SplitPrefix(std::string_view text, std::string& workbook, std::string& sheet, std::string_view& area) {
  // Text without a prefix succeeds with both names empty and the whole text as `area`.
  // "[Book1.xls]Sheet1!A1" gives "Book1.xls", "Sheet1" and "A1". `area` is a view into `text` and
  // must not outlive it.
  workbook.clear();
  sheet.clear();
  area = text;
  if (text.empty()) return true;
  std::string prefix;
  std::size_t bang;
  if (text.front() == '\'') {
    std::size_t i = 1;
    for (;; ++i) {
      if (i >= text.size()) return false;
      if (text[i] == '\'') {
        // Two apostrophes in a row stand for one inside the name, so 'It''s'!A1 names the sheet
        // It's; a single one ends the name and must be followed by "!".
        if (i + 1 < text.size() && text[i + 1] == '\'') {
          prefix += '\'';
          ++i;
          continue;
        }
        break;
      }
      prefix += text[i];
    }
    if (i + 1 >= text.size() || text[i + 1] != '!') return false;
    bang = i + 1;
  } else {
    bang = text.find('!');
    if (bang == std::string_view::npos) return true;
    prefix = std::string(text.substr(0, bang));
    // An unquoted sheet name holds no blanks or punctuation beyond "_", "." and a workbook part.
    for (char ch : prefix)
      if (!(IsAlpha(ch) || IsDigit(ch) || ch == '_' || ch == '.' || ch == '[' || ch == ']' ||
            static_cast<unsigned char>(ch) >= 0x80))
        return false;
  }
  if (!prefix.empty() && prefix.front() == '[') {
    const std::size_t close = prefix.find(']');
    if (close == std::string::npos) return false;
    workbook = prefix.substr(1, close - 1);
    prefix = prefix.substr(close + 1);
  }
  // A prefix has to name a sheet: "!A1" and "[Book1]!A1" are both refused.
  if (prefix.empty()) return false;
  sheet = prefix;
  area = text.substr(bang + 1);
  return true;
}

// Splits at "," outside quotes.
std::vector<std::string_view> SplitAreas(std::string_view text) {
  // A doubled apostrophe inside a quoted name flips `quoted` twice and so changes nothing. Empty
  // pieces are kept, and "A1," is therefore refused later, when the area parser meets the empty
  // text.
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'')
      quoted = !quoted;
    else if (text[i] == ',' && !quoted) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

// The base cell matters only for relative R1C1 parts. `areas` and `absolute` grow together, so
// equal indexes belong to the same area, and one bad area refuses the whole text.
std::optional<ParsedReference> ParseReference(std::string_view text, std::int32_t style, std::int32_t baseRow,
                                              std::int32_t baseColumn) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '=') text = TrimBlanks(text.substr(1));
  if (text.empty()) return std::nullopt;
  ParsedReference ref;
  bool first = true;
  for (std::string_view part : SplitAreas(text)) {
    part = TrimBlanks(part);
    std::string workbook, sheet;
    std::string_view area;
    if (!SplitPrefix(part, workbook, sheet, area)) return std::nullopt;
    if (first) {
      ref.workbook = workbook;
      ref.sheet = sheet;
      first = false;
    } else if (!sheet.empty() && (!EqualNoCase(sheet, ref.sheet) || !EqualNoCase(workbook, ref.workbook))) {
      // Later areas may leave out the prefix or must repeat the first one's: "Sheet1!A1,B2" is
      // accepted, "A1,Sheet1!B2" is not.
      return std::nullopt;
    }
    AbsoluteEdges edges;
    const auto rect =
        style == xl::R1C1 ? ParseR1C1Area(area, baseRow, baseColumn, &edges) : ParseA1Area(area, &edges);
    if (!rect) return std::nullopt;
    ref.areas.push_back(*rect);
    ref.absolute.push_back(edges);
  }
  return ref;
}

namespace {

std::string A1Row(std::int32_t row, bool abs) { return (abs ? "$" : "") + std::to_string(row); }
std::string A1Col(std::int32_t col, bool abs) { return (abs ? "$" : "") + ColumnLetters(col); }

// With base 5, a relative 3 is written "R[-2]", a relative 5 just "R" and an absolute 3 "R3", the
// forms ReadR1C1Coord reads back.
std::string R1C1Coord(char letter, std::int32_t value, bool abs, std::int32_t base) {
  std::string s(1, letter);
  if (abs) return s + std::to_string(value);
  if (value != base) s += "[" + std::to_string(value - base) + "]";
  return s;
}

// The whole grid goes as rows ("$1:$65536"), or as columns ("A:IV") when `gridAsColumns`.
std::string FormatAreaAs(const Rect& a, const AbsoluteEdges& e, std::int32_t style, std::int32_t baseRow,
                         std::int32_t baseCol, bool gridAsColumns) {
  // A rectangle covering the whole grid is both whole columns and whole rows; these two flags are
  // never true together, so exactly one form is chosen.
  const bool whole_cols = a.WholeColumns() && (!a.WholeRows() || gridAsColumns);
  const bool whole_rows = a.WholeRows() && !whole_cols;
  // One cell is written once, with its top-left edges.
  const bool one_cell = a.bottom == a.top && a.right == a.left && e.bottom == e.top && e.right == e.left;
  if (style == xl::R1C1) {
    if (whole_cols) {
      std::string s = R1C1Coord('C', a.left, e.left, baseCol);
      if (a.right != a.left || e.right != e.left) s += ":" + R1C1Coord('C', a.right, e.right, baseCol);
      return s;
    }
    if (whole_rows) {
      std::string s = R1C1Coord('R', a.top, e.top, baseRow);
      if (a.bottom != a.top || e.bottom != e.top) s += ":" + R1C1Coord('R', a.bottom, e.bottom, baseRow);
      return s;
    }
    std::string s = R1C1Coord('R', a.top, e.top, baseRow) + R1C1Coord('C', a.left, e.left, baseCol);
    if (!one_cell)
      s += ":" + R1C1Coord('R', a.bottom, e.bottom, baseRow) + R1C1Coord('C', a.right, e.right, baseCol);
    return s;
  }
  // Both ends are written even for one column ("A:A"), because a lone letter would not parse as an
  // A1 reference.
  if (whole_cols) return A1Col(a.left, e.left) + ":" + A1Col(a.right, e.right);
  if (whole_rows) return A1Row(a.top, e.top) + ":" + A1Row(a.bottom, e.bottom);
  std::string s = A1Col(a.left, e.left) + A1Row(a.top, e.top);
  if (!one_cell) s += ":" + A1Col(a.right, e.right) + A1Row(a.bottom, e.bottom);
  return s;
}

}  // namespace

std::string FormatArea(const Rect& area, bool rowAbsolute, bool columnAbsolute, std::int32_t style,
                       std::int32_t baseRow, std::int32_t baseCol) {
  return FormatAreaAs(area, AbsoluteEdges{rowAbsolute, columnAbsolute, rowAbsolute, columnAbsolute}, style,
                      baseRow, baseCol, false);
}

// A whole grid read as relative columns ("A:IV") is written so again.
std::string FormatArea(const Rect& a, const AbsoluteEdges& e, std::int32_t style, std::int32_t baseRow,
                       std::int32_t baseCol) {
  // When the whole grid is read as rows, its column edges default to absolute, so a relative left
  // or right edge tells that it was written as columns.
  return FormatAreaAs(a, e, style, baseRow, baseCol, !e.left || !e.right);
}

namespace {
// A name is quoted when SplitPrefix would refuse it bare, when it starts with a digit, or when it
// reads as a reference in either style. A sheet called "R" needs quotes, since that is a row in
// R1C1 style, while "A" does not.
bool NeedsQuotes(std::string_view name) {
  if (name.empty()) return true;
  if (IsDigit(name.front())) return true;
  for (char ch : name)
    if (!(IsAlpha(ch) || IsDigit(ch) || ch == '_' || ch == '.' || static_cast<unsigned char>(ch) >= 0x80))
      return true;
  // Names that read as references ("A1", "R1C1", "RC") need quotes.
  if (ParseReference(name, xl::A1) || ParseReference(name, xl::R1C1)) return true;
  return false;
}

std::string DoubleQuotes(std::string_view s) {
  std::string out;
  for (char ch : s) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  return out;
}
}  // namespace

// The apostrophes inside are doubled, so It's becomes 'It''s', which SplitPrefix turns back.
std::string QuoteSheetName(std::string_view name) {
  if (!NeedsQuotes(name)) return std::string(name);
  return "'" + DoubleQuotes(name) + "'";
}

std::string SheetPrefix(std::string_view workbook, std::string_view sheet) {
  if (workbook.empty()) return QuoteSheetName(sheet) + "!";
  const std::string joined = "[" + std::string(workbook) + "]" + std::string(sheet);
  // The parts are tested one by one because the brackets of the joined text would ask for quotes
  // every time. The quotes then go around both parts, as in '[My Book.xls]Sheet1'!.
  if (NeedsQuotes(workbook) || NeedsQuotes(sheet)) return "'" + DoubleQuotes(joined) + "'!";
  return joined + "!";
}

}  // namespace platform::host
