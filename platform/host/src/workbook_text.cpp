/*
 * Turns a line-based text into sheets, cells, names and properties, and writes a workbook back out
 * as such text. Reading trims each line, skips blanks and lines starting with #, and picks a
 * handler by the line's opening characters; a line no handler accepts raises an error with its
 * number. Section headers choose the sheet that later cell and width lines fill, so line order
 * matters. Writing lists the sheets first, then names and properties, and quotes text that would
 * otherwise be read back differently.
 */
#include "platform/host/workbook_text.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

#include "formula.h"
#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace platform::host {

using namespace platform::automation;

namespace {

// Dropping '\r' as well lets text with Windows line endings through, since Lines splits on '\n'
// only.
std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

[[noreturn]] void Bad(std::size_t line, const std::string& text) {
  RaiseError(errnum::InvalidProcedureCall, "Line " + std::to_string(line) + ": cannot read \"" + text + "\"",
             detail::kSource);
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The <= lets a text ending in '\n' yield one last empty line, and an empty text yield a single
  // one; callers skip empty lines but still count them.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    out.push_back(std::string(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// "A1 {fmt} = value": false when the line is no cell entry.
bool CellLine(Worksheet& ws, const std::string& line) {
  const std::size_t eq = line.find(" = ");
  // Trimming has already cut "A1 = " down to "A1 =", so a trailing " =" is accepted too and gives
  // an empty value.
  const std::size_t eq_end =
      eq == std::string::npos && line.size() >= 2 && line.substr(line.size() - 2) == " =" ? line.size() - 2
                                                                                          : eq;
  if (eq_end == std::string::npos) return false;
  std::string head = Trim(line.substr(0, eq_end));
  const std::string value = eq_end + 3 <= line.size() ? line.substr(eq_end + 3) : "";
  std::string format;
  // The format runs from the first { to the last }, so it may hold braces itself. In "B2 {0.00} =
  // 1.5" the separator is at 9, the value starts at 12, the format is "0.00" and the head trims to
  // "B2".
  if (const auto brace = head.find('{'); brace != std::string::npos) {
    const auto close = head.rfind('}');
    if (close == std::string::npos || close < brace) return false;
    format = head.substr(brace + 1, close - brace - 1);
    head = Trim(head.substr(0, brace));
  }
  const auto ref = ParseReference(head, xl::A1);
  if (!ref || !ref->sheet.empty()) return false;
  Ref<Range> r = MakeRef<Range>(Ref<Worksheet>(&ws), ref->areas);
  // Set before the value, so that SetValue works on cells that already have their format.
  if (!format.empty()) r->SetNumberFormat(format);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    const std::string literal = value.substr(1, value.size() - 2);
    // Stored as text: a text-formatted write keeps it from being read as a number.
    for (const Rect& a : ref->areas)
      for (std::int32_t row = a.top; row <= a.bottom; ++row)
        for (std::int32_t col = a.left; col <= a.right; ++col) {
          // A quoted empty string writes no content; only the format, if given, is applied.
          if (literal.empty()) continue;
          // This writes to the store without going through SetValue, so the old formula has to be
          // cleared and the used area updated by hand.
          Cell& cell = ws.Store().Touch(row, col);
          cell.value = literal;
          cell.formula.clear();
          ws.NoteUsed(row, col);
        }
  } else if (!value.empty()) {
    r->SetValue(value);
  }
  return true;
}

// "width A:C = 12": the columns' width in characters of the standard font.
bool WidthLine(Worksheet& ws, const std::string& body) {
  const auto eq = body.find(" = ");
  if (eq == std::string::npos) return false;
  const auto ref = ParseReference(Trim(body.substr(0, eq)), xl::A1);
  if (!ref || !ref->sheet.empty()) return false;
  for (const Rect& a : ref->areas)
    if (a.top != 1 || a.bottom != MaxRows) return false;
  const std::string number = Trim(body.substr(eq + 3));
  char* end = nullptr;
  const double width = std::strtod(number.c_str(), &end);
  // The whole text must be a number, so "12pt" fails at 'p'. The range test is negated so that NaN
  // is refused along with values outside 0 to 255.
  if (number.empty() || *end != '\0' || !(width >= 0 && width <= 255)) return false;
  MakeRef<Range>(Ref<Worksheet>(&ws), ref->areas)->SetColumnWidth(Variant(width));
  return true;
}

}  // namespace

// Takes cell entries only. Cells written before a bad line stay written when the error is raised.
void FillSheet(Worksheet& sheet, std::string_view text) {
  std::size_t n = 0;
  for (const std::string& raw : Lines(text)) {
    ++n;
    const std::string line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    if (!CellLine(sheet, line)) Bad(n, line);
  }
}

Ref<Workbook> BuildWorkbook(Application& app, std::string_view text) {
  Ref<Workbook> wb = app.Workbooks()->Add();
  FillWorkbook(*wb, text);
  return wb;
}

