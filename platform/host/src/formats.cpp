/*
 * Reads and writes the look of cells and keeps a worksheet's conditional formats. Font and
 * Interior stand on either a range or a condition: with a condition they use its optional colours
 * and bold flag, otherwise they hand a small lambda to the range's ReadFormat or WriteFormat.
 * Border works on a range alone and passes its index along. Conditions sit in one list on the
 * sheet, and FormatConditions works on those whose areas meet its range. The detail functions keep
 * the areas right when cells are cut, pasted or shifted, and join the blocks of row-by-row formats
 * again through AddRows.
 */
#include "platform/host/formats.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>

#include "formula.h"
#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/host/cell_format.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"

namespace platform::host {

using namespace platform::automation;
using detail::Fail;

namespace {
// Setters call this before they write anything, so a refused colour leaves the cells or the
// condition as they were. Both ends, 0 and 0xFFFFFF, are accepted.
std::int32_t ColorArg(const Variant& v) {
  const std::int32_t c = CLng(v);
  if (c < 0 || c > 0xFFFFFF) Fail("Unable to set the Color property");
  return c;
}
// Automatic, None and 0 pass through unchanged, and each setter decides what they mean for it.
// Anything else must be 1 to 56, so PaletteColor is never asked for an entry outside that range.
std::int32_t IndexArg(const Variant& v) {
  const std::int32_t i = CLng(v);
  if (i == xl::Automatic || i == xl::None || i == 0) return i;
  if (i < 1 || i > 56) Fail("Unable to set the ColorIndex property");
  return i;
}
}  // namespace

// Font

Font::Font(Ref<host::Range> range) : range_(std::move(range)) {}
// Leaves range_ unset, which is why the methods must test condition_ before they touch range_.
Font::Font(Ref<host::FormatCondition> condition) : condition_(std::move(condition)) {}

Variant Font::Bold() const {
  // Null tells "the condition does not set bold" apart from a bold that is set to false.
  if (condition_) return condition_->fontBold ? Variant(*condition_->fontBold) : Variant::Null();
  return range_->ReadFormat([](const CellFormat& f) -> Variant { return f.bold; });
}
void Font::SetBold(const Variant& v) {
  const bool b = CBool(v);
  if (condition_) {
    condition_->fontBold = b;
    return;
  }
  range_->WriteFormat([&](CellFormat& f) { f.bold = b; });
}
Variant Font::FontStyle() const {
  const Variant bold = Bold();
  // Italic() answers Null for a condition, which would make the whole style Null on the next line.
  // With false in its place the style follows bold alone.
  const Variant italic = condition_ ? Variant(false) : Italic();
  if (bold.IsNull() || italic.IsNull()) return Variant::Null();
  const bool b = CBool(bold);
  const bool i = CBool(italic);
  return std::string(b && i ? "Bold Italic" : b ? "Bold" : i ? "Italic" : "Regular");
}
void Font::SetFontStyle(const Variant& v) {
  // Lowers ASCII letters only, enough to find the two English words in any case. "Bold Italic"
  // sets both flags; a text with neither word, such as "Regular", clears both.
  std::string words = CStr(v);
  for (char& c : words)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const bool b = words.find("bold") != std::string::npos;
  const bool i = words.find("italic") != std::string::npos;
  SetBold(b);
  if (!condition_) SetItalic(i);
}
Variant Font::Italic() const {
  if (condition_) return Variant::Null();
  return range_->ReadFormat([](const CellFormat& f) -> Variant { return f.italic; });
}
void Font::SetItalic(const Variant& v) {
  // The value is converted before the condition test, so it meets the same conversion whether it
  // is stored or, for a condition, dropped.
  const bool b = CBool(v);
  if (condition_) return;
  range_->WriteFormat([&](CellFormat& f) { f.italic = b; });
}
Variant Font::Color() const {
  if (condition_)
    return condition_->fontColor ? Variant(static_cast<double>(*condition_->fontColor)) : Variant::Null();
  // The flag outranks the stored number: an automatic colour reads as 0 whatever fontColor holds.
  return range_->ReadFormat(
      [](const CellFormat& f) -> Variant { return static_cast<double>(f.fontColorAuto ? 0 : f.fontColor); });
}
void Font::SetColor(const Variant& v) {
  const std::int32_t c = ColorArg(v);
  if (condition_) {
    condition_->fontColor = c;
    return;
  }
  range_->WriteFormat([&](CellFormat& f) {
    // Must be cleared along with setting the colour, as Color and ColorIndex look at this flag
    // first and would go on reporting the automatic colour.
    f.fontColorAuto = false;
    f.fontColor = c;
  });
}
Variant Font::ColorIndex() const {
  if (condition_)
    return condition_->fontColor ? Variant(PaletteIndexOf(*condition_->fontColor)) : Variant::Null();
  return range_->ReadFormat([](const CellFormat& f) -> Variant {
    return f.fontColorAuto ? xl::Automatic : PaletteIndexOf(f.fontColor);
  });
}
void Font::SetColorIndex(const Variant& v) {
  const std::int32_t i = IndexArg(v);
  // The three values without a palette entry are treated alike. On a condition they remove the
  // colour, so ColorIndex reads Null afterwards; on cells they set the automatic flag.
  const bool automatic = i == xl::Automatic || i == xl::None || i == 0;
  if (condition_) {
    if (automatic)
      condition_->fontColor.reset();
    else
      condition_->fontColor = PaletteColor(i);
    return;
  }
  range_->WriteFormat([&](CellFormat& f) {
    f.fontColorAuto = automatic;
    f.fontColor = automatic ? 0 : PaletteColor(i);
  });
}
Variant Font::Name() const {
  if (condition_) return Variant::Null();
  return range_->ReadFormat([](const CellFormat& f) -> Variant { return f.fontName; });
}
void Font::SetName(const Variant& v) {
  const std::string n = CStr(v);
  if (condition_) return;
  range_->WriteFormat([&](CellFormat& f) { f.fontName = n; });
}
Variant Font::Size() const {
  if (condition_) return Variant::Null();
  return range_->ReadFormat([](const CellFormat& f) -> Variant { return f.fontSize; });
}
void Font::SetSize(const Variant& v) {
  const double s = CDbl(v);
  // Both limits are allowed sizes. The check stands before the condition test, so a size out of
  // range fails for a condition too, although a good one is then dropped.
  if (s < 1 || s > 409) Fail("Unable to set the Size property of the Font class");
  if (condition_) return;
  range_->WriteFormat([&](CellFormat& f) { f.fontSize = s; });
}
Variant Font::Underline() const {
  if (condition_) return Variant::Null();
  return range_->ReadFormat([](const CellFormat& f) -> Variant { return f.underline; });
}
void Font::SetUnderline(const Variant& v) {
  std::int32_t u;
  // Booleans are taken apart from numbers because True has to become the single underline; through
  // CLng it would turn into -1.
  if (v.Type() == VarType::Boolean)
    u = v.AsBoolean() ? xl::UnderlineSingle : xl::None;
  else
    u = CLng(v);
  if (condition_) return;
  range_->WriteFormat([&](CellFormat& f) { f.underline = u; });
}

// Interior

Interior::Interior(Ref<host::Range> range) : range_(std::move(range)) {}
Interior::Interior(Ref<host::FormatCondition> condition) : condition_(std::move(condition)) {}

Variant Interior::Color() const {
  if (condition_)
    return condition_->interiorColor ? Variant(static_cast<double>(*condition_->interiorColor))
                                     : Variant::Null();
  return range_->ReadFormat([](const CellFormat& f) -> Variant {
    // A cell without a fill reads as 16777215, which is 0xFFFFFF, and not as the colour left in
    // interiorColor.
    return static_cast<double>(f.filled ? f.interiorColor : 16777215);
  });
}
void Interior::SetColor(const Variant& v) {
  const std::int32_t c = ColorArg(v);
  if (condition_) {
    condition_->interiorColor = c;
    return;
  }
  range_->WriteFormat([&](CellFormat& f) {
    // The flag, the colour and the pattern are written together because the readers look at
    // different ones: Color and ColorIndex go by filled, Pattern by pattern.
    f.filled = true;
    f.interiorColor = c;
    f.pattern = xl::Solid;
  });
}
Variant Interior::ColorIndex() const {
  // A condition without a fill colour answers None here, while Color answers Null for the same
  // state.
  if (condition_)
    return condition_->interiorColor ? Variant(PaletteIndexOf(*condition_->interiorColor))
                                     : Variant(xl::None);
  return range_->ReadFormat(
      [](const CellFormat& f) -> Variant { return f.filled ? PaletteIndexOf(f.interiorColor) : xl::None; });
}
void Interior::SetColorIndex(const Variant& v) {
  const std::int32_t i = IndexArg(v);
  // Automatic counts as "no fill" here, the same as None and 0. A condition then loses its colour,
  // and a cell its fill and pattern.
  const bool none = i == xl::None || i == xl::Automatic || i == 0;
  if (condition_) {
    if (none)
      condition_->interiorColor.reset();
    else
      condition_->interiorColor = PaletteColor(i);
    return;
  }
  range_->WriteFormat([&](CellFormat& f) {
    f.filled = !none;
    f.interiorColor = none ? 16777215 : PaletteColor(i);
    f.pattern = none ? xl::None : xl::Solid;
  });
}
Variant Interior::Pattern() const {
  // A condition stores no pattern, so the answer is derived from whether it has a fill colour.
  if (condition_) return condition_->interiorColor ? xl::Solid : xl::None;
  return range_->ReadFormat([](const CellFormat& f) -> Variant { return f.pattern; });
}
void Interior::SetPattern(const Variant& v) {
  const std::int32_t p = CLng(v);
  if (condition_) return;
  // Keeps filled in step with the pattern. None clears the flag but leaves the old colour stored,
  // where the readers ignore it.
  range_->WriteFormat([&](CellFormat& f) {
    f.pattern = p;
    if (p == xl::None)
      f.filled = false;
    else if (!f.filled) {
      // A pattern on an unfilled cell starts from 16777215, so a colour left from an earlier fill
      // does not come back. A cell already filled keeps its colour.
      f.filled = true;
      f.interiorColor = 16777215;
    }
  });
}

// Borders

Border::Border(Ref<host::Range> range, std::int32_t index) : range_(std::move(range)), index_(index) {}
Borders::Borders(Ref<host::Range> range) : range_(std::move(range)) {}

namespace {
// Tested before the range is touched: for a diagonal the readers give fixed answers (None, Thin,
// 0.0), and the setters refuse.
bool IsDiagonal(std::int32_t index) { return index == xl::DiagonalDown || index == xl::DiagonalUp; }
[[noreturn]] void NoDiagonals() { Fail("Diagonal borders are not kept by this host"); }
}  // namespace

Variant Border::LineStyle() const {
  if (IsDiagonal(index_)) return xl::None;
  return range_->ReadBorder(index_, [](const BorderLine& b) -> Variant { return b.lineStyle; });
}
void Border::SetLineStyle(const Variant& v) {
  const std::int32_t s = CLng(v);
  if (IsDiagonal(index_)) {
    // Taking away a diagonal line succeeds and does nothing, since there is none to remove; asking
    // for any other style fails.
    if (s != xl::None) NoDiagonals();
    return;
  }
  range_->WriteBorder(index_, [&](BorderLine& b) { b.lineStyle = s; });
}
Variant Border::Weight() const {
  if (IsDiagonal(index_)) return xl::Thin;
  return range_->ReadBorder(index_, [](const BorderLine& b) -> Variant { return b.weight; });
}
void Border::SetWeight(const Variant& v) {
  const std::int32_t w = CLng(v);
  // Checked ahead of the diagonal test, so a wrong weight gives the weight error on a diagonal
  // border as well.
  if (w != xl::Hairline && w != xl::Thin && w != xl::Medium && w != xl::Thick)
    Fail("Unable to set the Weight property of the Border class");
  if (IsDiagonal(index_)) NoDiagonals();
  range_->WriteBorder(index_, [&](BorderLine& b) {
    b.weight = w;
    // Giving a weight to a border without a line also draws one. A line already there keeps its
    // style, dashed or otherwise.
    if (b.lineStyle == xl::None) b.lineStyle = xl::Continuous;
  });
}
Variant Border::Color() const {
  if (IsDiagonal(index_)) return 0.0;
  return range_->ReadBorder(index_,
                            [](const BorderLine& b) -> Variant { return static_cast<double>(b.color); });
}
void Border::SetColor(const Variant& v) {
  const std::int32_t c = ColorArg(v);
  if (IsDiagonal(index_)) NoDiagonals();
  range_->WriteBorder(index_, [&](BorderLine& b) {
    b.color = c;
    // Without a line style ColorIndex would still answer None after the colour was set, so a
    // missing line becomes a continuous one.
    if (b.lineStyle == xl::None) b.lineStyle = xl::Continuous;
  });
}
Variant Border::ColorIndex() const {
  if (IsDiagonal(index_)) return xl::None;
  return range_->ReadBorder(index_, [](const BorderLine& b) -> Variant {
    // A border without a line has no colour index, whatever colour is still stored for it.
    return b.lineStyle == xl::None ? xl::None : PaletteIndexOf(b.color);
  });
}
void Border::SetColorIndex(const Variant& v) {
  const std::int32_t i = IndexArg(v);
  // Automatic, None and 0 all become colour 0. None does not take the line away here: a border
  // without one gets a continuous line below.
  const std::int32_t c = (i >= 1 && i <= 56) ? PaletteColor(i) : 0;
  if (IsDiagonal(index_)) NoDiagonals();
  range_->WriteBorder(index_, [&](BorderLine& b) {
    b.color = c;
    if (b.lineStyle == xl::None) b.lineStyle = xl::Continuous;
  });
}

Ref<host::Border> Borders::Item(std::int32_t index) const {
  // Takes a border constant, not a position. The test relies on DiagonalDown being the lowest and
  // InsideHorizontal the highest of these constants.
  if (index < xl::DiagonalDown || index > xl::InsideHorizontal)
    Fail("Unable to get the Item property of the Borders class");
  return MakeRef<host::Border>(range_, index);
}
// Index 0 is one that Item refuses, so it can mark the borders as a whole when handed to
// ReadBorder and WriteBorder.
Ref<host::Border> Borders::All() const { return MakeRef<host::Border>(range_, 0); }

// Conditional formats

Ref<host::Font> FormatCondition::Font() { return MakeRef<host::Font>(Ref<FormatCondition>(this)); }
// The new object holds its own reference to this condition, so it can still be used after the
// condition has left the sheet's list.
Ref<host::Interior> FormatCondition::Interior() {
  return MakeRef<host::Interior>(Ref<FormatCondition>(this));
}

void FormatCondition::Delete() {
  // The pointer is cleared at the end of a deletion, so a second Delete on the same object comes
  // here instead of touching the list.
  if (!sheet) detail::Detached();
  // The list may hold the last reference. Without this one the erase could destroy the object
  // before its sheet pointer is cleared below.
  Ref<FormatCondition> keep(this);
  auto& list = sheet->Conditions();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Ref<FormatCondition>& c) { return c.get() == this; }),
             list.end());
  sheet = nullptr;
}

