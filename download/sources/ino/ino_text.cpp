/*
 * Cuts table rows and cells out of page text and converts cell text to numbers and dates. A source
 * finds its table with NthTable, takes rows from it with Parser, which moves a position forward
 * through the text, and then splits each row at its closing cell tags; KeepTableRow does this last
 * part for a whole row. Nothing is kept between calls: the caller owns the text, the position and
 * the collected rows. The traced procedures wrap untraced ones or do their work inside a traced
 * step, under the owner's name.
 */
#include "ino_text.h"

#include <optional>

#include "common/traced_procedure.h"
#include "cvdl/library.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"

namespace cvdl::ino {

namespace {

// Folds ASCII letters alone, so other bytes compare exactly and no locale plays a part.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string TraceName(const std::string& owner, const char* procedure) {
  return "cvdl." + owner + "." + procedure;
}

}  // namespace

std::string RemoveAll(std::string_view text, std::initializer_list<std::string_view> finds) {
  std::string out(text);
  for (const std::string_view find : finds)
    if (out.find(find) != npos) out = ReplaceAll(out, find, "");
  return out;
}

// The pieces are views into `text`, so it must outlive them. `delimiter` must not be empty, or the
// search would never advance. "a</TD>b</TD>" split at "</TD>" gives "a", "b" and "": text that
// ends with the delimiter leaves an empty last piece, which callers drop.
std::vector<std::string_view> SplitAt(std::string_view text, std::string_view delimiter) {
  std::vector<std::string_view> pieces;
  std::size_t p = 0;
  for (std::size_t q = text.find(delimiter); q != npos; q = text.find(delimiter, p)) {
    pieces.push_back(text.substr(p, q - p));
    p = q + delimiter.size();
  }
  pieces.push_back(text.substr(p));
  return pieces;
}

std::string_view BehindTag(std::string_view piece) {
  const std::size_t k = piece.find('>');
  return k == npos ? piece : piece.substr(k + 1);
}

std::size_t NthTable(std::string_view page, int ordinal) {
  std::size_t p = page.find("<TABLE");
  if (p == npos) return npos;
  for (int count = 0; count < ordinal; ++count) {
    p = page.find("<TABLE", p + 7);
    if (p == npos) return npos;
  }
  return p;
}

std::string Parser(const std::string& owner, std::string_view text, std::int64_t& position,
                   std::string_view tag, bool* complete) {
  common::TracedProcedure frame(ErrHandler(), TraceName(owner, "Parser"));
  std::string result;
  bool found = false;
  frame.Step([&] {
    // Turns the 1-based position into an index; zero or a negative position starts at the front.
    const std::size_t from = position > 0 ? static_cast<std::size_t>(position - 1) : 0;
    const std::string open = "<" + std::string(tag);
    // The tag is searched without its ">", so attributes are allowed, and so is a longer tag name
    // that begins the same way.
    const std::size_t p = FindNoCase(text, open, from);
    if (p == npos) {
      position += 1;
      return;
    }
    const std::size_t q = text.find('>', p + 1);
    if (q == npos) return;
    const std::string close = "</" + std::string(tag) + ">";
    // Takes the first closing tag behind the opening one, so an element that holds another of the
    // same tag ends at the inner closing tag.
    const std::size_t r = FindNoCase(text, close, q);
    if (r == npos) return;
    result.assign(text.substr(q + 1, r - q - 1));
    // The first term is the index just behind the closing tag, and 1 makes it 1-based. For
    // "<TR>ab</TR>c" from position 1, the closing tag is at index 6, the result is "ab" and the
    // position becomes 6 + 5 + 1 = 12, the place of "c".
    position = static_cast<std::int64_t>(r + close.size()) + 1;
    found = true;
  });
  if (complete) *complete = found;
  return frame.Result(std::move(result));
}

