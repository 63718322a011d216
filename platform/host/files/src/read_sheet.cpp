#include "read_sheet.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <orcus/parser_global.hpp>

#include "platform/automation/error.h"
#include "platform/host/range.h"
#include "platform/runtime/dates.h"
#include "read_limits.h"

namespace platform::host::files::reading {

void SheetView::set_sheet_active() { factory_.active = &ws_; }

void SheetImport::set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour,
                                int minute, double second) {
  // Kept as the sheet's serial, as a number cell holds it; a date format turns it back.
  double d = 0;
  if (year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31)
    d = platform::runtime::DateSerial(year, month, day) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  Put(row, col) = detail::DateToSerial(d, factory_.date1904());
}

std::string SheetImport::Where(ss::row_t row, ss::col_t col) const {
  std::string where = "the cell ";
  if (row >= 0 && col >= 0 && row < MaxRows && col < MaxColumns)
    where += ColumnLetters(col + 1) + std::to_string(row + 1);
  else
    where += "at row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1);
  where += " of sheet '" + ws_->Name() + "'";
  const auto& parts = factory_.Parts();
  if (auto it = parts.find(ws_->Name()); it != parts.end()) where += " (part " + it->second + ")";
  return where;
}

SheetImport::SheetImport(Factory& f, const Ref<Worksheet>& ws)
    : factory_(f),
      ws_(ws),
      view_(f, *ws),
      properties_(*ws),
      formula_(*this),
      array_(*this),
      names_(f.pending, ws.get()) {
  if (const SheetFacts* facts = f.FactsOf(ws->Name())) numbers_ = &facts->numbers;
}

void SheetImport::set_string(ss::row_t row, ss::col_t col, ss::string_id_t index) {
  const auto& s = factory_.strings.strings;
  if (index >= s.size()) Damaged("a cell of sheet '" + ws_->Name() + "' refers to a text that is missing");
  Variant& v = Put(row, col);
  if (factory_.strings.cut.count(index) && factory_.cutCells++ == 0)
    factory_.firstCutCell = "'" + ws_->Name() + "'!" + ColumnLetters(col + 1) + std::to_string(row + 1);
  v = s[index];  // an empty text too: the cell holds it, as the file does
}

// liborcus reads the styles after the sheets: until then cells, rows and columns hold the
// package's cell format numbers, which Complete turns into the model's styles.
void SheetImport::set_format(ss::row_t row, ss::col_t col, std::size_t xf) {
  // A cell beyond the grid that holds a format alone is left out (one with a value is not).
  if (row >= 0 && col >= 0 && (row >= MaxRows || col >= MaxColumns)) {
    factory_.droppedFormats = true;
    return;
  }
  Touch(row, col).style = static_cast<StyleId>(std::min<std::size_t>(xf, 0xffffffffu));
}

void SheetImport::set_format(ss::row_t rs, ss::col_t cs, ss::row_t re, ss::col_t ce, std::size_t xf) {
  if (rs < 0 || cs < 0 || re < rs || ce < cs) return;
  const auto style = static_cast<StyleId>(std::min<std::size_t>(xf, 0xffffffffu));
  re = std::min(re, MaxRows - 1);
  ce = std::min(ce, MaxColumns - 1);
  if (rs >= MaxRows || cs >= MaxColumns) return;
  if (rs == 0 && re == MaxRows - 1) {
    for (ss::col_t c = cs; c <= ce; ++c) ws_->Store().SetColumnStyle(c + 1, style);
    return;
  }
  if (cs == 0 && ce == MaxColumns - 1) {
    for (ss::row_t r = rs; r <= re; ++r) ws_->Store().SetRowStyle(r + 1, style);
    return;
  }
  if (static_cast<std::int64_t>(re - rs + 1) * (ce - cs + 1) > 1000000) return;
  for (ss::row_t r = rs; r <= re; ++r)
    for (ss::col_t c = cs; c <= ce; ++c) set_format(r, c, xf);
}

namespace {

// What a copy of a parsed formula takes in memory, about: its nodes, their texts and its
// references, with the allocation of the formula itself.
std::uint64_t NodeBytes(const FormulaNode& n) {
  std::uint64_t bytes = sizeof(FormulaNode) + n.text.capacity() + n.prefix.capacity();
  for (const FormulaNode& a : n.args) bytes += NodeBytes(a);
  return bytes;
}
std::uint64_t FormulaBytes(const Formula& f) {
  return sizeof(Formula) + NodeBytes(f.root) + f.refs.size() * sizeof(FormulaRef);
}

}  // namespace

