// Writing a workbook: libxlsxwriter builds the package in a staging file; the package is then
// copied into a temporary file beside the target, with the workbook part completed where the
// library has no call (very hidden sheets, hidden names), synced and renamed over the target.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "carried.h"
#include "charts.h"
#include "files_internal.h"
#include "lock.h"
#include "package.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/detail/formula.h"
#include "platform/host/detail/internal.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/system/files.h"
#include "platform/system/paths.h"
#include "platform/system/save_temporary.h"
#include "platform/xml/document.h"
#include "write_texts.h"

namespace platform::host {

using namespace platform::automation;

namespace files {

std::string_view BaseName(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view FolderName(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace files

namespace {

using files::BaseName;
using files::FolderName;

// Thrown inside the writer with the reason; turned into 1004 naming the file.
struct WriteFailure {
  std::string reason;
};

[[noreturn]] void Refuse(std::string reason) { throw WriteFailure{std::move(reason)}; }

void Check(lxw_error e, const std::string& what) {
  if (e != LXW_NO_ERROR) Refuse(what + ": " + lxw_strerror(e));
}

// A cell's place for a failure's text ("Sheet1!B7"), made only when a write fails.
struct CellPlace {
  const Worksheet& ws;
  std::int32_t row, col;
  std::string Text() const { return ws.Name() + "!" + ColumnLetters(col) + std::to_string(row); }
};

void Check(lxw_error e, const char* what, const CellPlace& at) {
  if (e != LXW_NO_ERROR) Check(e, what + at.Text());
}

// Border line style and weight of the model as the package's border type.
std::uint8_t BorderType(const BorderLine& b) {
  if (b.lineStyle == xl::None) return LXW_BORDER_NONE;
  switch (b.lineStyle) {
    case -4119:
      return LXW_BORDER_DOUBLE;  // xlDouble
    case -4115:
      return b.weight == xl::Medium ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;  // xlDash
    case -4118:
      return LXW_BORDER_DOTTED;  // xlDot
    case 4:
      return b.weight == xl::Medium ? LXW_BORDER_MEDIUM_DASH_DOT : LXW_BORDER_DASH_DOT;  // xlDashDot
    case 5:
      return b.weight == xl::Medium ? LXW_BORDER_MEDIUM_DASH_DOT_DOT : LXW_BORDER_DASH_DOT_DOT;
    case 13:
      return LXW_BORDER_SLANT_DASH_DOT;  // xlSlantDashDot
    default:
      break;
  }
  switch (b.weight) {
    case xl::Hairline:
      return LXW_BORDER_HAIR;
    case xl::Medium:
      return LXW_BORDER_MEDIUM;
    case xl::Thick:
      return LXW_BORDER_THICK;
    default:
      return LXW_BORDER_THIN;
  }
}

std::uint8_t HorizontalAlign(std::int32_t a) {
  switch (a) {
    case xl::HAlignLeft:
      return LXW_ALIGN_LEFT;
    case xl::HAlignCenter:
      return LXW_ALIGN_CENTER;
    case xl::HAlignRight:
      return LXW_ALIGN_RIGHT;
    case 5:
      return LXW_ALIGN_FILL;
    case -4130:
      return LXW_ALIGN_JUSTIFY;
    case 7:
      return LXW_ALIGN_CENTER_ACROSS;
    case -4117:
      return LXW_ALIGN_DISTRIBUTED;
    default:
      return LXW_ALIGN_NONE;
  }
}

std::uint8_t VerticalAlign(std::int32_t a) {
  switch (a) {
    case xl::VAlignTop:
      return LXW_ALIGN_VERTICAL_TOP;
    case xl::VAlignCenter:
      return LXW_ALIGN_VERTICAL_CENTER;
    case -4130:
      return LXW_ALIGN_VERTICAL_JUSTIFY;
    case -4117:
      return LXW_ALIGN_VERTICAL_DISTRIBUTED;
    default:
      return LXW_ALIGN_NONE;  // bottom, the default
  }
}

// A text as the package holds it: characters XML cannot hold as _xHHHH_, and an underscore
// that would start such an escape as _x005F_, so that a reader decodes the text it was.
std::string EncodeEscapes(const std::string& text) {
  bool plain = text.find("_x") == std::string::npos;
  for (const char ch : text)
    if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n') plain = false;
  if (plain) return text;
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n') {
      out += "_x00";
      out += hex[c >> 4];
      out += hex[c & 15];
      out += '_';
      continue;
    }
    if (c == '_' && i + 7 <= text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 2,
                    text.begin() + static_cast<std::ptrdiff_t>(i) + 6,
                    [](char h) { return std::isxdigit(static_cast<unsigned char>(h)) != 0; })) {
      out += "_x005F_";
      continue;
    }
    out += text[i];
  }
  return out;
}

// A written text with each carriage return escape (_x000D_) as the character reference &#13;:
// a reader that decodes no escapes reads the same text, and one that does reads it as the
// escape. The escapes are read as a reader reads them, left to right, so that _x005F_x000D_
// (a text holding "_x000D_" itself) stays as it is.
void AppendCarriageReturnsAsReferences(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '_' && i + 7 <= text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 2,
                    text.begin() + static_cast<std::ptrdiff_t>(i) + 6,
                    [](char h) { return std::isxdigit(static_cast<unsigned char>(h)) != 0; })) {
      if (text.compare(i + 2, 4, "000D") == 0 || text.compare(i + 2, 4, "000d") == 0)
        out += "&#13;";
      else
        out.append(text.substr(i, 7));
      i += 7;
      continue;
    }
    out += text[i++];
  }
}

// The written part with its texts' carriage returns as references: every text of the shared
// strings, or the saved results (<v>) of a sheet, whose formulas stay as written.
std::string CarriageReturnsAsReferences(const std::string& part, bool resultsOnly) {
  std::string out;
  out.reserve(part.size());
  if (!resultsOnly) {
    AppendCarriageReturnsAsReferences(out, part);
    return out;
  }
  std::size_t pos = 0;
  for (std::size_t at = part.find("<v>"); at != std::string::npos; at = part.find("<v>", pos)) {
    const std::size_t end = part.find("</v>", at);
    if (end == std::string::npos) break;
    out.append(part, pos, at + 3 - pos);
    AppendCarriageReturnsAsReferences(out, std::string_view(part).substr(at + 3, end - at - 3));
    pos = end;
  }
  out.append(part, pos, std::string::npos);
  return out;
}

// A text as XML character data.
std::string XmlEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    if (ch == '&')
      out += "&amp;";
    else if (ch == '<')
      out += "&lt;";
    else if (ch == '>')
      out += "&gt;";
    else
      out += ch;
  }
  return out;
}

// A number as the shortest text that reads back as the same double.
std::string ShortestNumber(double d) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, d).ptr;
  return std::string(buf, end);
}

// Whether the library's text of a number (16 significant digits) reads back as the number.
// A shortest text of 17 digits says no 16 do; 16 digits hold every other double, but where the
// spacing of the doubles changes (a power of two, whose lower neighbour is nearer than its
// upper): those are printed as the library prints them, to see.
bool LibraryTextHolds(double d) {
  if (d == std::trunc(d) && std::fabs(d) < 1e15) return true;  // an integer the text holds exactly
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, d).ptr;
  int digits = 0;
  bool leading = true;
  for (const char* p = buf; p != end && *p != 'e'; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (*p != '0') leading = false;
    if (!leading) ++digits;
  }
  if (digits > 16) return false;
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  if ((std::bit_cast<std::uint64_t>(d) & kFraction) != 0) return true;
  char lib[40];
  const int n = std::snprintf(lib, sizeof lib, "%.16G", d);
  double back = 0;
  const auto [ptr, ec] = std::from_chars(lib, lib + n, back);
  return ec == std::errc() && std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(d);
}