// Works in one pass over two parts seen as a single string: `out`, the text kept so far, and
// `text` from `i`, still unread. A removal shortens `out`, advances `i`, or does both, which
// avoids copying the rest each time. With "<A" and ">", "x<A href>y</A>" becomes "xy".
std::string DeleteSTRText(std::string_view text, std::string_view start, std::string_view end) {
  if (start.empty() || end.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  bool removed = false;
  std::size_t i = 0;  // the part of `text` not yet read
  // The character at `k` of what is left: the kept text followed by the unread rest.
  auto at = [&](std::size_t k) { return k < out.size() ? out[k] : text[i + (k - out.size())]; };
  auto length = [&] { return out.size() + (text.size() - i); };
  auto matches = [&](std::size_t k, std::string_view find) {
    if (length() < k + find.size()) return false;
    for (std::size_t m = 0; m < find.size(); ++m)
      if (Lower(at(k + m)) != Lower(find[m])) return false;
    return true;
  };
  // Removes from `k` (a place in the kept text, or its end) through the first `end` at or
  // after it; false when there is none.
  auto remove_from = [&](std::size_t k) {
    // Looks in the kept text first, where a match may run on into the unread part, and then in the
    // unread part. The place found counts in the joined string, hence the conversion with
    // out.size() and `i`.
    std::size_t q = npos;
    for (std::size_t m = k; m < out.size() && q == npos; ++m)
      if (matches(m, end)) q = m;
    if (q == npos) {
      const std::size_t t = FindNoCase(text, end, i + (k > out.size() ? k - out.size() : 0));
      if (t == npos) return false;
      q = out.size() + (t - i);
    }
    const std::size_t stop = q + end.size();
    if (stop <= out.size()) {
      out.erase(k, stop - k);
    } else {
      // `i` must advance before `out` is cut, because the number of unread characters to drop is
      // counted from the old size of `out`.
      i += stop - out.size();
      out.resize(k);
    }
    removed = true;
    return true;
  };
  // After a removal: a start text that now runs across the gap goes as well.
  auto close_gap = [&] {
    for (bool again = true; again;) {
      again = false;
      // A start text across the gap must begin within the last start.size() - 1 kept characters.
      // In "<<Ax>A y>z" with "<A" and ">", removing "<Ax>" leaves "<" before "A y>z"; the new "<A"
      // is found at index 0 and removed through its ">", leaving "z".
      const std::size_t tail = start.size() - 1;
      for (std::size_t k = out.size() > tail ? out.size() - tail : 0; k < out.size(); ++k) {
        if (!matches(k, start)) continue;
        if (!remove_from(k)) return false;
        again = true;
        break;
      }
    }
    return true;
  };
  while (i < text.size()) {
    const std::size_t p = FindNoCase(text, start, i);
    if (p == npos) break;
    out.append(text, i, p - i);
    i = p;
    // A start without an end stops the whole pass; the line below the loop then appends what is
    // unread.
    if (!remove_from(out.size()) || !close_gap()) break;
  }
  out.append(text, i, npos);
  if (removed && out.find("</A>") != npos) out = ReplaceAll(out, "</A>", "");
  return out;
}

std::string DeleteSTR(const std::string& owner, std::string_view text, std::string_view start,
                      std::string_view end) {
  common::TracedProcedure frame(ErrHandler(), TraceName(owner, "DeleteSTR"));
  std::string result;
  frame.Step([&] { result = DeleteSTRText(text, start, end); });
  return frame.Result(std::move(result));
}

double NumberOf(std::string_view text) {
  const std::string separator = DecimalSeparator();
  // Where the decimal separator is a comma, "12.5" is read as "12,5".
  const std::string local = separator == "." ? std::string(text) : ReplaceAll(text, ".", separator);
  return platform::runtime::ParseNumber(local).value_or(0.0);
}

double ToNumber(const std::string& owner, std::string_view text) {
  common::TracedProcedure frame(ErrHandler(), TraceName(owner, "ToNumber"));
  double result = 0;
  frame.Step([&] { result = NumberOf(text); });
  return frame.Result(result);
}

double DateOf(std::string_view text) { return platform::runtime::ParseDate(text).value_or(0.0); }

double GetExpiration(const std::string& owner, std::string_view text) {
  common::TracedProcedure frame(ErrHandler(), TraceName(owner, "GetExpiration"));
  double result = 0;
  frame.Step([&] { result = DateOf(text); });
  return frame.Result(result);
}

double MonthYearOf(std::string_view text) {
  static constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
  const std::string_view t = TrimBlanks(text);
  // Three letters, a blank and two digits make exactly six characters; this test also guards the
  // fixed indexes used below.
  if (t.size() != 6 || t[3] != ' ') return 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(t[4]) || !digit(t[5])) return 0;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (int m = 0; m < 12; ++m) {
    const char* name = kMonths[m];
    if (lower(t[0]) != name[0] || lower(t[1]) != name[1] || lower(t[2]) != name[2]) continue;
    const int yy = (t[4] - '0') * 10 + (t[5] - '0');
    return platform::runtime::DateSerial(yy < 30 ? 2000 + yy : 1900 + yy, m + 1, 1);
  }
  return 0;
}

double OptionExpiration(const std::string& owner, std::string_view text) {
  common::TracedProcedure frame(ErrHandler(), TraceName(owner, "GetExpiration"));
  double result = 0;
  frame.Step([&] {
    result = MonthYearOf(text);
    // Zero from MonthYearOf means that the text was not in its form, so the general date reading
    // gets a try.
    if (result == 0) result = DateOf(text);
  });
  return frame.Result(result);
}

void KeepTableRow(const std::string& owner, std::string row, std::size_t columns,
                  std::vector<std::vector<std::string>>& kept) {
  // The tags are removed in exactly this spelling and case; a differently written font tag stays
  // in the cell text.
  row = RemoveAll(row, {"<FONT COLOR=\"#339933\">", "<FONT COLOR=\"#CC3333\">", "<FONT COLOR=\"#000000\">",
                        "</FONT>", "<BR>"});
  row = ReplaceAll(row, "&nbsp;", " ");
  row = DeleteSTR(owner, row, "<A", ">");
  const std::size_t first = row.find("<TD");
  const std::size_t last = row.rfind("</TD>");
  if (first == std::string::npos || last == std::string::npos || last < first) return;
  // Cuts from the first opening to the last closing cell tag, whose 5 characters are included so
  // that the split leaves an empty last piece to drop.
  std::vector<std::string_view> cells =
      SplitAt(std::string_view(row).substr(first, last + 5 - first), "</TD>");
  cells.pop_back();  // the empty text behind the last "</TD>"
  if (cells.size() >= columns) {
    std::vector<std::string>& line = kept.emplace_back(columns);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c >= columns) platform::automation::RaiseError(platform::automation::errnum::SubscriptOutOfRange);
      // BehindTag drops the "<TD ...>" that still leads each piece.
      line[c] = std::string(BehindTag(cells[c]));
    }
  } else if (!cells.empty()) {
    if (FindNoCase(cells[0], "All quotes are") != npos || FindNoCase(cells[0], "<script") != npos) return;
    const std::string_view name = TrimBlanks(BehindTag(cells[0]));
    // The name goes into column 0 and the other columns stay empty, so the line has full width:
    // with nine columns, a single cell "Grains" gives "Grains" and eight empty texts.
    if (!name.empty()) kept.emplace_back(columns)[0] = std::string(name);
  }
}

}  // namespace cvdl::ino