// A formula that is an error value alone stands for that error as a constant.
bool ErrorAlone(const Formula& f) { return f.root.kind == FormulaNode::Kind::Error && f.refs.empty(); }

void SheetImport::CountFollower(const Shared& master) {
  factory_.followerBytes += master.bytes;
  ++factory_.followers;
  if (factory_.followerBytes > kMaxFollowerBytes)
    Damaged("the " + std::to_string(factory_.followers) +
            " cells that follow its shared formulas would take more than " +
            std::to_string(kMaxFollowerBytes >> 20) + " MB of memory (the sheet '" + ws_->Name() +
            "' reaches past them)");
}

void FormulaImport::commit() {
  const ss::row_t row = row_;
  const ss::col_t col = col_;
  std::string text = std::move(text_);
  const auto shared = shared_;
  Variant result = std::move(result_);
  text_.clear();
  shared_.reset();
  result_ = Variant();
  Cell& cell = sheet_.Touch(row, col);
  Worksheet& ws = sheet_.Sheet();
  std::unique_ptr<Formula> f;
  // A shared formula's follower may hold white space alone: it is the follower all the same.
  if (shared && text.find_first_not_of(" \t\r\n") == std::string::npos) text.clear();
  if (!text.empty()) {
    try {
      f = detail::ParseFormula("=" + text, ws, row + 1, col + 1, xl::A1, false);
    } catch (const platform::automation::Error&) {
      // A formula the model cannot hold (table references and the like) keeps its last value,
      // and its text goes back into the file while the cell keeps that value.
      f.reset();
      files::KeepFormula(ws, static_cast<std::int32_t>(row + 1), static_cast<std::int32_t>(col + 1), text,
                         Variant());
    }
    if (f && shared) sheet_.shared[*shared] = {*f, row + 1, col + 1, FormulaBytes(*f)};
  } else if (shared) {
    if (auto it = sheet_.shared.find(*shared); it != sheet_.shared.end()) {
      sheet_.CountFollower(it->second);
      f = std::make_unique<Formula>(it->second.formula);
      detail::OffsetRelative(*f, row + 1 - it->second.row, col + 1 - it->second.col);
    } else {
      files::NoteSheetLoss(ws, {"unreadable formula", "unreadable formulas"});
    }
  }
  if (f && ErrorAlone(*f)) {
    cell.formula.clear();
    cell.value = detail::ParseEntry(text, false).value;
    return;
  }
  if (f) {
    // The result saved with the formula is what the cell shows until a calculation.
    f->savedResult = !result.IsEmpty();
    if (f->savedResult && ws.Book()) ws.Book()->HasSavedResults = true;
    cell.formula = FormulaSlot(std::move(f));
  } else {
    cell.formula.clear();
  }
  cell.value = std::move(result);
}

void ArrayImport::set_result_value(ss::row_t row, ss::col_t col, double value) {
  Result(row, col) = sheet_.Number(range_.first.row + row, range_.first.column + col, value);
}

void FormulaImport::set_result_value(double value) {
  // An empty saved result (<v></v>, as openpyxl writes every formula) reaches here as no number:
  // the formula has no saved result, and a calculation gives it one.
  if (std::isnan(value)) {
    result_ = Variant();
    return;
  }
  result_ = sheet_.Number(row_, col_, value);
}

void ArrayImport::commit() {
  const ss::range_t range = range_;
  std::string text = std::move(text_);
  auto results = std::move(results_);
  text_.clear();
  results_.clear();
  const ss::address_t& a = range.first;
  const ss::address_t& b = range.last;
  if (a.row < 0 || a.column < 0 || b.row < a.row || b.column < a.column)
    Damaged("the sheet '" + sheet_.Sheet().Name() + "' holds an array formula over no cells");
  // Touching the corners checks the block against the grid.
  sheet_.Touch(a.row, a.column);
  sheet_.Touch(b.row, b.column);
  for (auto& [at, value] : results) {
    const ss::row_t row = a.row + at.first;
    const ss::col_t col = a.column + at.second;
    if (row > b.row || col > b.column) continue;
    Cell& cell = sheet_.Touch(row, col);
    cell.formula.clear();
    cell.value = std::move(value);
  }
  if (text.empty()) return;
  const Rect area{a.row + 1, a.column + 1, b.row + 1, b.column + 1};
  // Overlaps are looked for once the part is read (CheckArrayOverlaps).
  sheet_.Sheet().arrayFormulas.push_back({area, std::move(text)});
}

