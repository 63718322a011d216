#include "platform/host/formats.h"

#include <algorithm>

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
std::int32_t ColorArg(const Variant& v) {
  const std::int32_t c = CLng(v);
  if (c < 0 || c > 0xFFFFFF) Fail("Unable to set the Color property");
  return c;
}
std::int32_t IndexArg(const Variant& v) {
  const std::int32_t i = CLng(v);
  if (i == xl::Automatic || i == xl::None || i == 0) return i;
  if (i < 1 || i > 56) Fail("Unable to set the ColorIndex property");
  return i;
}
}  // namespace

// Font

Font::Font(Ref<host::Range> range) : range_(std::move(range)) {}
Font::Font(Ref<host::FormatCondition> condition) : condition_(std::move(condition)) {}

Variant Font::Bold() const {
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
  const Variant italic = condition_ ? Variant(false) : Italic();
  if (bold.IsNull() || italic.IsNull()) return Variant::Null();
  const bool b = CBool(bold);
  const bool i = CBool(italic);
  return std::string(b && i ? "Bold Italic" : b ? "Bold" : i ? "Italic" : "Regular");
}
void Font::SetFontStyle(const Variant& v) {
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
  const bool b = CBool(v);
  if (condition_) return;
  range_->WriteFormat([&](CellFormat& f) { f.italic = b; });
}
Variant Font::Color() const {
  if (condition_)
    return condition_->fontColor ? Variant(static_cast<double>(*condition_->fontColor)) : Variant::Null();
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
    f.filled = true;
    f.interiorColor = c;
    f.pattern = xl::Solid;
  });
}
Variant Interior::ColorIndex() const {
  if (condition_)
    return condition_->interiorColor ? Variant(PaletteIndexOf(*condition_->interiorColor))
                                     : Variant(xl::None);
  return range_->ReadFormat(
      [](const CellFormat& f) -> Variant { return f.filled ? PaletteIndexOf(f.interiorColor) : xl::None; });
}
void Interior::SetColorIndex(const Variant& v) {
  const std::int32_t i = IndexArg(v);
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
  if (condition_) return condition_->interiorColor ? xl::Solid : xl::None;
  return range_->ReadFormat([](const CellFormat& f) -> Variant { return f.pattern; });
}
void Interior::SetPattern(const Variant& v) {
  const std::int32_t p = CLng(v);
  if (condition_) return;
  range_->WriteFormat([&](CellFormat& f) {
    f.pattern = p;
    if (p == xl::None)
      f.filled = false;
    else if (!f.filled) {
      f.filled = true;
      f.interiorColor = 16777215;
    }
  });
}

// Borders

Border::Border(Ref<host::Range> range, std::int32_t index) : range_(std::move(range)), index_(index) {}
Borders::Borders(Ref<host::Range> range) : range_(std::move(range)) {}

namespace {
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
  if (w != xl::Hairline && w != xl::Thin && w != xl::Medium && w != xl::Thick)
    Fail("Unable to set the Weight property of the Border class");
  if (IsDiagonal(index_)) NoDiagonals();
  range_->WriteBorder(index_, [&](BorderLine& b) {
    b.weight = w;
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
    if (b.lineStyle == xl::None) b.lineStyle = xl::Continuous;
  });
}
Variant Border::ColorIndex() const {
  if (IsDiagonal(index_)) return xl::None;
  return range_->ReadBorder(index_, [](const BorderLine& b) -> Variant {
    return b.lineStyle == xl::None ? xl::None : PaletteIndexOf(b.color);
  });
}
void Border::SetColorIndex(const Variant& v) {
  const std::int32_t i = IndexArg(v);
  const std::int32_t c = (i >= 1 && i <= 56) ? PaletteColor(i) : 0;
  if (IsDiagonal(index_)) NoDiagonals();
  range_->WriteBorder(index_, [&](BorderLine& b) {
    b.color = c;
    if (b.lineStyle == xl::None) b.lineStyle = xl::Continuous;
  });
}

Ref<host::Border> Borders::Item(std::int32_t index) const {
  if (index < xl::DiagonalDown || index > xl::InsideHorizontal)
    Fail("Unable to get the Item property of the Borders class");
  return MakeRef<host::Border>(range_, index);
}
Ref<host::Border> Borders::All() const { return MakeRef<host::Border>(range_, 0); }

// Conditional formats

Ref<host::Font> FormatCondition::Font() { return MakeRef<host::Font>(Ref<FormatCondition>(this)); }
Ref<host::Interior> FormatCondition::Interior() {
  return MakeRef<host::Interior>(Ref<FormatCondition>(this));
}

void FormatCondition::Delete() {
  if (!sheet) detail::Detached();
  Ref<FormatCondition> keep(this);
  auto& list = sheet->Conditions();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Ref<FormatCondition>& c) { return c.get() == this; }),
             list.end());
  sheet = nullptr;
}

namespace {
std::string FormulaText(const Variant& v) {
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
  if (type == xl::Expression)
    oper = 0;
  else if (oper < xl::Between || oper > xl::LessEqual)
    Fail("Add method of FormatConditions class failed");
  if (!detail::IsGiven(formula1)) Fail("Add method of FormatConditions class failed");
  if (type == xl::CellValue && (oper == xl::Between || oper == xl::NotBetween) && !detail::IsGiven(formula2))
    Fail("Add method of FormatConditions class failed");
  Ref<FormatCondition> fc =
      MakeRef<FormatCondition>(range_->AreaRects(), type, oper, FormulaText(formula1), FormulaText(formula2));
  fc->sheet = &ws;
  ws.Conditions().push_back(fc);
  return fc;
}

std::vector<Ref<host::FormatCondition>> FormatConditions::Applying() const {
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
  if (index < 1 || index > static_cast<std::int32_t>(list.size())) RaiseError(errnum::SubscriptOutOfRange);
  return list[static_cast<std::size_t>(index - 1)];
}

void FormatConditions::Delete() {
  for (const auto& fc : Applying()) {
    // Cut the range out of the condition's areas; a condition with nothing left goes.
    std::vector<Rect> rest;
    for (const Rect& a : fc->areas) {
      std::vector<Rect> pieces{a};
      for (const Rect& cut : range_->AreaRects()) {
        std::vector<Rect> next;
        for (const Rect& p : pieces) {
          const auto x = Intersect(p, cut);
          if (!x) {
            next.push_back(p);
            continue;
          }
          if (p.top < x->top) next.push_back({p.top, p.left, x->top - 1, p.right});
          if (x->bottom < p.bottom) next.push_back({x->bottom + 1, p.left, p.bottom, p.right});
          if (p.left < x->left) next.push_back({x->top, p.left, x->bottom, x->left - 1});
          if (x->right < p.right) next.push_back({x->top, x->right + 1, x->bottom, p.right});
        }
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

}  // namespace platform::host