class Writer {
 public:
  Writer(Workbook& wb, lxw_workbook* out) : wb_(wb), out_(out) {}

  void Run() {
    std::vector<lxw_worksheet*> sheets;
    for (const auto& ws : wb_.SheetList()) {
      lxw_worksheet* s = workbook_add_worksheet(out_, ws->Name().c_str());
      if (!s) Refuse("the sheet name '" + ws->Name() + "' cannot be written");
      sheets.push_back(s);
    }
    {
      // A save changes no cell: the cells formulas depend on are computed once for the whole
      // save, whichever sheet reads them.
      detail::ReadScope reads(false);
      for (std::size_t i = 0; i < sheets.size(); ++i) {
        sheet_ = i;
        WriteSheet(*wb_.SheetList()[i], sheets[i]);
      }
    }
    // Chart sheets follow the worksheets, so that sheet numbers of names stay the worksheets'.
    files::WriteChartSheets(out_, wb_, charts_);
    WriteNames();
    WriteProperties();
  }

  // Formula results the library can only write as text: logical values and errors, by sheet
  // (0-based) and cell (0-based row, column), with the type and value the cell part takes.
  struct TypedResult {
    lxw_row_t row;
    lxw_col_t col;
    bool logical;
    std::string value;
    bool emptyText = false;    // a text of no characters, which the library writes as no cell
    bool noResult = false;     // a formula saved without a result
    bool emptyResult = false;  // a formula whose result is the empty text (see kEmptyResultMark)
    // A cell the library wrote as a number (<c r=".."><v>..</v></c>, with its formula or
    // without): its <v> becomes `value`, and the cell takes the type `type` when one is given
    // (a number whose library digits do not read back, an error constant, an array formula's
    // text, logical or error result); with `noResult` the <v> goes.
    bool replace = false;
    const char* type = "";
  };
  const std::map<std::size_t, std::vector<TypedResult>>& TypedResults() const { return typed_; }
  // The charts written, in the order of their parts.
  const std::vector<files::WrittenChart>& Charts() const { return charts_; }
  // The number properties whose library text would not read back the same: name, exact text.
  const std::vector<std::pair<std::string, std::string>>& NumberProperties() const {
    return numberProperties_;
  }
  // The split (not frozen) panes of sheets (0-based), as the sheet view's <pane> element.
  const std::map<std::size_t, std::string>& SplitPanes() const { return panes_; }
  // The formulas written without a result: the host could not compute them and the file held none.
  std::int64_t WithoutResult() const { return withoutResult_; }
  // The written parts holding a text with a carriage return.
  const std::set<std::string>& CarriageReturnParts() const { return returns_; }
  // The cell formats (by their place in the styles part) of texts typed after an apostrophe.
  const std::set<std::int32_t>& QuotedFormats() const { return quoted_; }
  // The parts whose formula texts need the package's escapes, and the custom properties'
  // texts the library did not take.
  std::set<std::string> EscapedParts() const {
    std::set<std::string> parts;
    for (const std::size_t sheet : escaped_)
      parts.insert("xl/worksheets/sheet" + std::to_string(sheet + 1) + ".xml");
    if (namesEscaped_) parts.insert("xl/workbook.xml");
    return parts;
  }
  const std::map<std::string, std::string>& LongProperties() const { return longProperties_; }

  // The workbook part needs completing (very hidden sheets, hidden names, the date system).
  bool NeedsWorkbookPatch() const {
    if (wb_.date1904) return true;
    for (const auto& ws : wb_.SheetList())
      if (ws->Visible() == xl::SheetVeryHidden) return true;
    for (const auto& n : wb_.NameList())
      if (!n->Visible) return true;
    return false;
  }

 private:
  // A number written by the library: its text mended to the shortest one that reads back the
  // same where the library's digits would not.
  void NoteNumber(lxw_row_t r, lxw_col_t c, double d) {
    if (!LibraryTextHolds(d)) Replace(r, c, "", ShortestNumber(d));
  }

  void Replace(lxw_row_t r, lxw_col_t c, const char* type, std::string value, bool noResult = false) {
    TypedResult t{r, c, false, std::move(value), false, noResult};
    t.replace = true;
    t.type = type;
    typed_[sheet_].push_back(std::move(t));
  }

  // A value the library can only write as a number (0): its typed text goes in its place.
  void ReplaceWithValue(lxw_row_t r, lxw_col_t c, const Variant& v) {
    if (v.IsString()) {
      Replace(r, c, "str", XmlEscaped(EncodeEscapes(v.AsString())));
      if (v.AsString().find('\r') != std::string::npos)
        returns_.insert("xl/worksheets/sheet" + std::to_string(sheet_ + 1) + ".xml");
    } else if (v.Type() == VarType::Boolean) {
      Replace(r, c, "b", v.AsBoolean() ? "1" : "0");
    } else if (v.IsError()) {
      Replace(r, c, "e", files::ErrorText(v.AsErrorCode()));
    } else if (v.IsEmpty()) {
      Replace(r, c, "", "", true);
      ++withoutResult_;
    }
  }

  // A number as the sheet stores it: a date as the serial of the workbook's date system.
  double SheetNumber(StyleId style, double value) {
    auto it = dated_.find(style);
    if (it == dated_.end())
      it = dated_.emplace(style, KindOfFormat(FormatOf(style).numberFormat) == FormatKind::Date).first;
    return it->second ? detail::CellToFileSerial(value, wb_.date1904) : value;
  }

  lxw_format* Format(StyleId id) {
    if (id == DefaultStyle) return nullptr;
    if (auto it = formats_.find(id); it != formats_.end()) return it->second;
    const CellFormat& f = FormatOf(id);
    const CellFormat plain;
    if (f == plain) return formats_[id] = nullptr;
    lxw_format* x = workbook_add_format(out_);
    if (!x) Refuse("out of memory");
    if (f.numberFormat != "General") format_set_num_format(x, f.numberFormat.c_str());
    if (f.fontName != plain.fontName) format_set_font_name(x, f.fontName.c_str());
    if (f.fontSize != plain.fontSize) format_set_font_size(x, f.fontSize);
    if (f.bold) format_set_bold(x);
    if (f.italic) format_set_italic(x);
    if (f.underline == xl::UnderlineSingle)
      format_set_underline(x, LXW_UNDERLINE_SINGLE);
    else if (f.underline == xl::UnderlineDouble)
      format_set_underline(x, LXW_UNDERLINE_DOUBLE);
    if (!f.fontColorAuto) format_set_font_color(x, Color(f.fontColor));
    if (f.strikethrough) format_set_font_strikeout(x);
    if (f.script == 1 || f.script == 2) format_set_font_script(x, static_cast<std::uint8_t>(f.script));
    if (f.filled) {
      format_set_pattern(x, LXW_PATTERN_SOLID);
      format_set_bg_color(x, Color(f.interiorColor));
    }
    if (f.horizontalAlignment != plain.horizontalAlignment)
      format_set_align(x, HorizontalAlign(f.horizontalAlignment));
    if (f.verticalAlignment != plain.verticalAlignment)
      format_set_align(x, VerticalAlign(f.verticalAlignment));
    if (f.wrapText) format_set_text_wrap(x);
    // The library takes degrees (-90 to 90, 270 stacked) where the file numbers 91 to 180 down.
    if (f.textRotation > 0 && f.textRotation <= 90)
      format_set_rotation(x, static_cast<std::int16_t>(f.textRotation));
    else if (f.textRotation > 90 && f.textRotation <= 180)
      format_set_rotation(x, static_cast<std::int16_t>(90 - f.textRotation));
    else if (f.textRotation == 255)
      format_set_rotation(x, 270);
    if (!f.locked) format_set_unlocked(x);
    if (f.formulaHidden) format_set_hidden(x);
    const BorderLine& l = f.borders[kLeft];
    const BorderLine& t = f.borders[kTop];
    const BorderLine& b = f.borders[kBottom];
    const BorderLine& r = f.borders[kRight];
    if (l.lineStyle != xl::None) format_set_left(x, BorderType(l)), format_set_left_color(x, Color(l.color));
    if (t.lineStyle != xl::None) format_set_top(x, BorderType(t)), format_set_top_color(x, Color(t.color));
    if (b.lineStyle != xl::None)
      format_set_bottom(x, BorderType(b)), format_set_bottom_color(x, Color(b.color));
    if (r.lineStyle != xl::None)
      format_set_right(x, BorderType(r)), format_set_right_color(x, Color(r.color));
    if (f.quotePrefix) {
      // The library has no call for the apostrophe's mark: the styles part gets it afterwards.
      // Set only to keep this format apart from its twin without the mark, the flag of the
      // justified last line is written with a distributed alignment alone, and taken out again.
      x->just_distrib = 1;
      quoted_.insert(lxw_format_get_xf_index(x));
    }
    return formats_[id] = x;
  }

