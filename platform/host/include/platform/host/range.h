// A range: one or more blocks of cells on one worksheet, and what the host does with them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/address.h"
#include "platform/host/cell_format.h"
#include "platform/host/constants.h"
#include "platform/host/fwd.h"

namespace platform::host {

using platform::automation::Ref;
using platform::automation::Variant;

// How `Count`, `Item` and enumeration see a range: cell by cell, or row or column at a time
// (ranges given by `Rows` and `Columns`).
enum class RangeShape { Cells, Rows, Columns };

// Arguments of `Find`; unset ones take the host's defaults (xl::Formulas, xl::Part, by rows,
// next, case ignored).
struct FindOptions {
  Ref<host::Range> after;  // a cell of the range; the search starts after it
  std::int32_t lookIn = xl::Formulas;
  std::int32_t lookAt = xl::Part;
  std::int32_t searchOrder = xl::ByRows;
  std::int32_t searchDirection = xl::Next;
  bool matchCase = false;
};

// Arguments of `Sort`: up to three keys (cells or columns of the sheet) with their orders.
struct SortOptions {
  Ref<host::Range> key1, key2, key3;
  std::int32_t order1 = xl::Ascending, order2 = xl::Ascending, order3 = xl::Ascending;
  std::int32_t header = xl::No;
  std::int32_t orientation = xl::TopToBottom;
  bool matchCase = false;
};

// How `Sort` orders two values of a key, ascending: below 0 when `a` comes first, 0 when the
// two are equal (a stable sort keeps their order), above 0 otherwise. Numbers, then texts
// (letter case ignored unless matchCase), logical values, errors; empty cells last.
int SortCompare(const platform::automation::Variant& a, const platform::automation::Variant& b,
                bool matchCase = false);

// Where an ascending `Sort` of the rows of `block` by its columns `keys` (numbered from 1,
// compared as SortCompare does without case, no header) would put one more row holding
// `values` (one for each key) that joins the block below its last row: that row's number within
// the block, from 1. Nothing when the block's rows are not in that order already. The key cells
// are read where they are stored, so that a long block costs no copies of its values.
std::optional<std::int32_t> SortedPlace(const Range& block, const std::vector<std::int32_t>& keys,
                                        const std::vector<platform::automation::Variant>& values);

class Range : public platform::automation::Object {
 public:
  Range(Ref<host::Worksheet> sheet, std::vector<Rect> areas, RangeShape shape = RangeShape::Cells);

  Ref<host::Worksheet> Worksheet() const;
  const std::vector<Rect>& AreaRects() const { return areas_; }
  const Rect& First() const { return areas_.front(); }
  RangeShape Shape() const { return shape_; }

  std::int32_t Row() const { return First().top; }
  std::int32_t Column() const { return First().left; }
  // Cells, or rows or columns for a `Rows` / `Columns` range, over every area.
  std::int32_t Count() const;
  // Address(RowAbsolute, ColumnAbsolute, ReferenceStyle, External, RelativeTo): areas joined
  // by ","; External adds "[Book]Sheet!"; relative R1C1 parts count from RelativeTo's first
  // cell (A1 without one).
  std::string Address(bool rowAbsolute = true, bool columnAbsolute = true, std::int32_t style = xl::A1,
                      bool external = false, const host::Range* relativeTo = nullptr) const;

  // One cell: its value; several: a 1-based rows x columns array of the first area. `Value`
  // types numbers by the number format (Date, Currency); `Value2` never does.
  Variant Value() const;
  Variant Value2() const;
  // A single value fills every cell; an array fills the first area from its top-left cell,
  // a dimension of 1 repeating and cells beyond the array receiving #N/A. Texts are read as
  // typed into the cell: numbers, dates, TRUE/FALSE, error texts, "=" formulas, "'" text.
  void SetValue(const Variant& input);
  void SetValue2(const Variant& value) { SetValue(value); }
  // Formula text of a cell with one, else its constant as typed; arrays as for Value.
  Variant Formula() const;
  void SetFormula(const Variant& formula) { SetValue(formula); }
  // The formula of each cell in R1C1 notation, or in A1 with the regional decimal and list
  // separators (`FormulaLocal`); constants as for Formula. Writing parses in that notation.
  Variant FormulaR1C1() const;
  void SetFormulaR1C1(const Variant& formula) { WriteFormulaIn(formula, xl::R1C1, false); }
  Variant FormulaLocal() const;
  void SetFormulaLocal(const Variant& formula) { WriteFormulaIn(formula, xl::A1, true); }
  // True when every cell holds a formula, False when none does, Null otherwise.
  Variant HasFormula() const;