void FillWorkbook(Workbook& book, std::string_view text) {
  Ref<Workbook> wb(&book);
  std::vector<Ref<Worksheet>> defaults = wb->SheetList();
  bool own_sheets = false;
  Ref<Worksheet> current;
  std::size_t n = 0;
  // Hiding waits until all lines are read and leftover sheets are removed. If a sheet is listed
  // twice, the later state wins.
  std::vector<std::pair<Ref<Worksheet>, std::int32_t>> visibility;
  for (const std::string& raw : Lines(text)) {
    ++n;
    const std::string line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // The last ] ends the name: "[Data] Hidden" has it at 5, giving the name "Data" and,
      // lowercased, the state "hidden".
      const auto close = line.rfind(']');
      if (close == std::string::npos) Bad(n, line);
      const std::string name = line.substr(1, close - 1);
      const std::string rest = detail::Lower(Trim(line.substr(close + 1)));
      current = wb->FindSheet(name);
      // A header naming a sheet the book started with claims it by taking it off defaults. An
      // unknown name appends a new sheet, and a repeated header just resumes filling the earlier
      // one.
      if (!current || std::find(defaults.begin(), defaults.end(), current) != defaults.end()) {
        if (!current) {
          current = MakeRef<Worksheet>(wb.get(), "");
          wb->CheckSheetName(name, nullptr);
          wb->InsertSheet(current, wb->SheetList().size());
          current->SetName(name);
        }
        defaults.erase(std::remove(defaults.begin(), defaults.end(), current), defaults.end());
      }
      own_sheets = true;
      if (rest == "hidden")
        visibility.push_back({current, xl::SheetHidden});
      else if (rest == "veryhidden")
        visibility.push_back({current, xl::SheetVeryHidden});
      else if (!rest.empty())
        Bad(n, line);
      continue;
    }
    // Handled before a current sheet is needed, as these belong to the book. "name Rate = =0.2"
    // leaves the body "Rate = =0.2", split at 4 into key "Rate" and value "=0.2".
    if (line.rfind("name ", 0) == 0 || line.rfind("property ", 0) == 0) {
      const bool is_name = line.front() == 'n';
      const std::string body = line.substr(is_name ? 5 : 9);
      const auto eq = body.find(" = ");
      if (eq == std::string::npos) Bad(n, line);
      const std::string key = Trim(body.substr(0, eq)), value = body.substr(eq + 3);
      if (is_name)
        wb->Names()->Add(key, value);
      else
        wb->CustomDocumentProperties()->Add(key, false, xl::PropertyTypeString, value);
      continue;
    }
    // Without a header, entries go to the book's first sheet.
    if (!current) {
      current = wb->SheetList().front();
    }
    if (line.rfind("width ", 0) == 0) {
      if (!WidthLine(*current, line.substr(6))) Bad(n, line);
      continue;
    }
    if (!CellLine(*current, line)) Bad(n, line);
  }
  // Unclaimed starting sheets go only if the text had a header, and only after the new sheets are
  // in place.
  if (own_sheets)
    for (const auto& s : defaults) wb->RemoveSheet(*s);
  for (auto& [ws, v] : visibility) ws->SetVisible(v);
  // The first visible sheet in order becomes active, so this has to follow the visibility loop.
  Worksheet* first = nullptr;
  for (const auto& s : wb->SheetList())
    if (!first && s->Visible() == xl::SheetVisible) first = s.get();
  wb->SetActiveSheet(first);
  wb->Saved = true;
}

namespace {

// The text that, typed back, gives the same cell.
std::string EntryText(Worksheet& ws, std::int32_t row, std::int32_t col, const Cell& cell) {
  if (!cell.formula.empty()) return detail::FormulaText(*cell.formula.get(), ws, row, col, xl::A1);
  if (cell.value.IsString()) {
    const std::string& s = cell.value.AsString();
    // Text is parsed as if typed: if it comes back as the same string with no formula it is
    // written bare, otherwise quoted so that CellLine stores it literally. Text "12" that would
    // turn into a number is thus written with quotes.
    const detail::Entry e = detail::ParseEntry(s, false);
    if (e.value.IsString() && e.value.AsString() == s && e.formula.empty()) return s;
    return "\"" + s + "\"";
  }
  Range r(Ref<Worksheet>(&ws), {Rect{row, col, row, col}});
  return CStr(r.FormulaOrValueText(row, col));
}

}  // namespace

std::string DescribeSheet(Worksheet& sheet) {
  // Holds pointers into the sheet's store, so the store must not change until the text is built.
  // Cells with no content are kept if their number format is not General.
  std::vector<std::tuple<std::int32_t, std::int32_t, const Cell*>> cells;
  for (std::int32_t c = 1; c <= std::min(MaxColumns, sheet.Store().LastColumnHeld()); ++c)
    for (const auto& [row, cell] : std::as_const(sheet.Store()).ColumnCells(c))
      if (cell.HasContent() || FormatOf(cell.style).numberFormat != "General")
        cells.emplace_back(row, c, &cell);
  // Cells were gathered column by column; sorting by row, then column, puts B1 before A2.
  std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
    return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) < std::get<0>(b)
                                            : std::get<1>(a) < std::get<1>(b);
  });
  std::string out;
  for (const auto& [row, col, cell] : cells) {
    out += ColumnLetters(col) + std::to_string(row);
    const std::string& fmt = FormatOf(cell->style).numberFormat;
    if (fmt != "General") out += " {" + fmt + "}";
    out += " = " + EntryText(sheet, row, col, *cell) + "\n";
  }
  return out;
}

std::string DescribeWorkbook(Workbook& workbook) {
  std::string out;
  for (const auto& ws : workbook.SheetList()) {
    out += "[" + ws->Name() + "]";
    if (ws->Visible() == xl::SheetHidden) out += " hidden";
    if (ws->Visible() == xl::SheetVeryHidden) out += " veryhidden";
    out += "\n" + DescribeSheet(*ws);
  }
  // Names follow the sheets, so reading the text back creates the sheets before adding names that
  // may refer to them.
  for (const auto& n : workbook.NameList()) out += "name " + n->NameText() + " = " + n->RefersTo() + "\n";
  for (const auto& p : workbook.PropertyList())
    out += "property " + p->Name() + " = " + CStr(p->Value()) + "\n";
  return out;
}

}  // namespace platform::host
