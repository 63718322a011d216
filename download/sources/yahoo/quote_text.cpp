/*
 * Turns quote pages and comma-separated quote records into labelled values and typed fields. For a
 * page, SnapshotRows or EcnRows first cuts out the right table, then a row loop pulls rows and
 * cells through Parser, which carries the reading position forward from call to call. Small text
 * helpers strip markup and split change cells, and QuoteFields types the resulting rows. Records
 * go through SplitQuoteRecord instead, and HeadlinePrice reads a single price without any table.
 * The procedures share no state; everything passes through arguments and results.
 */
#include "quote_text.h"

#include <cmath>

#include "cvdl/cdata.h"
#include "cvdl/library.h"
#include "platform/runtime/numtext.h"

namespace cvdl::yahoo {

namespace pa = platform::automation;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;

namespace {

// Only ASCII letters change, whatever the locale; other bytes, such as those of UTF-8 sequences,
// pass through.
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The rows of one summary table of a snapshot page.
std::vector<QuoteRow> SnapshotTable(std::string_view table) {
  std::vector<QuoteRow> rows;
  std::size_t position = 0;
  while (position + 1 < table.size()) {
    const std::string row = Parser(table, position, "TR");
    // An empty result means no further complete row, and Parser may not have moved the position,
    // so the loop has to end here. A row with nothing between its tags ends it too.
    if (row.empty()) break;
    std::size_t cell = 0;
    // Parser leaves `cell` behind the closing TH, so the TD search below finds the value that
    // follows the label.
    std::string label = ParserTD(Parser(row, cell, "TH"));
    label = ReplaceAll(ReplaceAll(label, ":", ""), "&amp;", "&");
    // The raw cell is kept beside the stripped one because the down arrow shows only in an image's
    // alt attribute, which ParserTD removes.
    const std::string raw = Parser(row, cell, "TD");
    const std::string value = ParserTD(raw);
    if (EqualNoCase(label, "change")) {
      const std::string sign = raw.find("alt=\"Down\"") != npos ? "-" : "";
      const std::string_view trimmed = TrimBlanks(value);
      // With the down arrow, "0.52 (1.23%)" gives the rows "-0.52" and "-1.23".
      rows.push_back({label, sign + AbsChange(trimmed)});
      rows.push_back({label + "%", sign + PercentChange(trimmed)});
    } else {
      rows.push_back({std::move(label), value});
    }
  }
  if (rows.empty()) rows.push_back({});
  return rows;
}

// Each entry in `tags` removes one opening tag at most, so a list names "span" as often as spans
// may be nested in the cell. Closing span tags all go at the end.
std::string RemoveSpans(std::string value, std::initializer_list<std::string_view> tags) {
  for (const std::string_view tag : tags) value = DeleteInputStr(value, tag);
  return ReplaceAll(value, "</span>", "");
}

// The rows of the quote table of an ECN page.
std::vector<QuoteRow> EcnTable(std::string_view table) {
  std::vector<QuoteRow> rows;
  std::size_t position = 0;
  while (position + 1 < table.size()) {
    const std::string row = Parser(table, position, "TR");
    if (row.empty()) break;
    std::size_t cell = 0;
    std::string label = ReplaceAll(Parser(row, cell, "td"), ":", "");
    // Skipping is harmless to the loop, since `position` already stands behind this row.
    if (label.empty()) continue;
    const std::string key = Lower(label);
    if (key == "change") {
      const std::string value = RemoveSpans(Parser(row, cell, "td"), {"img", "span", "span", "span"});
      const std::string_view trimmed = TrimBlanks(value);
      rows.push_back({label, AbsChange(trimmed)});
      rows.push_back({label + "%", PercentChange(trimmed)});
    } else if (key != "bid" && key != "ask") {
      if (label.find("http//") != npos) continue;
      rows.push_back({std::move(label), RemoveSpans(Parser(row, cell, "td"), {"span"})});
    } else {
      std::string value = RemoveSpans(Parser(row, cell, "td"), {"span", "price", "span", "span"});
      value = ReplaceAll(ReplaceAll(value, "</price>", ""), "\n", "");
      // Pairs of tabs go first and a leftover one becomes a blank: three tabs end as one space.
      value = ReplaceAll(ReplaceAll(value, "\t\t", ""), "\t", " ");
      rows.push_back({std::move(label), std::move(value)});
    }
  }
  if (rows.empty()) rows.push_back({});
  return rows;
}

}  // namespace

std::size_t FindLastNoCase(std::string_view text, std::string_view find, std::size_t before) {
  if (find.empty() || text.size() < find.size() || before == 0) return npos;
  // Starts at the last place where `find` both fits and begins before `before`: in a text of 10
  // with a `find` of 3 and `before` 20, that is min(19, 7) = 7. The guards above keep both
  // subtractions from wrapping.
  std::size_t i = std::min(before - 1, text.size() - find.size());
  for (;; --i) {
    if (MatchesNoCaseAt(text, i, find)) return i;
    // Tested before the decrement, because an unsigned index would wrap below 0.
    if (i == 0) return npos;
  }
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && MatchesNoCaseAt(a, 0, b);
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view find, std::string_view with) {
  if (find.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t p = 0;
  // The search goes on in the original text behind the last match, so inserted text is not
  // searched again and a `with` that contains `find` cannot loop.
  for (std::size_t q = FindNoCase(text, find); q != npos; q = FindNoCase(text, find, p)) {
    out.append(text, p, q - p);
    out.append(with);
    p = q + find.size();
  }
  out.append(text, p, npos);
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerChar(c);
  return out;
}

std::string Parser(std::string_view text, std::size_t& position, std::string_view tag, bool* complete) {
  if (complete) *complete = false;
  const std::string open = "<" + std::string(tag);
  const std::size_t p = FindNoCase(text, open, position);
  if (p == npos) {
    position += 1;
    return {};
  }
  const std::size_t q = text.find('>', p + 1);
  if (q == npos) return {};
  const std::string close = "</" + std::string(tag) + ">";
  const std::size_t r = FindNoCase(text, close, q);
  if (r == npos) return {};
  // For "<tr><td>5</td></tr>" and tag "TR", q is 3 and r is 14: the result is "<td>5</td>" and the
  // position becomes 19.
  position = r + close.size();
  if (complete) *complete = true;
  return std::string(text.substr(q + 1, r - q - 1));
}

std::string ParserTD(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t p = text.find('<', i);
    if (p == npos) break;
    const std::size_t g = text.find('>', p + 1);
    if (g == npos) break;  // an unclosed "<" stays, with what follows it
    out.append(text, i, p - i);
    i = g + 1;
  }
  out.append(text, i, npos);
  return out;
}

std::string DeleteInputStr(std::string_view text, std::string_view tag) {
  const std::string open = "<" + std::string(TrimBlanks(tag)) + " ";
  const std::size_t p = FindNoCase(text, open);
  if (p == npos) return std::string(text);
  const std::size_t g = text.find('>', p + 1);
  if (g == npos) return std::string(text);
  std::string out(text.substr(0, p));
  out.append(text, g + 1, npos);
  return out;
}

std::string AbsChange(std::string_view text) {
  const std::size_t p = text.find('(');
  if (p == npos) return "0";
  // Walks back from "(" to the nearest digit, which drops blanks between the amount and the
  // bracket.
  for (std::size_t k = p; k > 0; --k) {
    const char c = text[k - 1];
    if (c >= '0' && c <= '9') return std::string(text.substr(0, k));
  }
  return std::string(text.substr(0, 1));
}

std::string PercentChange(std::string_view text) {
  const std::size_t p1 = text.find('(');
  const std::size_t p2 = text.find(')');
  // The last test keeps the length below from wrapping: "()" has p2 = p1 + 1 and gives "0".
  if (p1 == npos || p2 == npos || p2 < p1 + 2) return "0";
  // The length leaves out the character before ")", normally the percent sign: in "0.52 (1.23%)"
  // p1 is 5 and p2 is 11, so four characters from 6 give "1.23".
  return std::string(text.substr(p1 + 1, p2 - p1 - 2));
}

double ToNumber(std::string_view text) {
  const std::string separator = DecimalSeparator();
  const std::string local = separator == "." ? std::string(text) : ReplaceAll(text, ".", separator);
  return platform::runtime::ParseNumber(local).value_or(0.0);
}

bool IsNumber(std::string_view text) { return platform::runtime::IsNumericText(text); }

std::vector<std::string> SplitQuoteRecord(std::string_view reply) {
  std::vector<std::string> values;
  std::string value;
  bool quoted = false;
  // Tells an empty line from a line whose last value is empty. "a," gives "a" and "", while the
  // "\n" of a "\r\n" pair adds nothing because "\r" has already closed the line.
  bool line_open = false;  // the current line has given something
  for (std::size_t i = 0; i < reply.size(); ++i) {
    const char c = reply[i];
    if (quoted) {
      if (c != '"') {
        value += c;
      } else if (i + 1 < reply.size() && reply[i + 1] == '"') {
        value += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
      // Set even if nothing stands between the quotes, so a line of just "" still gives one empty
      // value.
      line_open = true;
    } else if (c == ',') {
      values.push_back(std::move(value));
      value.clear();
      line_open = true;
    } else if (c == '\r' || c == '\n') {
      if (line_open) values.push_back(std::move(value));
      value.clear();
      line_open = false;
    } else {
      value += c;
      line_open = true;
    }
  }
  if (line_open) values.push_back(std::move(value));
  return values;
}

QuoteRows SnapshotRows(std::string_view page, std::string_view marker) {
  const std::size_t p = FindNoCase(page, marker);
  if (p == npos) return std::nullopt;
  const std::size_t e = FindNoCase(page, "</TABLE>", p + 7);
  if (e == npos) return std::nullopt;
  // The 8 is the length of "</TABLE>", so the closing tag is part of the piece handed on.
  std::vector<QuoteRow> rows = SnapshotTable(page.substr(p, e - p + 8));
  // The summary goes on in a second table only when that one follows closely.
  const std::size_t q = FindNoCase(page, "<TABLE", e);
  if (q == npos || q >= e + 40) return rows;
  const std::size_t e2 = FindNoCase(page, "</TABLE>", q + 7);
  // An unfinished second table does not cost the rows of the first.
  if (e2 == npos) return rows;
  for (QuoteRow& row : SnapshotTable(page.substr(q, e2 - q + 8))) rows.push_back(std::move(row));
  return rows;
}

QuoteRows EcnRows(std::string_view page) {
  const std::size_t p = FindNoCase(page, "Last Trade");
  if (p == npos) return std::nullopt;
  // Looks backwards from the cell text for the nearest table start, so earlier tables on the page
  // are passed over.
  const std::size_t t = FindLastNoCase(page, "<TABLE ID", p);
  if (t == npos) return std::nullopt;
  const std::size_t e = FindNoCase(page, "</TABLE>", t);
  if (e == npos) return std::nullopt;
  return EcnTable(page.substr(t, e - t + 8));
}

std::optional<std::string> HeadlinePrice(std::string_view page) {
  std::size_t start = npos;
  // The first marker found decides; if no price can be read behind it, the second is not tried.
  for (const std::string_view marker :
       {std::string_view("time_rtq_ticker"), std::string_view("yfi_rt_quote_summary_rt_top")}) {
    const std::size_t m = page.find(marker);
    if (m != npos) {
      start = m + marker.size();
      break;
    }
  }
  if (start == npos) return std::nullopt;
  const std::size_t end = page.find("</span>", start);
  if (end == npos) return std::nullopt;
  const std::string_view stretch = page.substr(start, end - start);
  // The price is what follows the last tag before "</span>", so nested opening tags do not matter:
  // a stretch ending in ">1,234.50" gives "1234.50".
  const std::size_t k = stretch.rfind('>');
  if (k == npos) return std::nullopt;
  return ReplaceAll(stretch.substr(k + 1), ",", "");
}

Ref<CDataFields> QuoteFields(const std::vector<QuoteRow>& rows, const QuoteFieldRules& rules) {
  auto fields = MakeRef<CDataFields>();
  const std::string separator = DecimalSeparator();
  for (const QuoteRow& row : rows) {
    const std::string key = Lower(row.Label);
    if (key.empty()) continue;
    auto field = MakeRef<CDataField>();
    field->Name(row.Label);
    // Done before the number tests, so "N/A" in a numeric field becomes the number 0 and "1,234"
    // becomes "1234".
    const std::string text = ReplaceAll(ReplaceAllNoCase(row.Value, "N/A", "0"), ",", "");
    bool numeric_key = false;
    for (const std::string_view numeric : rules.NumericKeys) numeric_key = numeric_key || key == numeric;
    if (numeric_key && IsNumber(text)) {
      field->DataType(cvdlDataTypeDecimal);
      field->Data(Variant(ToNumber(text)));
    } else if (rules.VolumeAsLong && key == "volume" && IsNumber(text)) {
      // A whole number, kept as a double so that no volume is too large for it.
      field->DataType(cvdlDataTypeLong);
      field->Data(Variant(std::nearbyint(ToNumber(text))));
    } else if (numeric_key || (rules.VolumeAsLong && key == "volume")) {
      // A field meant as a number whose text does not read as one is kept as text, its dots
      // untouched.
      field->DataType(cvdlDataTypeString);
      field->Data(Variant(text));
    } else {
      field->DataType(cvdlDataTypeString);
      // Other texts show the user's separator: where that is a comma, "0.52" becomes "0,52".
      field->Data(Variant(separator == "." ? text : ReplaceAll(text, ".", separator)));
    }
    fields->Add(field.get(), Variant(row.Label));
  }
  return fields;
}

}  // namespace cvdl::yahoo