  // Inserts blank cells (or, while cells are copied, the copied cells) at the range, moving
  // the cells in the way down or right (xl::ShiftDown, xl::ShiftToRight; whole rows always
  // down, whole columns always right; without a shift: down unless the range is taller than
  // wide). Formulas, names and conditional formats that refer to moved cells move with
  // them; a shift that would push filled cells off the sheet raises 1004. Inserted cells
  // take the format of the cells above (or left).
  void Insert(const Variant& shift = Variant::Missing(), const Variant& copyOrigin = Variant::Missing());
  // Deletes the cells, moving the cells below up or those to the right left (xl::ShiftUp,
  // xl::ShiftToLeft). References to deleted cells become #REF!; ranges lose the deleted part.
  void Delete(const Variant& shift = Variant::Missing());
  // With a destination: copies the first area's values, formulas (relative references moved),
  // formats and conditional formats there, also into another workbook. Without one: keeps the
  // range as the copied cells for `Insert` (the host's CutCopyMode becomes xl::Copy).
  void Copy(const Variant& destination = Variant::Missing());
  // Pastes the cells last copied with `Copy` (while CutCopyMode is on; 1004 otherwise) onto the
  // range: everything (xl::PasteAll, the default: values, formulas with relative references
  // moved, formats, conditional formats, as Copy to a destination), the values alone
  // (xl::PasteValues: what the cells show, a formula's result; the range keeps its formats) or
  // the formats alone (xl::PasteFormats: the range keeps its values and formulas). A range of
  // one cell takes the copied block at its top-left; a side that is a multiple of the block's
  // takes it as often as it fits; another size raises 1004. The pasted cells become the
  // sheet's selection and CutCopyMode stays on. Other paste types, an arithmetic operation,
  // SkipBlanks and Transpose are not supported and raise 1004 saying so.
  void PasteSpecial(const Variant& paste = Variant::Missing(), const Variant& operation = Variant::Missing(),
                    const Variant& skipBlanks = Variant::Missing(),
                    const Variant& transpose = Variant::Missing());

  // The shown text of the first cell (Null when the cells' texts differ).
  Variant Text() const;

  Variant NumberFormat() const;  // Null when the cells differ
  void SetNumberFormat(const Variant& format);
  Variant HorizontalAlignment() const;
  void SetHorizontalAlignment(const Variant& alignment);
  Variant VerticalAlignment() const;
  void SetVerticalAlignment(const Variant& alignment);
  Variant WrapText() const;
  void SetWrapText(const Variant& wrap);
  Ref<host::Font> Font();
  Ref<host::Interior> Interior();
  Ref<host::Borders> Borders();
  Ref<host::FormatConditions> FormatConditions();
  // The cells hold no merges: always False; setting False changes nothing, True raises 1004.
  Variant MergeCells() const;
  void SetMergeCells(const Variant& merge);

  Ref<host::Range> Offset(std::int32_t rows, std::int32_t columns) const;  // 1004 off the grid
  Ref<host::Range> Resize(const Variant& rows, const Variant& columns = Variant::Missing()) const;
  // Cell (row, column) counted from the first area's top-left cell, also outside the range
  // and with 0 or negative numbers (Cells(0, 1) of B2:C3 is B1); 1004 off the grid.
  Ref<host::Range> Cells(std::int32_t row, std::int32_t column) const;
  Ref<host::Range> Cells() const;
  // Cell n counted row by row across the first area's width, or the n-th row or column of a
  // `Rows` / `Columns` range.
  Ref<host::Range> Item(std::int32_t index) const;
  Ref<host::Range> Item(std::int32_t row, std::int32_t column) const { return Cells(row, column); }
  Ref<host::Range> Rows() const;
  Ref<host::Range> Columns() const;
  Ref<host::Areas> Areas() const;
  Ref<host::Range> EntireRow() const;
  Ref<host::Range> EntireColumn() const;
  // Ctrl+arrow from the first cell (xl::Down, xl::Up, xl::ToRight, xl::ToLeft).
  Ref<host::Range> End(std::int32_t direction) const;