namespace {
std::string FormulaText(const Variant& v) {
  // An argument left out becomes an empty text. A string is kept as given, and another constant is
  // written as a formula, so 5 becomes "=5".
  if (!detail::IsGiven(v)) return {};
  if (v.IsString()) return v.AsString();
  return "=" + detail::ConstantText(v);
}
}  // namespace

FormatConditions::FormatConditions(Ref<host::Range> range) : range_(std::move(range)) {}

Ref<host::FormatCondition> FormatConditions::Add(std::int32_t type, const Variant& op,
                                                 const Variant& formula1, const Variant& formula2) {
  Worksheet& ws = *range_->Worksheet();
  ws.CheckAttached();
  if (type != xl::CellValue && type != xl::Expression) Fail("Add method of FormatConditions class failed");
  std::int32_t oper = detail::LongOr(op, xl::Between);
  // An expression has no operator. One that was passed is dropped, so SameLook compares two
  // expressions without regard to it.
  if (type == xl::Expression)
    oper = 0;
  else if (oper < xl::Between || oper > xl::LessEqual)
    Fail("Add method of FormatConditions class failed");
  if (!detail::IsGiven(formula1)) Fail("Add method of FormatConditions class failed");
  // Between and NotBetween need two bounds; the other operators and expressions do without a
  // second formula.
  if (type == xl::CellValue && (oper == xl::Between || oper == xl::NotBetween) && !detail::IsGiven(formula2))
    Fail("Add method of FormatConditions class failed");
  Ref<FormatCondition> fc =
      MakeRef<FormatCondition>(range_->AreaRects(), type, oper, FormulaText(formula1), FormulaText(formula2));
  // Delete finds the list through this pointer, so it has to be set for a condition that goes into
  // the list.
  fc->sheet = &ws;
  ws.Conditions().push_back(fc);
  return fc;
}