namespace {

// Error and logical results of formula cells (t="e", t="b"), which liborcus 0.17 passes on as
// no result: found in the text, they become the saved results of the formulas read, whatever
// the function, so that the cell shows them until a calculation.
// A text cell without a formula (t="str", as some writers store every text) is passed on as
// nothing at all: found the same way, it gets its text.
void CollectTypedValues(std::string_view part, std::string_view type, SheetFacts& facts) {
  const std::string marker = " t=\"" + std::string(type) + "\"";
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = part.find(marker, pos);
    if (hit == std::string_view::npos) break;
    pos = hit + marker.size();
    const std::size_t open = part.rfind('<', hit);
    const std::size_t tag_end = part.find('>', hit);
    if (open == std::string_view::npos || tag_end == std::string_view::npos) break;
    const std::string_view tag = part.substr(open + 1, hit - open - 1);
    const std::size_t space = tag.find_first_of(" \t\r\n");
    const std::string_view name = tag.substr(0, space);
    if (!(name == "c" || (name.size() > 2 && name.substr(name.size() - 2) == ":c")) ||
        part[tag_end - 1] == '/')
      continue;
    const std::string prefix(name.substr(0, name.size() - 1));
    const std::size_t close = part.find("</" + prefix + "c>", tag_end);
    if (close == std::string_view::npos) break;
    const std::string_view body = part.substr(tag_end + 1, close - tag_end - 1);
    const std::size_t v = body.find("<" + prefix + "v>");
    const bool formula = body.find("<" + prefix + "f") != std::string_view::npos;
    if (v == std::string_view::npos || (!formula && type == "b")) continue;
    const std::size_t v_end = body.find('<', v + prefix.size() + 3);
    std::string text(body.substr(v + prefix.size() + 3,
                                 v_end == std::string_view::npos ? 0 : v_end - v - prefix.size() - 3));
    // The cell's reference may stand after its type (as some writers order them).
    const std::string_view reference = TagAttribute(part.substr(open + 1, tag_end - open - 1), "r");
    const auto at = ParseReference(reference, xl::A1);
    if (!at || at->areas.size() != 1) continue;
    facts.typedValues.push_back(
        {type == "str" ? 's' : type[0], formula, at->areas[0].top, at->areas[0].left, std::move(text)});
  }
}