  // Black (0) means "no colour" to the library; it is written as the nearest it accepts.
  static lxw_color_t Color(std::int32_t color) {
    const std::uint32_t rgb = files::ToRgb(color);
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
  }

  void WriteCell(Worksheet& ws, lxw_worksheet* s, std::int32_t row, std::int32_t col, const Cell& cell) {
    const lxw_row_t r = static_cast<lxw_row_t>(row - 1);
    const lxw_col_t c = static_cast<lxw_col_t>(col - 1);
    lxw_format* fmt = Format(cell.style);
    const CellPlace at{ws, row, col};
    if (cell.formula.empty())
      if (const std::string* kept = files::KeptFormula(ws, row, col, cell.value)) {
        const Variant& v = cell.value;
        if (v.IsEmpty()) {
          // A formula the host cannot read, whose file held no result: it goes without one.
          std::string f = *kept;
          if (!f.empty() && f.front() == '=') f.erase(0, 1);
          Check(worksheet_write_formula_str(s, r, c, f.c_str(), fmt, ""), "the formula of ", at);
          typed_[sheet_].push_back({r, c, false, "", false, true});
          ++withoutResult_;
          return;
        }
        WriteFormula(s, r, c, *kept,
                     v.Type() == VarType::Double || v.Type() == VarType::Date
                         ? Variant(SheetNumber(cell.style, CDbl(v)))
                         : v,
                     fmt, at);
        return;
      }
    if (!cell.formula.empty()) {
      const std::string text = detail::FormulaText(*cell.formula.get(), ws, row, col, xl::A1, false);
      bool computed = true;
      const Variant result = detail::CellResult(ws, row, col, &computed);
      if (!computed) {
        // A result the host did not compute (a function it lacks) is no result to hand on:
        // the formula goes without one, as a file written without results holds it.
        std::string f = text;
        if (!f.empty() && f.front() == '=') f.erase(0, 1);
        NoteEscapes(f);
        Check(worksheet_write_formula_str(s, r, c, f.c_str(), fmt, ""), "the formula of ", at);
        typed_[sheet_].push_back({r, c, false, "", false, true});
        ++withoutResult_;
        return;
      }
      WriteFormula(s, r, c, text,
                   result.Type() == VarType::Double || result.Type() == VarType::Date
                       ? Variant(SheetNumber(cell.style, CDbl(result)))
                       : result,
                   fmt, at);
      return;
    }
    const Variant& v = cell.value;
    switch (v.Type()) {
      case VarType::Empty:
        if (fmt) Check(worksheet_write_blank(s, r, c, fmt), "cell ", at);
        return;
      case VarType::String:
        if (v.AsString().empty()) {
          // Written as a formula of that text, which the part's patch makes an inline text.
          Check(worksheet_write_formula_str(s, r, c, "\"\"", fmt, ""), "cell ", at);
          typed_[sheet_].push_back({r, c, false, "", true});
          return;
        }
        Check(worksheet_write_string(s, r, c, EncodeEscapes(v.AsString()).c_str(), fmt), "cell ", at);
        if (v.AsString().find('\r') != std::string::npos) returns_.insert("xl/sharedStrings.xml");
        return;
      case VarType::Boolean:
        Check(worksheet_write_boolean(s, r, c, v.AsBoolean() ? 1 : 0, fmt), "cell ", at);
        return;
      case VarType::Error:
        // An error constant is a typed value, as other programs write it: the library's
        // number is replaced by the error's text.
        Check(worksheet_write_number(s, r, c, 0, fmt), "cell ", at);
        ReplaceWithValue(r, c, v);
        return;
      default: {
        // No file holds a number that is none (NaN, infinity): such a value is the error #NUM!.
        const double d = SheetNumber(cell.style, CDbl(v));
        if (!std::isfinite(d)) {
          WriteFormula(s, r, c, "#NUM!", Variant::ErrorValue(2036), fmt, at);
          return;
        }
        Check(worksheet_write_number(s, r, c, d, fmt), "cell ", at);
        NoteNumber(r, c, d);
        return;
      }
    }
  }

  void NoteEscapes(const std::string& formula) {
    if (files::NeedsXmlEscapes(formula)) escaped_.insert(sheet_);
  }

  void WriteFormula(lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const std::string& text,
                    const Variant& result, lxw_format* fmt, const CellPlace& at) {
    std::string f = text;
    if (!f.empty() && f.front() == '=') f.erase(0, 1);
    NoteEscapes(f);
    lxw_error e;
    if (result.IsString() && result.AsString().empty()) {
      // Other programs take an empty saved result for none and compute the formula themselves
      // (an add-in function they lack shows #NAME?): the empty text is saved as its mark.
      e = worksheet_write_formula_str(s, r, c, f.c_str(), fmt, files::kEmptyResultMark);
      typed_[sheet_].push_back({r, c, false, "", false, false, true});
    } else if (result.IsString()) {
      e = worksheet_write_formula_str(s, r, c, f.c_str(), fmt, EncodeEscapes(result.AsString()).c_str());
      if (result.AsString().find('\r') != std::string::npos)
        returns_.insert("xl/worksheets/sheet" + std::to_string(sheet_ + 1) + ".xml");
    } else if (result.Type() == VarType::Boolean) {
      e = worksheet_write_formula_str(s, r, c, f.c_str(), fmt, result.AsBoolean() ? "TRUE" : "FALSE");
      typed_[sheet_].push_back({r, c, true, result.AsBoolean() ? "1" : "0"});
    } else if (result.IsError()) {
      e = worksheet_write_formula_str(s, r, c, f.c_str(), fmt, files::ErrorText(result.AsErrorCode()));
      typed_[sheet_].push_back({r, c, false, files::ErrorText(result.AsErrorCode())});
    } else if (result.IsNumber() && !std::isfinite(CDbl(result))) {
      e = worksheet_write_formula_str(s, r, c, f.c_str(), fmt, "#NUM!");
      typed_[sheet_].push_back({r, c, false, "#NUM!"});
    } else if (result.IsNumber()) {
      e = worksheet_write_formula_num(s, r, c, f.c_str(), fmt, CDbl(result));
      NoteNumber(r, c, CDbl(result));
    } else
      e = worksheet_write_formula_num(s, r, c, f.c_str(), fmt, 0);
    Check(e, "the formula of ", at);
  }

