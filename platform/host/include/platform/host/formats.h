// Format objects of a range or a conditional format: Font, Interior, Borders and Border,
// FormatConditions and FormatCondition. Reading a property over cells that differ gives Null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/address.h"
#include "platform/host/fwd.h"

namespace platform::host {

using platform::automation::Ref;
using platform::automation::Variant;

// A conditional format of a sheet: where it applies, its rule, and the font colour and fill
// shown when the rule holds.
class FormatCondition : public platform::automation::Object {
 public:
  FormatCondition(std::vector<Rect> areas, std::int32_t type, std::int32_t op, std::string formula1,
                  std::string formula2)
      : areas(std::move(areas)),
        type_(type),
        operator_(op),
        formula1_(std::move(formula1)),
        formula2_(std::move(formula2)) {}
  std::int32_t Type() const { return type_; }
  std::int32_t Operator() const { return operator_; }
  const std::string& Formula1() const { return formula1_; }
  const std::string& Formula2() const { return formula2_; }
  Ref<host::Font> Font();
  Ref<host::Interior> Interior();
  void Delete();

  std::vector<Rect> areas;
  // Colours shown when the rule holds; unset means "as the cell".
  std::optional<std::int32_t> fontColor;
  std::optional<bool> fontBold;
  std::optional<std::int32_t> interiorColor;
  host::Worksheet* sheet = nullptr;
  // The areas are rows pasted one at a time, each a format of its own, kept joined where they
  // touch: an edit moves each row of an area as it would move that row alone.
  bool rowByRow = false;

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  std::int32_t type_;
  std::int32_t operator_;
  std::string formula1_, formula2_;
};

class FormatConditions : public platform::automation::Object {
 public:
  explicit FormatConditions(Ref<host::Range> range);
  // Type xl::CellValue (with an operator and one or two formulas: values or "=..." texts)
  // or xl::Expression (a formula in formula1).
  Ref<host::FormatCondition> Add(std::int32_t type, const Variant& op = Variant::Missing(),
                                 const Variant& formula1 = Variant::Missing(),
                                 const Variant& formula2 = Variant::Missing());
  // The conditions of the sheet that apply to cells of the range.
  std::int32_t Count() const;
  Ref<host::FormatCondition> Item(std::int32_t index) const;  // 9 outside 1..Count
  // Removes the conditions from the range's cells.
  void Delete();
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  std::vector<Ref<host::FormatCondition>> Applying() const;
  Ref<host::Range> range_;
};

class Font : public platform::automation::Object {
 public:
  explicit Font(Ref<host::Range> range);
  explicit Font(Ref<host::FormatCondition> condition);
  Variant Bold() const;
  void SetBold(const Variant& v);
  Variant Italic() const;
  void SetItalic(const Variant& v);
  Variant Color() const;
  void SetColor(const Variant& v);
  // 1..56 of the palette, xl::Automatic for the automatic colour.
  Variant ColorIndex() const;
  void SetColorIndex(const Variant& v);
  Variant Name() const;
  void SetName(const Variant& v);
  Variant Size() const;
  void SetSize(const Variant& v);
  // xl::None, xl::UnderlineSingle, xl::UnderlineDouble; True means single.
  Variant Underline() const;
  void SetUnderline(const Variant& v);
  // "Regular", "Bold", "Italic" or "Bold Italic" (Null when the cells differ). Setting reads the
  // words "Bold" and "Italic" (any case, any order); a text with neither is regular.
  Variant FontStyle() const;
  void SetFontStyle(const Variant& v);
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Range> range_;
  Ref<host::FormatCondition> condition_;
};

class Interior : public platform::automation::Object {
 public:
  explicit Interior(Ref<host::Range> range);
  explicit Interior(Ref<host::FormatCondition> condition);
  Variant Color() const;
  void SetColor(const Variant& v);
  // 1..56; xl::None for no fill (setting it removes the fill).
  Variant ColorIndex() const;
  void SetColorIndex(const Variant& v);
  Variant Pattern() const;
  void SetPattern(const Variant& v);
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Range> range_;
  Ref<host::FormatCondition> condition_;
};

// One edge kind of a range's borders, or all of them (index 0).
class Border : public platform::automation::Object {
 public:
  Border(Ref<host::Range> range, std::int32_t index);
  Variant LineStyle() const;
  void SetLineStyle(const Variant& v);
  Variant Weight() const;
  void SetWeight(const Variant& v);
  Variant Color() const;
  void SetColor(const Variant& v);
  Variant ColorIndex() const;
  void SetColorIndex(const Variant& v);
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Range> range_;
  std::int32_t index_;
};

class Borders : public platform::automation::Object {
 public:
  explicit Borders(Ref<host::Range> range);
  // xl::EdgeLeft, EdgeTop, EdgeBottom, EdgeRight, InsideVertical, InsideHorizontal, and the
  // diagonals xl::DiagonalDown and DiagonalUp; 1004 for others. The cells hold no diagonal
  // lines: a diagonal reads as xl::None, setting its line style to xl::None changes nothing,
  // and drawing one (another style, a weight, a colour) raises 1004.
  Ref<host::Border> Item(std::int32_t index) const;
  // The same properties over every edge.
  Ref<host::Border> All() const;
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Range> range_;
};

namespace detail {
struct CellShift;
// Takes the cells of `cut` out of every conditional format of `ws`; a format left with no
// cells goes.
void CutConditions(Worksheet& ws, const Rect& cut);
// Adds a pasted conditional format to `ws`, after the `next` first ones of its list: joined to
// the first of them that is the same format (constant rules, row by row) and touches it above
// or below, else appended. `next` becomes the place after the one it went to, so that the
// formats pasted onto a cell keep their order.
void AddPastedCondition(Worksheet& ws, const Ref<FormatCondition>& copy, std::size_t& next);
// Moves the areas of a conditional format in a shift of cells; a format left with no cells
// has no areas.
void AdjustCondition(FormatCondition& fc, const CellShift& s);
}  // namespace detail

}  // namespace platform::host