// A date, a time or both in ISO 8601 (2021-01-01, 2021-01-01T10:10:10.5, 10:10:10), as the
// sheet's serial; none for another text.
std::optional<double> IsoDate(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double sec = 0;
  std::string s(text.substr(0, 40));
  if (!s.empty() && s.back() == 'Z') s.pop_back();
  int used = 0;
  double serial = 0;
  const char* rest = s.c_str();
  if (std::sscanf(rest, "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3) {
    if (y < 1900 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    serial = platform::runtime::DateSerial(y, mo, d);
    rest += used;
    if (*rest == '\0') return detail::DateToSerial(serial, false);
    if (*rest != 'T') return std::nullopt;
    ++rest;
  }
  used = 0;
  if (std::sscanf(rest, "%2d:%2d:%lf%n", &h, &mi, &sec, &used) < 3 || rest[used] != '\0' || h < 0 || h > 23 ||
      mi < 0 || mi > 59 || !(sec >= 0 && sec < 61))
    return std::nullopt;
  return detail::DateToSerial(serial + (h * 3600.0 + mi * 60.0 + sec) / 86400.0, false);
}

void ApplyTypedValue(Worksheet& ws, const SheetFacts::TypedValue& t) {
  if (!t.formula) {
    // A constant: a text, a date (t="d", which liborcus passes on as nothing), or an error
    // value (as a cell holding a picture shows #VALUE!).
    Variant constant;
    if (t.type == 's') {
      constant = DecodeEscapes(XmlText(t.text));
    } else if (t.type == 'd') {
      const auto serial = IsoDate(XmlText(t.text));
      if (!serial) return;
      constant = *serial;
    } else {
      constant = detail::ParseEntry(t.text, false).value;
      if (!constant.IsError()) return;
    }
    Cell& cell = ws.Store().Touch(t.row, t.column);
    if (cell.formula.empty() && cell.value.IsEmpty()) {
      cell.value = std::move(constant);
      ws.NoteUsed(t.row, t.column);
    }
    return;
  }
  Cell* cell = ws.Store().Find(t.row, t.column);
  Formula* f = cell ? cell->formula.get() : nullptr;
  if (cell && !f && cell->value.IsEmpty()) {
    // A formula the model keeps as its text (one it cannot read, an array formula): the cell
    // holds the saved result, whatever its type.
    auto* kept = ws.carried ? &ws.carried->formulas : nullptr;
    const auto keptAt = kept ? kept->find({t.row, t.column}) : decltype(kept->end()){};
    const bool isKept = kept && keptAt != kept->end();
    const bool inArray = std::any_of(ws.arrayFormulas.begin(), ws.arrayFormulas.end(), [&](const auto& a) {
      return a.area.top == t.row && a.area.left == t.column;
    });
    if (!isKept && !inArray) return;
    Variant saved;
    if (t.type == 's') {
      saved = DecodeEscapes(XmlText(t.text));
    } else if (t.type == 'd') {
      const auto serial = IsoDate(XmlText(t.text));
      if (!serial) return;
      saved = *serial;
    } else if (t.type == 'b')
      saved = t.text == "1" || t.text == "true";
    else
      saved = detail::ParseEntry(t.text, false).value;
    if (t.type == 'e' && !saved.IsError()) return;
    cell->value = saved;
    if (isKept) keptAt->second.value = std::move(saved);
    return;
  }
  if (!f || f->savedResult || !cell->value.IsEmpty()) return;
  Variant saved;
  if (t.type == 'd') {
    const auto serial = IsoDate(XmlText(t.text));
    if (!serial) return;
    saved = *serial;
  } else if (t.type == 'b') {
    if (t.text != "0" && t.text != "1" && t.text != "true" && t.text != "false") return;
    saved = t.text == "1" || t.text == "true";
  } else {
    saved = detail::ParseEntry(t.text, false).value;
    if (!saved.IsError()) return;
  }
  cell->value = std::move(saved);
  f->savedResult = true;
  if (ws.Book()) ws.Book()->HasSavedResults = true;
}

// Whole-row formats (<row s customFormat>), which liborcus does not pass on.
void CollectRowStyles(std::string_view part, SheetFacts& facts) {
  for (std::size_t pos = part.find("row "); pos != std::string_view::npos; pos = part.find("row ", pos + 4)) {
    if (pos == 0 || (part[pos - 1] != '<' && part[pos - 1] != ':')) continue;
    const std::size_t end = part.find('>', pos);
    if (end == std::string_view::npos) return;
    const std::string_view tag = part.substr(pos + 3, end - pos - 3);
    const std::string_view custom = TagAttribute(tag, "customFormat");
    if (custom != "1" && custom != "true") continue;
    const std::string r(TagAttribute(tag, "r")), st(TagAttribute(tag, "s"));
    const long row = std::strtol(r.c_str(), nullptr, 10);
    if (row < 1 || row > MaxRows || st.empty()) continue;
    facts.rowStyles.emplace_back(row, std::strtoul(st.c_str(), nullptr, 10));
  }
}

// A cell's value metadata (vm, the picture a cell holds) has no place in the model: carried
// with the value the cell holds.
void CollectValueMetadata(std::string_view part, SheetFacts& facts) {
  for (std::size_t at = part.find(" vm=\""); at != std::string_view::npos; at = part.find(" vm=\"", at + 5)) {
    const std::size_t open = part.rfind('<', at), close = part.find('>', at);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    const std::string_view tag = part.substr(open, close - open);
    const auto ref = ParseReference(TagAttribute(tag, "r"), xl::A1);
    if (!ref || !ref->sheet.empty() || ref->areas.size() != 1 || ref->areas[0].CellCount() != 1) continue;
    facts.valueMetadata.push_back(
        {ref->areas[0].top, ref->areas[0].left, std::string(TagAttribute(tag, "vm"))});
  }
}

}  // namespace

// Every number of the part (<v> of a cell of no type or of type n, with a formula or without)
// read as the text says; kept where liborcus's reading of the same text differs.
void CollectNumbers(std::string_view part, SheetFacts& facts) {
  for (std::size_t at = part.find("<v>"); at != std::string_view::npos; at = part.find("<v>", at + 3)) {
    const std::size_t end = part.find('<', at + 3);
    if (end == std::string_view::npos) return;
    const std::string_view text = part.substr(at + 3, end - at - 3);
    if (text.empty() || text.size() > 64) continue;
    double exact = 0;
    const auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), exact);
    if (ec != std::errc() || stop != text.data() + text.size() || !std::isfinite(exact)) continue;
    const char* p = text.data();
    const double orcus = orcus::parse_numeric(p, text.size());
    if (std::bit_cast<std::uint64_t>(orcus) == std::bit_cast<std::uint64_t>(exact)) continue;
    const std::size_t open = part.rfind("<c ", at);
    if (open == std::string_view::npos) continue;
    const std::size_t tag_end = part.find('>', open);
    if (tag_end == std::string_view::npos || tag_end > at || part.find("</c>", tag_end) < at) continue;
    const std::string_view tag = part.substr(open + 1, tag_end - open - 1);
    const std::string_view type = TagAttribute(tag, "t");
    if (!type.empty() && type != "n") continue;
    const auto ref = ParseReference(TagAttribute(tag, "r"), xl::A1);
    if (!ref || !ref->sheet.empty() || ref->areas.size() != 1 || ref->areas[0].CellCount() != 1) continue;
    facts.numbers[{ref->areas[0].top, ref->areas[0].left}] = exact;
  }
}