  // A sheet in the order the library takes it: array formulas, cells, columns, rows, the
  // conditional formats, charts and filter, then the view.
  void WriteSheet(Worksheet& ws, lxw_worksheet* s) {
    const auto array_heads = WriteArrayFormulas(ws, s);
    WriteCells(ws, s, array_heads);
    WriteColumns(ws, s);
    WriteWideColumns(ws, s);
    WriteRows(ws, s);
    WriteConditions(ws, s);
    files::WriteSheetCharts(out_, s, ws, charts_);
    WriteAutoFilter(ws, s);
    WriteView(ws, s);
  }

  using CellSet = std::set<std::pair<std::int32_t, std::int32_t>>;

  // Array formulas first: the library fills their blocks with zeros, which the cells' saved
  // values then replace. The first cell's value goes with the formula. Gives the blocks' first
  // cells, which the cells' pass leaves out.
  CellSet WriteArrayFormulas(Worksheet& ws, lxw_worksheet* s) {
    CellSet array_heads;
    for (const auto& a : ws.arrayFormulas) {
      const Cell* head = ws.Store().Get(a.area.top, a.area.left);
      const bool numeric =
          head && (head->value.Type() == VarType::Double || head->value.Type() == VarType::Date);
      const double number = numeric ? SheetNumber(head->style, CDbl(head->value)) : 0;
      const double result = std::isfinite(number) ? number : 0;
      const std::string formula = "{=" + a.formula + "}";
      NoteEscapes(formula);
      Check(worksheet_write_array_formula_num(
                s, static_cast<lxw_row_t>(a.area.top - 1), static_cast<lxw_col_t>(a.area.left - 1),
                static_cast<lxw_row_t>(a.area.bottom - 1), static_cast<lxw_col_t>(a.area.right - 1),
                formula.c_str(), Format(head ? head->style : DefaultStyle), result),
            "the array formula of " + ws.Name() + "!" + FormatArea(a.area, false, false, xl::A1));
      if (numeric && !std::isfinite(number))
        ReplaceWithValue(static_cast<lxw_row_t>(a.area.top - 1), static_cast<lxw_col_t>(a.area.left - 1),
                         Variant::ErrorValue(2036));  // no number that is none: #NUM!
      else if (numeric)
        NoteNumber(static_cast<lxw_row_t>(a.area.top - 1), static_cast<lxw_col_t>(a.area.left - 1), result);
      else
        ReplaceWithValue(static_cast<lxw_row_t>(a.area.top - 1), static_cast<lxw_col_t>(a.area.left - 1),
                         head ? head->value : Variant());
      array_heads.insert({a.area.top, a.area.left});
    }
    return array_heads;
  }

  // Cells in row order, the order the library keeps them in: it finds a cell's row at once
  // when the row is the one written last. Each column's next cell waits in a heap, the
  // lowest row (then the leftmost column) first.
  void WriteCells(Worksheet& ws, lxw_worksheet* s, const CellSet& array_heads) {
    struct Next {
      std::int32_t row, col;
      CellStore::Column::const_iterator at;
    };
    const CellStore& store = std::as_const(ws.Store());
    const auto later = [](const Next& a, const Next& b) {
      return std::tie(a.row, a.col) > std::tie(b.row, b.col);
    };
    std::vector<Next> heads;
    for (std::int32_t col = 1; col <= std::min(MaxColumns, store.LastColumnHeld()); ++col)
      if (const CellStore::Column& cells = store.ColumnCells(col); !cells.empty())
        heads.push_back({cells.begin()->first, col, cells.begin()});
    const auto write = [&](Next& next) {
      const auto& [row, cell] = *next.at;
      if (array_heads.empty() || !array_heads.count({row, next.col})) WriteCell(ws, s, row, next.col, cell);
      ++next.at;
      next.row = next.at == store.ColumnCells(next.col).end() ? INT32_MAX : next.at->first;
    };
    // A sheet of a few columns, as most are, is walked a row at a time: one pass over the
    // columns' next cells writes the row's cells, left to right, and finds the next row.
    constexpr std::size_t kFewColumns = 16;
    if (heads.size() <= kFewColumns) {
      std::int32_t row = INT32_MAX;
      for (const Next& h : heads) row = std::min(row, h.row);
      while (row != INT32_MAX) {
        std::int32_t next_row = INT32_MAX;
        for (Next& h : heads) {
          if (h.row == row) write(h);
          next_row = std::min(next_row, h.row);
        }
        row = next_row;
      }
      heads.clear();
    }
    std::make_heap(heads.begin(), heads.end(), later);
    while (!heads.empty()) {
      std::pop_heap(heads.begin(), heads.end(), later);
      write(heads.back());
      if (heads.back().row == INT32_MAX)
        heads.pop_back();
      else
        std::push_heap(heads.begin(), heads.end(), later);
    }
  }

  // Columns: width, hidden, style; only those with any of them set can differ from the standard.
  void WriteColumns(Worksheet& ws, lxw_worksheet* s) {
    std::vector<std::int32_t> columns;
    for (const auto& [col, width] : ws.ColumnWidths()) columns.push_back(col);
    columns.insert(columns.end(), ws.HiddenColumns().begin(), ws.HiddenColumns().end());
    for (std::int32_t col = 1; col <= ws.Store().LastStyledColumn(); ++col)
      if (ws.Store().ColumnStyle(col) != DefaultStyle) columns.push_back(col);
    if (ws.carried)
      for (const auto& [col, outline] : ws.carried->columns) columns.push_back(col);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    for (const std::int32_t col : columns) {
      if (col < 1 || col > MaxColumns) continue;
      const double width = ws.ColumnWidth(col);
      const bool hidden = ws.ColumnHidden(col);
      const StyleId style = ws.Store().ColumnStyle(col);
      const auto* outline = files::LineOutline(ws, false, col);
      if (width == StandardColumnWidth && !hidden && style == DefaultStyle && !outline) continue;
      lxw_row_col_options opt{};
      opt.hidden = hidden ? 1 : 0;
      if (outline) opt.level = outline->level, opt.collapsed = outline->collapsed ? 1 : 0;
      const lxw_col_t c = static_cast<lxw_col_t>(col - 1);
      Check(worksheet_set_column_opt(s, c, c, width, Format(style), &opt), "column " + ColumnLetters(col));
    }
  }

  // Widths of columns beyond the grid, as read (moved along by inserted or deleted columns).
  void WriteWideColumns(Worksheet& ws, lxw_worksheet* s) {
    if (ws.carried) {
      const auto& wide = ws.carried->wideColumns;
      for (auto it = wide.begin(); it != wide.end();) {
        auto last = it;  // a run of columns of one width goes as one range
        for (auto next = std::next(it);
             next != wide.end() && next->first == last->first + 1 && next->second == it->second; ++next)
          last = next;
        Check(worksheet_set_column(s, static_cast<lxw_col_t>(it->first - 1),
                                   static_cast<lxw_col_t>(last->first - 1), it->second, nullptr),
              "the width of column " + std::to_string(it->first));
        it = std::next(last);
      }
    }
  }