std::vector<Ref<host::FormatCondition>> FormatConditions::Applying() const {
  // The result is a list of its own in the sheet's order, so a caller may delete conditions from
  // the sheet while walking it. The flag below keeps a condition from being listed twice when
  // several areas meet.
  std::vector<Ref<FormatCondition>> out;
  for (const auto& fc : range_->Worksheet()->Conditions()) {
    bool hit = false;
    for (const Rect& a : fc->areas)
      for (const Rect& b : range_->AreaRects())
        if (Intersect(a, b)) hit = true;
    if (hit) out.push_back(fc);
  }
  return out;
}

std::int32_t FormatConditions::Count() const { return static_cast<std::int32_t>(Applying().size()); }

Ref<host::FormatCondition> FormatConditions::Item(std::int32_t index) const {
  const auto list = Applying();
  // The index counts from 1 among the conditions that meet this range, not in the sheet's whole
  // list, so the numbers move up when an earlier one is deleted.
  if (index < 1 || index > static_cast<std::int32_t>(list.size())) RaiseError(errnum::SubscriptOutOfRange);
  return list[static_cast<std::size_t>(index - 1)];
}

namespace {

// The cells of `p` outside `cut`, added to `out` as blocks.
void CutOut(const Rect& p, const Rect& cut, std::vector<Rect>& out) {
  // The blocks above and below keep the full width of `p`; those at the sides cover just the cut
  // rows, so no cell comes out twice. Cutting rows 3-4, columns 2-3 from rows 1-10, columns 1-5
  // leaves rows 1-2 and 5-10 at full width, then column 1 and columns 4-5 of rows 3-4.
  const auto x = Intersect(p, cut);
  if (!x) {
    out.push_back(p);
    return;
  }
  if (p.top < x->top) out.push_back({p.top, p.left, x->top - 1, p.right});
  if (x->bottom < p.bottom) out.push_back({x->bottom + 1, p.left, p.bottom, p.right});
  if (p.left < x->left) out.push_back({x->top, p.left, x->bottom, x->left - 1});
  if (x->right < p.right) out.push_back({x->top, x->right + 1, x->bottom, p.right});
}

// Blocks of the same columns, one right above the other.
bool Stacked(const Rect& a, const Rect& b) {
  // Rows 2-4 and 5-6 of the same columns stack. Rows 2-4 and 6-7 do not because of the gap, nor do
  // blocks that overlap.
  return a.left == b.left && a.right == b.right && (a.bottom + 1 == b.top || b.bottom + 1 == a.top);
}

// Adds `r` to the areas of a format kept row by row, joined with those it stacks onto. A block
// as tall as the grid is never made by joining (a whole column stays whole in an edit, where
// its rows would move).
void AddRows(std::vector<Rect>& areas, const Rect& r) {
  auto joinable = [&](const Rect& a) {
    return Stacked(a, r) && !(std::min(a.top, r.top) == 1 && std::max(a.bottom, r.bottom) == MaxRows);
  };
  // The blocks of a format never share a cell, so at most one lies right above and one right
  // below: the joined block takes the place of the first of them.
  std::size_t first = areas.size();
  for (std::size_t i = 0; i < areas.size(); ++i) {
    if (!joinable(areas[i])) continue;
    // With areas 2-4 and 6-8 and `r` as row 5, the first match grows to 2-5. The second, found
    // because it touches `r`, then makes it 2-8 and its own entry is erased.
    if (first == areas.size()) {
      first = i;
      areas[i] = Rect{std::min(areas[i].top, r.top), r.left, std::max(areas[i].bottom, r.bottom), r.right};
    } else {
      // Tested again for all three together: each neighbour may join `r` without filling the grid
      // while both would. The second block then stays apart.
      if (std::min(areas[first].top, areas[i].top) == 1 &&
          std::max(areas[first].bottom, areas[i].bottom) == MaxRows)
        continue;
      areas[first].top = std::min(areas[first].top, areas[i].top);
      areas[first].bottom = std::max(areas[first].bottom, areas[i].bottom);
      areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
  if (first == areas.size()) areas.push_back(r);
}

// A rule that reads no cell (a number, or nothing): the same wherever its format applies.
bool ConstantRule(const std::string& text) {
  std::string_view t = text;
  if (!t.empty() && t.front() == '=') t.remove_prefix(1);
  if (t.empty()) return true;
  double value = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The number must take up the whole text: "=10" is constant, while "=A1" and "=10+1" are not. A
  // constant that is not recognised merely stays unjoined.
  return error == std::errc{} && end == t.data() + t.size();
}

// Compares the rule and the look but not the areas or rowByRow, which the caller tests itself. A
// colour that is not set matches only another that is not set.
bool SameLook(const FormatCondition& a, const FormatCondition& b) {
  return a.Type() == b.Type() && a.Operator() == b.Operator() && a.Formula1() == b.Formula1() &&
         a.Formula2() == b.Formula2() && a.fontColor == b.fontColor && a.fontBold == b.fontBold &&
         a.interiorColor == b.interiorColor;
}

}  // namespace

void FormatConditions::Delete() {
  // Applying returns a separate list, so the deletion inside this loop cannot disturb the walk.
  for (const auto& fc : Applying()) {
    // Cut the range out of the condition's areas; a condition with nothing left goes.
    std::vector<Rect> rest;
    for (const Rect& a : fc->areas) {
      std::vector<Rect> pieces{a};
      for (const Rect& cut : range_->AreaRects()) {
        std::vector<Rect> next;
        // Each area of the range cuts what the earlier ones left, so after the last round no piece
        // meets any of them.
        for (const Rect& p : pieces) CutOut(p, cut, next);
        pieces = std::move(next);
      }
      rest.insert(rest.end(), pieces.begin(), pieces.end());
    }
    if (rest.empty())
      fc->Delete();
    else
      fc->areas = std::move(rest);
  }
}

namespace detail {

void CutConditions(Worksheet& ws, const Rect& cut) {
  auto& conditions = ws.Conditions();
  for (const auto& fc : conditions) {
    // Conditions clear of the cut are passed over, so their blocks are neither split nor joined
    // anew.
    if (std::none_of(fc->areas.begin(), fc->areas.end(), [&](const Rect& a) { return Intersect(a, cut); }))
      continue;
    std::vector<Rect> rest;
    for (const Rect& a : fc->areas) CutOut(a, cut, rest);
    if (fc->rowByRow) {
      // What is left of joined rows is rows again, joined where they touch.
      std::vector<Rect> joined;
      for (const Rect& a : rest) AddRows(joined, a);
      rest = std::move(joined);
    }
    fc->areas = std::move(rest);
  }
  // Conditions left without areas are removed after the loop, because erasing inside it would
  // invalidate its iterators.
  conditions.erase(
      std::remove_if(conditions.begin(), conditions.end(), [](const auto& fc) { return fc->areas.empty(); }),
      conditions.end());
}

void AddPastedCondition(Worksheet& ws, const Ref<FormatCondition>& copy, std::size_t& next) {
  auto& conditions = ws.Conditions();
  // Only constant rules may join, as a formula that reads cells can depend on where its format
  // applies.
  if (copy->rowByRow && ConstantRule(copy->Formula1()) && ConstantRule(copy->Formula2())) {
    // `next` carries the position from one paste to the next. The search starts there and moves
    // past the condition it used, so copies added in turn meet the existing conditions in list
    // order.
    for (std::size_t i = next; i < conditions.size(); ++i) {
      FormatCondition& fc = *conditions[i];
      if (!fc.rowByRow || !SameLook(fc, *copy)) continue;
      const bool touches = std::any_of(copy->areas.begin(), copy->areas.end(), [&](const Rect& r) {
        return std::any_of(fc.areas.begin(), fc.areas.end(), [&](const Rect& a) { return Stacked(a, r); });
      });
      if (!touches) continue;
      // One touching pair is enough to join. Blocks of the copy that touch nothing are added to
      // the same condition as areas of their own.
      for (const Rect& r : copy->areas) AddRows(fc.areas, r);
      next = i + 1;
      return;
    }
  }
  copy->sheet = &ws;
  conditions.push_back(copy);
  next = conditions.size();
}

void AdjustCondition(FormatCondition& fc, const CellShift& s) {
  std::vector<Rect> kept;
  // Takes the block by value because AdjustRect changes it in place; a block for which it returns
  // false is dropped.
  auto adjust = [&](Rect a) {
    if (AdjustRect(a, s)) kept.push_back(a);
  };
  for (const Rect& a : fc.areas) {
    // An ordinary area moves as one block, and a single row cannot be split any further.
    if (!fc.rowByRow || a.top == a.bottom) {
      adjust(a);
      continue;
    }
    // Rows an edit treats alike are moved together, each part as its rows would move alone:
    // along a vertical shift the rows before, within and after the shifted lines; across a
    // horizontal one the rows before, within and after the shifted band.
    std::int32_t cuts[2];
    // Removing 3 lines at 5 gives cuts 5 and 8, so rows 3-10 become 3-4, 5-7 and 8-10. An
    // insertion has nothing "within", so both cuts are equal and the second splits nothing.
    if (s.vertical)
      cuts[0] = s.at, cuts[1] = s.insert ? s.at : s.at + s.count;
    else
      cuts[0] = s.bandLo, cuts[1] = s.bandHi + 1;
    // The first row not yet passed on. A cut counts only past it and within the block, so each
    // part, the last included, has at least one row.
    std::int32_t from = a.top;
    for (const std::int32_t cut : cuts)
      if (cut > from && cut <= a.bottom) {
        adjust(Rect{from, a.left, cut - 1, a.right});
        from = cut;
      }
    adjust(Rect{from, a.left, a.bottom, a.right});
  }
  // Parts that were split just for the move, or that now touch because the rows between them went,
  // become one block again.
  if (fc.rowByRow) {
    std::vector<Rect> joined;
    for (const Rect& a : kept) AddRows(joined, a);
    kept = std::move(joined);
  }
  fc.areas = std::move(kept);
}

}  // namespace detail

}  // namespace platform::host