std::vector<std::size_t> EmptySharedStrings(std::string_view part) {
  std::vector<std::size_t> out;
  std::size_t index = 0;
  // Whether `at` starts the tag `name` (not a longer name).
  auto opens = [&](std::string_view text, std::size_t at, std::size_t length) {
    const char next = at + length < text.size() ? text[at + length] : '\0';
    return next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
  };
  for (std::size_t at = part.find("<si"); at != std::string_view::npos; at = part.find("<si", at + 3)) {
    if (!opens(part, at, 3)) continue;
    const std::size_t gt = part.find('>', at);
    if (gt == std::string_view::npos) break;
    if (part[gt - 1] == '/') {
      out.push_back(index++);
      continue;
    }
    const std::size_t close = part.find("</si>", gt);
    if (close == std::string_view::npos) break;
    const std::string_view body = part.substr(gt + 1, close - gt - 1);
    bool characters = false;
    for (std::size_t t = body.find("<t"); t != std::string_view::npos && !characters;
         t = body.find("<t", t + 2)) {
      if (!opens(body, t, 2)) continue;
      const std::size_t end = body.find('>', t);
      if (end == std::string_view::npos || body[end - 1] == '/') continue;
      const std::size_t text_end = body.find("</t>", end);
      characters = text_end != std::string_view::npos && text_end > end + 1;
    }
    if (!characters) out.push_back(index);
    ++index;
    at = close;
  }
  return out;
}

void CollectSheetFacts(std::string_view part, SheetFacts& facts) {
  CollectNumbers(part, facts);
  CollectRowStyles(part, facts);
  CollectTypedValues(part, "e", facts);
  CollectTypedValues(part, "b", facts);
  if (part.find(" t=\"str\"") != std::string_view::npos) CollectTypedValues(part, "str", facts);
  if (part.find(" t=\"d\"") != std::string_view::npos) CollectTypedValues(part, "d", facts);
  CollectValueMetadata(part, facts);
  facts.holdsValues =
      part.find("<v>") != std::string_view::npos || part.find(":v>") != std::string_view::npos;
  if (part.find("conditionalFormatting") != std::string_view::npos)
    facts.conditions = ConditionElements(part);
}

void ApplySheetFacts(SheetImport& sheet, const SheetFacts& facts, const Extras& extras) {
  Worksheet& ws = sheet.Sheet();
  if (facts.hasInlineTexts)
    for (const auto& t : facts.inlineTexts) {
      if (t.noReference) Damaged("the sheet '" + ws.Name() + "' holds a text cell without a cell reference");
      // Without an <is> (<c t="inlineStr"/>, what pandas writes for a missing value) the cell is blank.
      if (t.blank) continue;
      Cell& cell = sheet.Touch(t.row - 1, t.column - 1);
      cell.formula.clear();
      cell.value = t.text;  // an empty text too: the cell holds it, as the file does
    }
  for (const auto& [row, xf] : facts.rowStyles)
    ws.Store().SetRowStyle(static_cast<std::int32_t>(row), sheet.Owner().styles.Style(xf));
  for (const auto& t : facts.typedValues) ApplyTypedValue(ws, t);
  for (const auto& m : facts.valueMetadata) {
    const Cell* cell = ws.Store().Find(m.row, m.column);
    if (!cell) continue;
    if (!ws.carried) ws.carried = std::make_shared<CarriedSheet>();
    ws.carried->valueMetadata[{m.row, m.column}] = {m.vm, cell->value};
  }
  // A sheet part the workbook lists whose cells liborcus could not take is refused, never
  // opened empty (a save over the file would write it so).
  if (ws.Store().Size() == 0 && facts.holdsValues)
    Damaged("the cells of the sheet '" + ws.Name() + "' cannot be read");
  if (sheet.hasConditions) ReadConditions(ws, facts.conditions, extras);
}

}  // namespace platform::host::files::reading