  // Rows: height, hidden, style.
  void WriteRows(Worksheet& ws, lxw_worksheet* s) {
    std::vector<std::int32_t> rows;
    for (const auto& [row, style] : ws.Store().RowStyles())
      if (style != DefaultStyle) rows.push_back(row);
    for (const auto& [row, height] : ws.RowHeights())
      if (height != StandardRowHeight && row >= 1 && row <= MaxRows) rows.push_back(row);
    for (const std::int32_t row : ws.HiddenRows())
      if (row >= 1 && row <= MaxRows) rows.push_back(row);
    if (ws.carried)
      for (const auto& [row, outline] : ws.carried->rows) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (std::int32_t row : rows) {
      lxw_row_col_options opt{};
      opt.hidden = ws.RowHidden(row) ? 1 : 0;
      if (const auto* outline = files::LineOutline(ws, true, row))
        opt.level = outline->level, opt.collapsed = outline->collapsed ? 1 : 0;
      const auto it = ws.Store().RowStyles().find(row);
      lxw_format* fmt = it == ws.Store().RowStyles().end() ? nullptr : Format(it->second);
      Check(worksheet_set_row_opt(s, static_cast<lxw_row_t>(row - 1), ws.RowHeight(row), fmt, &opt),
            "row " + std::to_string(row));
    }
  }

  // A filter the file did not carry (one set in the host) is the library's to write.
  void WriteAutoFilter(Worksheet& ws, lxw_worksheet* s) {
    if (const auto& filter = ws.AutoFilterRange(); filter && !files::CarriesElement(ws, "autoFilter"))
      Check(worksheet_autofilter(
                s, static_cast<lxw_row_t>(filter->top - 1), static_cast<lxw_col_t>(filter->left - 1),
                static_cast<lxw_row_t>(filter->bottom - 1), static_cast<lxw_col_t>(filter->right - 1)),
            "the autofilter of " + ws.Name());
  }

  // View: zoom, frozen panes, visibility, the active sheet.
  void WriteView(Worksheet& ws, lxw_worksheet* s) {
    const int zoom = static_cast<int>(std::lround(ws.zoom));
    if (zoom != 100) worksheet_set_zoom(s, static_cast<std::uint16_t>(std::clamp(zoom, 10, 400)));
    if (ws.freezePanes && (ws.splitRow > 0 || ws.splitColumn > 0)) {
      const auto row = static_cast<lxw_row_t>(ws.splitRow);
      const auto col = static_cast<lxw_col_t>(ws.splitColumn);
      // Frozen with the split lines shown, as read, or frozen plainly.
      worksheet_freeze_panes_opt(s, row, col, row, col, ws.carried && ws.carried->frozenSplit ? 1 : 0);
    } else if (ws.carried && !ws.carried->splitPane.empty()) {
      panes_[sheet_] = ws.carried->splitPane;  // a split as read, which the library cannot place
    }
    if (!ws.displayGridlines) worksheet_gridlines(s, LXW_HIDE_ALL_GRIDLINES);
    if (ws.displayRightToLeft) worksheet_right_to_left(s);
    if (&ws == wb_.ActiveSheetPtr())
      worksheet_activate(s);
    else if (ws.Visible() != xl::SheetVisible)
      worksheet_hide(s);
  }

  static std::string ConditionValue(const std::string& text) {
    if (!text.empty() && text.front() == '=') return text.substr(1);
    // A plain value: a number as it stands, a text in quotes.
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    if (!text.empty() && end && *end == '\0') return text;
    std::string quoted = "\"";
    for (char ch : text) {
      quoted += ch;
      if (ch == '"') quoted += '"';
    }
    return quoted + "\"";
  }

  void WriteConditions(Worksheet& ws, lxw_worksheet* s) {
    for (const auto& fc : ws.Conditions()) {
      if (fc->areas.empty()) continue;
      lxw_format* fmt = workbook_add_format(out_);
      if (!fmt) Refuse("out of memory");
      if (fc->fontColor) format_set_font_color(fmt, Color(*fc->fontColor));
      if (fc->fontBold && *fc->fontBold) format_set_bold(fmt);
      if (fc->interiorColor) {
        format_set_pattern(fmt, LXW_PATTERN_SOLID);
        format_set_bg_color(fmt, Color(*fc->interiorColor));
      }
      lxw_conditional_format cf{};
      cf.format = fmt;
      std::string v1 = ConditionValue(fc->Formula1()), v2 = ConditionValue(fc->Formula2());
      if (fc->Type() == xl::Expression) {
        cf.type = LXW_CONDITIONAL_TYPE_FORMULA;
        cf.value_string = v1.data();
      } else {
        cf.type = LXW_CONDITIONAL_TYPE_CELL;
        switch (fc->Operator()) {
          case xl::Between:
            cf.criteria = LXW_CONDITIONAL_CRITERIA_BETWEEN;
            break;
          case xl::NotBetween:
            cf.criteria = LXW_CONDITIONAL_CRITERIA_NOT_BETWEEN;
            break;
          case xl::Equal:
            cf.criteria = LXW_CONDITIONAL_CRITERIA_EQUAL_TO;
            break;
          case xl::NotEqual:
            cf.criteria = LXW_CONDITIONAL_CRITERIA_NOT_EQUAL_TO;
            break;
          case xl::Greater:
            cf.criteria = LXW_CONDITIONAL_CRITERIA_GREATER_THAN;
            break;
          case xl::Less:
            cf.criteria = LXW_CONDITIONAL_CRITERIA_LESS_THAN;
            break;
          case xl::GreaterEqual:
            cf.criteria = LXW_CONDITIONAL_CRITERIA_GREATER_THAN_OR_EQUAL_TO;
            break;
          default:
            cf.criteria = LXW_CONDITIONAL_CRITERIA_LESS_THAN_OR_EQUAL_TO;
            break;
        }
        if (fc->Operator() == xl::Between || fc->Operator() == xl::NotBetween) {
          cf.min_value_string = v1.data();
          cf.max_value_string = v2.data();
        } else {
          cf.value_string = v1.data();
        }
      }
      std::string multi;
      if (fc->areas.size() > 1) {
        for (const Rect& a : fc->areas) {
          if (!multi.empty()) multi += ' ';
          multi += FormatArea(a, false, false, xl::A1);
        }
        cf.multi_range = multi.data();
      }
      const Rect& a = fc->areas.front();
      Check(worksheet_conditional_format_range(
                s, static_cast<lxw_row_t>(a.top - 1), static_cast<lxw_col_t>(a.left - 1),
                static_cast<lxw_row_t>(a.bottom - 1), static_cast<lxw_col_t>(a.right - 1), &cf),
            "a conditional format of " + ws.Name());
    }
  }

  void WriteNames() {
    for (const auto& n : wb_.NameList()) {
      const std::string name =
          n->Scope() ? QuoteSheetName(n->Scope()->Name()) + "!" + n->BareName() : n->BareName();
      std::string refers = n->RefersTo();
      if (wb_.carried)
        for (const auto& kept : wb_.carried->nameTexts)
          if (kept.name == n->BareName() && kept.scope == n->Scope().get() && kept.refersTo == refers) {
            refers = "=" + kept.text;
            break;
          }
      if (files::NeedsXmlEscapes(refers)) namesEscaped_ = true;
      Check(workbook_define_name(out_, name.c_str(), refers.c_str()), "the name " + name);
    }
  }