  void Clear();
  void ClearContents();
  void ClearFormats();
  void Select();
  void Activate();

  double Top() const;
  double Left() const;
  double Width() const;
  double Height() const;
  Variant ColumnWidth() const;  // Null when the columns differ
  void SetColumnWidth(const Variant& width);
  Variant RowHeight() const;
  void SetRowHeight(const Variant& height);
  // Whole rows or columns only (1004 otherwise).
  Variant Hidden() const;
  void SetHidden(const Variant& hidden);
  // Columns (of a `Columns` range or whole columns) or rows (of a `Rows` range or whole rows):
  // a column becomes as wide as its widest shown text within the range's rows, counted in
  // characters scaled by font size / 11 and 1.1 for bold, plus 0.71, rounded up to hundredths
  // (the standard width for a column without text, at most 255). A row becomes as high as its
  // largest font: size * 15 / 11 rounded up to a quarter point (the standard height without
  // text, at most 409).
  void AutoFit();

  // xl::CellTypeLastCell: the sheet's last cell (the bottom-right of everything used since
  // the used range was last taken). Other types raise 1004.
  Ref<host::Range> SpecialCells(std::int32_t type) const;
  // The next cell whose text matches (wildcards * ? and ~), in the search order and direction,
  // wrapping around the range; nullptr when none.
  Ref<host::Range> Find(const Variant& what, const FindOptions& options = {}) const;
  // Sorts the rows (or columns) of the first area by up to three keys: numbers, then texts
  // (letter case ignored unless matchCase), then logical values, then errors; empty cells
  // last either way. Stable.
  void Sort(const SortOptions& options);
  // A single cell stands for the table around it (the filled cells touching it, also across a
  // corner; 1004 for an empty cell with nothing around it).
  // Without a field: switches the sheet's filter arrows on for the range, or off. With a field
  // (1-based column of the range) and a criterion ("=x", "<>x", "x", wildcards allowed):
  // hides the rows below the header that do not match.
  void AutoFilter(const Variant& field = Variant::Missing(), const Variant& criteria1 = Variant::Missing());

  // The first cell's stored parts (for inspection by tests and the file layer).
  Variant FormulaOrValueText(std::int32_t row, std::int32_t column) const;

  const platform::automation::ClassInfo* GetClassInfo() const override;

  // Model internals: reads an attribute of every cell's format (Null when they differ) and
  // changes it for every cell, whole rows and columns through their styles.
  Variant ReadFormat(const std::function<Variant(const CellFormat&)>& get) const;
  void WriteFormat(const std::function<void(CellFormat&)>& set);
  // Applies `set` to the border lines of one edge kind (xl::EdgeLeft ... xl::InsideHorizontal)
  // or of every edge of every cell (index 0).
  void WriteBorder(std::int32_t index, const std::function<void(BorderLine&)>& set);
  Variant ReadBorder(std::int32_t index, const std::function<Variant(const BorderLine&)>& get) const;

 private:
  void WriteFormulaIn(const Variant& formula, std::int32_t style, bool local);
  host::Worksheet& Sheet() const;  // 424 once detached
  Variant CellValue(std::int32_t row, std::int32_t column, bool typed) const;
  // The same for a stored cell found already.
  Variant CellValue(const Cell& cell, std::int32_t row, std::int32_t column, bool typed) const;
  // Every cell's value of the first area: one value for a single cell, else an array that
  // `cellValue(row, column, stored cell or nullptr)` fills for the stored cells (the others stay
  // Empty).
  template <class F>
  Variant Collect(F cellValue) const;

  Ref<host::Worksheet> sheet_;
  std::vector<Rect> areas_;
  RangeShape shape_;
};

// The areas of a range.
class Areas : public platform::automation::Object {
 public:
  explicit Areas(Ref<host::Range> range) : range_(std::move(range)) {}
  std::int32_t Count() const { return static_cast<std::int32_t>(range_->AreaRects().size()); }
  Ref<host::Range> Item(std::int32_t index) const;  // 9 outside 1..Count
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Range> range_;
};

}  // namespace platform::host