  void WriteProperties() {
    // Document properties of the file read that the library writes (the rest of them go back
    // with the carried properties part).
    if (const auto& c = wb_.carried;
        c && (!c->company.empty() || !c->manager.empty() || !c->hyperlinkBase.empty())) {
      properties_ = {};
      auto text = [](const std::string& s) { return s.empty() ? nullptr : const_cast<char*>(s.c_str()); };
      properties_.company = text(c->company);
      properties_.manager = text(c->manager);
      properties_.hyperlink_base = text(c->hyperlinkBase);
      Check(workbook_set_properties(out_, &properties_), "the document properties");
    }
    for (const auto& p : wb_.PropertyList()) {
      const std::string& name = p->Name();
      const Variant& v = p->Value();
      lxw_error e = LXW_NO_ERROR;
      switch (p->Type()) {
        case xl::PropertyTypeNumber:
          e = workbook_set_custom_property_integer(out_, name.c_str(), CLng(v));
          break;
        case xl::PropertyTypeBoolean:
          e = workbook_set_custom_property_boolean(out_, name.c_str(), CBool(v) ? 1 : 0);
          break;
        case xl::PropertyTypeFloat:
          e = workbook_set_custom_property_number(out_, name.c_str(), CDbl(v));
          if (!LibraryTextHolds(CDbl(v))) numberProperties_.emplace_back(name, ShortestNumber(CDbl(v)));
          break;
        case xl::PropertyTypeDate: {
          const auto d = platform::runtime::SplitDate(CDbl(v));
          lxw_datetime dt{d.year, d.month, d.day, d.hour, d.minute, static_cast<double>(d.second)};
          e = workbook_set_custom_property_datetime(out_, name.c_str(), &dt);
          break;
        }
        default: {
          std::string text = CStr(v);
          // The library refuses an empty text; a single space would change it, so the
          // property is written as text with what it holds. A text longer than the library
          // takes is written whole past it, over a stand-in.
          if (text.size() > files::kLibraryPropertyText) {
            longProperties_[name] = text;
            text = "-";
          }
          e = workbook_set_custom_property_string(out_, name.c_str(), text.c_str());
          break;
        }
      }
      Check(e, "the document property " + name);
    }
  }

  Workbook& wb_;
  lxw_workbook* out_;
  std::unordered_map<StyleId, lxw_format*> formats_;
  std::unordered_map<StyleId, bool> dated_;
  std::size_t sheet_ = 0;
  std::map<std::size_t, std::vector<TypedResult>> typed_;
  std::set<std::string> returns_;
  std::set<std::int32_t> quoted_;
  std::set<std::size_t> escaped_;
  bool namesEscaped_ = false;
  std::map<std::string, std::string> longProperties_;
  std::int64_t withoutResult_ = 0;
  std::map<std::size_t, std::string> panes_;
  std::vector<std::pair<std::string, std::string>> numberProperties_;
  std::vector<files::WrittenChart> charts_;
  lxw_doc_properties properties_{};
};

// A sheet part with the typed formula results the library wrote as text: the cell gets t="b"
// or t="e" and its value (an empty text becomes the inline text it is). The library writes cells in row
// order, one start tag each.
std::string PatchResults(const std::string& part, std::vector<Writer::TypedResult> cells) {
  std::sort(cells.begin(), cells.end(),
            [](const auto& a, const auto& b) { return std::tie(a.row, a.col) < std::tie(b.row, b.col); });
  std::string out;
  out.reserve(part.size() + cells.size() * 4);
  std::size_t pos = 0;
  for (const auto& cell : cells) {
    const std::string start = "<c r=\"" + ColumnLetters(static_cast<std::int32_t>(cell.col) + 1) +
                              std::to_string(cell.row + 1) + "\"";
    const std::size_t at = part.find(start, pos);
    if (at == std::string::npos) continue;
    const std::size_t close = part.find("</c>", at);
    if (cell.replace) {
      const std::size_t value = part.find("<v>", at);
      const std::size_t value_end = value == std::string::npos ? value : part.find("</v>", value);
      if (close == std::string::npos || value_end == std::string::npos || value_end > close) continue;
      out.append(part, pos, at + start.size() - pos);
      if (*cell.type) out.append(" t=\"").append(cell.type).append("\"");
      if (cell.noResult) {
        out.append(part, at + start.size(), value - (at + start.size()));
        pos = value_end + 4;
        continue;
      }
      out.append(part, at + start.size(), value + 3 - (at + start.size()));
      out += cell.value;
      pos = value_end;
      continue;
    }
    const std::size_t type = part.find(" t=\"str\"", at);
    const std::size_t value = part.find("<v>", at);
    if (close == std::string::npos || type == std::string::npos || value == std::string::npos ||
        type > close || value > close)
      continue;
    if (cell.noResult) {
      // <c r=".." t="str"><f>..</f><v></v></c> loses its type and its value.
      out.append(part, pos, type - pos);
      out.append(part, type + 8, value - (type + 8));
      pos = part.find("</v>", value);
      pos = pos == std::string::npos || pos > close ? value : pos + 4;
      continue;
    }
    if (cell.emptyResult) {
      // The mark is kept only as written: <v xml:space="preserve">.
      out.append(part, pos, value - pos);
      out += "<v xml:space=\"preserve\">";
      pos = value + 3;
      continue;
    }
    if (cell.emptyText) {
      out.append(part, pos, type - pos);
      out += " t=\"inlineStr\"><is><t></t></is></c>";
      pos = close + 4;
      continue;
    }
    out.append(part, pos, type - pos);
    out += cell.logical ? " t=\"b\"" : " t=\"e\"";
    out.append(part, type + 8, value + 3 - (type + 8));
    out += cell.value;
    pos = part.find("</v>", value);
    if (pos == std::string::npos || pos > close) pos = value + 3;
  }
  out.append(part, pos, std::string::npos);
  return out;
}

// The styles part with the apostrophe's mark on the cell formats `quoted` (by their place among
// the cell formats), which also lose the flag that kept them apart.
std::string PatchQuotePrefixes(const std::string& part, const std::set<std::int32_t>& quoted) {
  const std::size_t list = part.find("<cellXfs");
  const std::size_t list_end = part.find("</cellXfs>", list);
  if (list == std::string::npos || list_end == std::string::npos) return part;
  std::string out;
  out.reserve(part.size() + quoted.size() * 16);
  std::size_t pos = 0;
  std::int32_t index = 0;
  for (std::size_t at = part.find("<xf ", list); at != std::string::npos && at < list_end;
       at = part.find("<xf ", at + 4), ++index) {
    if (!quoted.count(index)) continue;
    // The element runs to its empty tag's end or to its end tag.
    const std::size_t tag_end = part.find('>', at);
    const bool empty = tag_end != std::string::npos && part[tag_end - 1] == '/';
    const std::size_t end = empty ? tag_end : part.find("</xf>", at);
    if (end == std::string::npos || end > list_end) break;
    out.append(part, pos, at + 3 - pos);
    out += " quotePrefix=\"1\"";
    std::string element = part.substr(at + 3, end - (at + 3));
    static constexpr std::string_view kLastLine = " justifyLastLine=\"1\"";
    if (const std::size_t flag = element.find(kLastLine); flag != std::string::npos)
      element.erase(flag, kLastLine.size());
    out += element;
    pos = end;
  }
  out.append(part, pos, std::string::npos);
  return out;
}

// The custom properties part with the given number properties' values as the exact texts.
std::string WithNumberProperties(const std::string& part,
                                 const std::vector<std::pair<std::string, std::string>>& numbers) {
  std::string out = part;
  for (const auto& [name, text] : numbers) {
    std::string quoted;
    for (const char ch : XmlEscaped(name)) quoted += ch == '"' ? std::string("&quot;") : std::string(1, ch);
    const std::size_t at = out.find(" name=\"" + quoted + "\"");
    const std::size_t value = at == std::string::npos ? at : out.find("<vt:r8>", at);
    const std::size_t end = value == std::string::npos ? value : out.find("</vt:r8>", value);
    if (end == std::string::npos || out.find("</property>", at) < end) continue;
    out.replace(value + 7, end - value - 7, text);
  }
  return out;
}

// A sheet part with `pane` as the first child of its sheet view.
std::string WithPane(const std::string& part, const std::string& pane) {
  const std::size_t at = part.find("<sheetView ");
  const std::size_t end = at == std::string::npos ? at : part.find('>', at);
  if (end == std::string::npos) return part;
  std::string out = part.substr(0, end);
  if (part[end - 1] == '/') {
    out.pop_back();
    return out + ">" + pane + "</sheetView>" + part.substr(end + 1);
  }
  return out + ">" + pane + part.substr(end + 1);
}

// The workbook part with what the library cannot write: very hidden sheets, hidden names, the
// 1904 date system.
std::string PatchWorkbookPart(const std::string& part, Workbook& wb) {
  platform::xml::Document doc;
  if (!doc.LoadText(part)) Refuse("the written workbook part cannot be read back");
  const auto root = doc.DocumentElement();
  if (wb.date1904) {
    const auto props = root.SelectNodes("*[local-name()='workbookPr']");
    if (props.empty()) Refuse("the written workbook part has no workbook properties");
    for (auto p : props) p.SetAttribute("date1904", "1");
  }
  for (auto node : root.SelectNodes("*[local-name()='sheets']/*[local-name()='sheet']")) {
    Ref<Worksheet> ws = wb.FindSheet(node.GetAttribute("name").Value());
    if (ws && ws->Visible() == xl::SheetVeryHidden) node.SetAttribute("state", "veryHidden");
  }
  const auto& sheets = wb.SheetList();
  for (auto node : root.SelectNodes("*[local-name()='definedNames']/*[local-name()='definedName']")) {
    const std::string name = node.GetAttribute("name").Value();
    const auto local = node.GetAttribute("localSheetId");
    const Worksheet* scope = nullptr;
    if (local) {
      const auto i = static_cast<std::size_t>(std::strtoul(local.Value().c_str(), nullptr, 10));
      if (i < sheets.size()) scope = sheets[i].get();
    }
    Ref<Name> n = wb.FindName(name, scope);
    if (n && !n->Visible) node.SetAttribute("hidden", "1");
  }
  return doc.ToString();
}

// Closes a descriptor and removes its file when it goes out of scope, unless kept.
struct TempFile {
  std::string path;
  int fd = -1;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) platform::system::DiscardSaveTemporary(path);
  }
};

// An anonymous file in memory that the library writes the package into by name: nothing of it
// reaches the disk, so no other user can read it and no crash leaves it behind.
struct Staging {
  int fd = -1;
  ~Staging() {
    if (fd >= 0) ::close(fd);
  }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd); }
};

bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

// The formulas the last save wrote without a result (the host runs on one thread).
std::int64_t g_withoutResult = 0;

mode_t CurrentUmask() {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

// A save's refusal: "Cannot save '<name>': <reason>."
struct SaveRefusal {
  const std::string& fileName;
  [[noreturn]] void operator()(const std::string& reason) const {
    detail::Fail("Cannot save '" + fileName + "': " + reason + ".");
  }
};

// The file a save replaces: the one a symbolic link leads to (the link stays), its folder and
// name, and what it is now.
struct SaveTarget {
  std::string path, folder, base;
  struct stat old {};
  bool exists = false;
};

SaveTarget FindSaveTarget(const std::string& fileName, const SaveRefusal& fail) {
  const std::string mapped = platform::system::MapPath(fileName);
  SaveTarget target;
  try {
    target.path = mapped.empty() ? mapped : platform::system::FollowLinks(mapped);
  } catch (const platform::automation::Error&) {
    platform::automation::Err().Clear();
    fail("its links lead round in a loop");
  }
  if (target.path.empty() || BaseName(target.path).empty()) fail("no file name");
  target.folder = std::string(FolderName(target.path).empty() ? "." : FolderName(target.path));
  target.base = std::string(BaseName(target.path));
  target.exists = ::stat(target.path.c_str(), &target.old) == 0;
  return target;
}

// Another program's changes are never overwritten: the file must still be the one read or
// last written (a file since removed is simply written again).
constexpr const char* kChanged =
    "the file was changed by another program since it was opened; nothing was written";

bool ChangedSince(const std::string& path, const files::FileState* expected) {
  if (!expected || !expected->known) return false;
  const files::FileState now = files::StateOf(path);
  return now.known && !(now == *expected);
}

// What may be replaced, and by a package: no folder, no file changed by another program, no
// read-only file, no name that promises another format.
void CheckSaveTarget(Workbook& wb, const std::string& fileName, std::int32_t fileFormat,
                     const SaveTarget& target, const files::FileState* expected, const SaveRefusal& fail) {
  if (target.exists && S_ISDIR(target.old.st_mode)) fail("a folder of that name exists");
  if (ChangedSince(target.path, expected)) fail(kChanged);
  // A spreadsheet does not replace a read-only file: one whose owner may not write it (which
  // holds for root too) or one this user may not write.
  if (target.exists && ((target.old.st_mode & S_IWUSR) == 0 || ::access(target.path.c_str(), W_OK) != 0))
    fail("the file is read-only");
  // The host writes workbook packages only (add-ins are packages too); a name that promises
  // another format is refused, but for an .xls name asked for by its format or kept by a
  // workbook that came from that file.
  const std::string& base = target.base;
  const bool xls_kept = EndsWithNoCase(base, ".xls") && (fileFormat == -4143 || fileFormat == 56 ||
                                                         (target.exists && IsSourceFile(wb, fileName)));
  if (!xls_kept && !EndsWithNoCase(base, ".xlsx") && !EndsWithNoCase(base, ".xlsm") &&
      !EndsWithNoCase(base, ".xla") && !EndsWithNoCase(base, ".xlam")) {
    const auto dot = base.rfind('.');
    fail(
        "the host writes workbook files (.xlsx) only, not " +
        (dot == std::string::npos ? std::string("files without an extension") : base.substr(dot) + " files"));
  }
}

// The final temporary file beside the target: it tells whether the folder can be written at
// all. It is made private (0600) and takes the old file's mode once it is complete.
void OpenSaveTemporary(const std::string& folder, const std::string& prefix, TempFile& out,
                       const SaveRefusal& fail) {
  out.fd = platform::system::CreateSaveTemporary(prefix, out.path);
  if (out.fd >= 0) return;
  const int err = errno;
  out.path.clear();
  if (err == ENOENT || err == ENOTDIR) {
    // Some folders that exist refuse new files with ENOENT (/proc, /sys): say which it is.
    struct stat there {};
    if (::stat(folder.c_str(), &there) == 0 && S_ISDIR(there.st_mode))
      fail("no file can be made in the folder '" + folder + "'");
    fail("the folder '" + folder + "' does not exist");
  }
  fail(std::strerror(err));
}

// What the library could not write as the package needs it, gathered while it wrote: the
// parts to mend afterwards.
struct LibraryPackage {
  bool patch = false;
  std::map<std::size_t, std::vector<Writer::TypedResult>> typed;
  std::map<std::size_t, std::string> panes;
  std::vector<std::pair<std::string, std::string>> numberProperties;
  std::set<std::string> returns;
  std::set<std::int32_t> quoted;
  std::vector<files::WrittenChart> charts;
  std::set<std::string> escaped;
  std::map<std::string, std::string> longProperties;
};

// The library writes the workbook into the staging file.
LibraryPackage WriteWithLibrary(Workbook& wb, const std::string& stagingPath) {
  lxw_workbook_options options{};
  lxw_workbook* book = workbook_new_opt(stagingPath.c_str(), &options);
  if (!book) Refuse("out of memory");
  LibraryPackage made;
  try {
    Writer writer(wb, book);
    writer.Run();
    made.patch = writer.NeedsWorkbookPatch();
    made.typed = writer.TypedResults();
    made.panes = writer.SplitPanes();
    made.numberProperties = writer.NumberProperties();
    g_withoutResult = writer.WithoutResult();
    made.returns = writer.CarriageReturnParts();
    made.quoted = writer.QuotedFormats();
    made.charts = writer.Charts();
    made.escaped = writer.EscapedParts();
    made.longProperties = writer.LongProperties();
  } catch (...) {
    // Closing writes the package; it goes with the staging file.
    workbook_close(book);
    throw;
  }
  Check(workbook_close(book), "the package");
  return made;
}

// The package the library wrote, whole.
std::string ReadStaging(int fd) {
  std::string bytes;
  char buf[65536];
  ssize_t n;
  off_t at = 0;
  while ((n = ::pread(fd, buf, sizeof buf, at)) > 0) {
    bytes.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  if (n < 0) Refuse(std::strerror(errno));
  return bytes;
}

// The library's parts mended: the workbook part, typed results, number properties, split
// panes, carriage returns, apostrophes' marks, texts, stock charts, secondary axes and what
// the file read carried, in that order (a later mend works on an earlier one's part).
std::map<std::string, std::string> MendedParts(files::PackageReader& reader, Workbook& wb,
                                               LibraryPackage& made, bool stock, bool secondary, bool carried,
                                               const std::string& base) {
  std::map<std::string, std::string> replace;
  if (made.patch) {
    const auto part = reader.Read("xl/workbook.xml");
    if (!part) Refuse("the written package has no workbook part");
    replace["xl/workbook.xml"] = PatchWorkbookPart(*part, wb);
  }
  for (auto& [sheet, cells] : made.typed) {
    const std::string name = "xl/worksheets/sheet" + std::to_string(sheet + 1) + ".xml";
    const auto part = reader.Read(name);
    if (!part) Refuse("the written package has no part " + name);
    replace[name] = PatchResults(*part, std::move(cells));
  }
  if (!made.numberProperties.empty())
    if (const auto part = reader.Read("docProps/custom.xml"))
      replace["docProps/custom.xml"] = WithNumberProperties(*part, made.numberProperties);
  for (const auto& [sheet, pane] : made.panes) {
    const std::string name = "xl/worksheets/sheet" + std::to_string(sheet + 1) + ".xml";
    auto it = replace.find(name);
    const auto part = it != replace.end() ? std::optional<std::string>(it->second) : reader.Read(name);
    if (!part) Refuse("the written package has no part " + name);
    replace[name] = WithPane(*part, pane);
  }
  for (const auto& name : made.returns) {
    auto it = replace.find(name);
    const auto part = it != replace.end() ? std::optional<std::string>(it->second) : reader.Read(name);
    if (part) replace[name] = CarriageReturnsAsReferences(*part, name != "xl/sharedStrings.xml");
  }
  if (!made.quoted.empty()) {
    const auto part = reader.Read("xl/styles.xml");
    if (!part) Refuse("the written package has no styles part");
    replace["xl/styles.xml"] = PatchQuotePrefixes(*part, made.quoted);
  }
  files::SetTextsRight(reader, made.escaped, made.longProperties, replace);
  if (stock) files::WriteStockChartGroups(reader, replace);
  if (secondary) files::WriteSecondaryAxes(reader, made.charts, replace);
  if (carried) files::CarryInto(reader, wb, files::KeepsMacros(base), replace);
  return replace;
}

// The package into the final temporary file: the library's as it stands when it wrote all of
// it, or with its parts mended.
void WritePackage(Workbook& wb, const Staging& staging, int out, const std::string& base) {
  const std::string staging_path = staging.Path();
  LibraryPackage made = WriteWithLibrary(wb, staging_path);
  const bool carried = files::CarriesAnything(wb);
  const bool stock = files::WritesStockChart(wb);
  const bool secondary = files::HasSecondarySeries(made.charts);
  if (!made.patch && made.typed.empty() && made.panes.empty() && made.numberProperties.empty() &&
      made.returns.empty() && made.quoted.empty() && !carried && !stock && !secondary &&
      made.escaped.empty() && made.longProperties.empty()) {
    files::CopyPackageBytes(staging.fd, out);
    return;
  }
  const std::string bytes = ReadStaging(staging.fd);
  files::PackageReader reader(bytes);
  files::CopyPackage(staging_path, out, MendedParts(reader, wb, made, stock, secondary, carried, base));
}

// The complete temporary file takes the old file's place: synced, with the old file's mode and
// group, unless another program changed the file meanwhile; the rename then reaches the disk
// with the folder. Gives the state of the file written.
files::FileState CommitSave(TempFile& out, const SaveTarget& target, const files::FileState* expected,
                            const SaveRefusal& fail) {
  if (::fsync(out.fd) != 0) fail(std::strerror(errno));
  const mode_t mode = target.exists ? (target.old.st_mode & 07777) : (0666 & ~CurrentUmask());
  // The file keeps its group as well (a shared folder's); set before the mode, which a change
  // of group may narrow. Where this user may not give that group, the file takes the new one's.
  if (target.exists) (void)::fchown(out.fd, static_cast<uid_t>(-1), target.old.st_gid);
  (void)::fchmod(out.fd, mode);  // file systems without modes keep theirs
  const files::FileState made = files::StateOfDescriptor(out.fd);
  if (ChangedSince(target.path, expected)) fail(kChanged);
  const int closed = ::close(out.fd);
  out.fd = -1;
  if (closed != 0) fail(std::strerror(errno));
  if (!platform::system::CommitSaveTemporary(out.path, target.path)) fail(std::strerror(errno));
  out.path.clear();
  return made;
}

}  // namespace

std::int64_t LastSaveWithoutResults() { return g_withoutResult; }

void WriteWorkbookFile(Workbook& workbook, const std::string& fileName, std::int32_t fileFormat) {
  files::WriteWorkbookFile(workbook, fileName, fileFormat, nullptr, nullptr);
}

void files::WriteWorkbookFile(Workbook& workbook, const std::string& fileName, std::int32_t fileFormat,
                              const FileState* expected, FileState* written) {
  g_withoutResult = 0;
  const SaveRefusal fail{fileName};
  const SaveTarget target = FindSaveTarget(fileName, fail);
  CheckSaveTarget(workbook, fileName, fileFormat, target, expected, fail);

  const std::string prefix = target.folder + "/." + target.base + ".";
  TempFile out;
  OpenSaveTemporary(target.folder, prefix, out, fail);
  Staging staging;
  staging.fd = ::memfd_create("workbook", MFD_CLOEXEC);
  if (staging.fd < 0) fail(std::strerror(errno));
  try {
    WritePackage(workbook, staging, out.fd, target.base);
  } catch (const WriteFailure& e) {
    fail(e.reason);
  } catch (const files::PackageError& e) {
    fail(e.what());
  }

  const FileState made = CommitSave(out, target, expected, fail);
  if (written) *written = made;
  // The rename itself reaches the disk with the folder.
  if (int dir = ::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  // Temporaries of saves of this file that a crash or a kill cut short.
  platform::system::RemoveStaleSaveTemporaries(prefix);
}

namespace testing {
void FailNextWriteAfter(long long bytes) { files::SetWriteFailure(bytes); }
}  // namespace testing

}  // namespace platform::host
