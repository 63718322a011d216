// A worksheet: its cells, rows and columns, view state and conditional formats.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/address.h"
#include "platform/host/cell_store.h"
#include "platform/host/fwd.h"

namespace platform::host {

namespace detail {
struct ColumnFits;  // what the last fit of each column measured
}  // namespace detail

using platform::automation::Ref;
using platform::automation::Variant;

// Column widths are in characters of the standard font, row heights in points. A width w
// shows as trunc(w * 7 + 5) pixels (w >= 1), a point being 4/3 pixel.
inline constexpr double StandardColumnWidth = 8.43;
inline constexpr double StandardRowHeight = 15.0;

class Worksheet : public platform::automation::Object {
 public:
  Worksheet(host::Workbook* workbook, std::string name);
  ~Worksheet() override;

  const std::string& Name() const { return name_; }
  // The host's rules: 1 to 31 characters, none of : \ / ? * [ ], not starting or ending
  // with an apostrophe, unique in the workbook without regard to case; 1004 otherwise.
  void SetName(std::string_view name);
  std::int32_t Visible() const { return visible_; }
  // xl::SheetVisible (-1 or True), xl::SheetHidden (0 or False), xl::SheetVeryHidden (2).
  // Hiding the last visible sheet raises 1004.
  void SetVisible(const Variant& visible);
  std::int32_t Index() const;
  void Activate();
  void Select();
  // Refuses (1004) to delete the last visible sheet.
  void Delete();
  // A copy of the sheet before or after a sheet (named "Name (2)"), or in a new workbook.
  void Copy(const Variant& before = Variant::Missing(), const Variant& after = Variant::Missing());
  void Move(const Variant& before = Variant::Missing(), const Variant& after = Variant::Missing());

  // An address or a name; with two arguments the block spanning both. 1004 when it does not
  // resolve on this sheet.
  Ref<host::Range> Range(const Variant& cell1, const Variant& cell2 = Variant::Missing());
  Ref<host::Range> Cells();
  Ref<host::Range> Cells(std::int32_t row, std::int32_t column);
  Ref<host::Range> Rows();
  Ref<host::Range> Columns();
  // The block from the first to the last cell that holds anything; resets the last cell.
  Ref<host::Range> UsedRange();
  bool AutoFilterMode() const { return autoFilter_.has_value(); }
  void SetAutoFilterMode(bool on);     // only False is accepted (1004 for True), as in the host
  Ref<host::Workbook> Parent() const;  // 424 once detached
  // Every shape of the sheet, and the chart shapes alone.
  Ref<host::Shapes> Shapes();
  Ref<host::Shapes> ChartObjects();

  const platform::automation::ClassInfo* GetClassInfo() const override;

  // Model internals.
  CellStore& Store() { return store_; }
  const CellStore& Store() const { return store_; }
  host::Workbook* Book() const { return workbook_; }
  bool Detached() const { return workbook_ == nullptr; }
  void DetachFromWorkbook();   // its shapes and their charts go too
  void CheckAttached() const;  // 424 once detached
  // Records that a cell was used, for the last cell.
  void NoteUsed(std::int32_t row, std::int32_t column) {
    if (row > lastRow_) lastRow_ = row;
    if (column > lastColumn_) lastColumn_ = column;
  }
  std::int32_t LastRow() const { return lastRow_; }
  std::int32_t LastColumn() const { return lastColumn_; }
  void ResetLastCell(std::int32_t row, std::int32_t column) {
    lastRow_ = row;
    lastColumn_ = column;
  }
  // A name or reference resolved on this sheet; empty areas when it does not resolve.
  std::vector<Rect> Resolve(std::string_view text) const;

  double ColumnWidth(std::int32_t column) const;
  void SetColumnWidth(std::int32_t column, double width);
  double RowHeight(std::int32_t row) const;
  void SetRowHeight(std::int32_t row, double height);
  bool ColumnHidden(std::int32_t column) const { return hiddenColumns_.count(column) > 0; }
  bool RowHidden(std::int32_t row) const { return hiddenRows_.count(row) > 0; }
  void SetColumnHidden(std::int32_t column, bool hidden);
  void SetRowHidden(std::int32_t row, bool hidden);
  // The lines whose width or height was set, and the hidden ones (all others are standard).
  const std::map<std::int32_t, double>& ColumnWidths() const noexcept { return columnWidths_; }
  const std::map<std::int32_t, double>& RowHeights() const noexcept { return rowHeights_; }
  const std::set<std::int32_t>& HiddenColumns() const noexcept { return hiddenColumns_; }
  const std::set<std::int32_t>& HiddenRows() const noexcept { return hiddenRows_; }
  // Widths, heights and hidden states move with inserted (`insert`) or deleted whole rows
  // (`rows`) or columns: `count` lines at `at`. Inserted lines are standard and shown.
  void ShiftLines(bool rows, std::int32_t at, std::int32_t count, bool insert);
  // Points from the sheet's left edge to the column's left edge, and the column's width.
  double ColumnLeft(std::int32_t column) const;
  double ColumnPoints(std::int32_t column) const;
  double RowTop(std::int32_t row) const;
  double RowPoints(std::int32_t row) const;

  // The selection and active cell of the sheet's window.
  std::vector<Rect> selection{Rect{}};
  std::int32_t activeRow = 1, activeColumn = 1;
  // View state of the sheet's window.
  double zoom = 100;
  std::int32_t splitRow = 0, splitColumn = 0;
  bool freezePanes = false;
  std::int32_t scrollRow = 1, scrollColumn = 1;
  bool displayGridlines = true;
  bool displayRightToLeft = false;  // column A on the right, as a sheet in a right-to-left language

  std::vector<Ref<host::FormatCondition>>& Conditions() { return conditions_; }
  // The shapes on the sheet, in the order they were made, and the counter that names them.
  std::vector<Ref<host::Shape>> shapes;
  std::int32_t shapeCounter = 0;
  std::optional<Rect>& AutoFilterRange() { return autoFilter_; }
  // Array formulas read from a file: the block and the formula as the file writes it (no "=").
  // The host does not compute them; their cells keep the values saved with them.
  struct ArrayFormula {
    Rect area;
    std::string formula;
  };
  std::vector<ArrayFormula> arrayFormulas;
  // What the sheet's part in a file held beyond the model (merges, hyperlinks, comments,
  // pictures, page setup ...), kept by the file layer and written back on save.
  std::shared_ptr<CarriedSheet> carried;
  // Cells were moved by an insert or delete since the sheet was read: what the file layer
  // carries by cell position no longer fits the cells.
  bool cellsShifted = false;

  // What the last fit of each column measured, so that the next measures the cells that
  // changed (see Range::AutoFit); made with the first fit.
  std::shared_ptr<detail::ColumnFits> fits;

 private:
  host::Workbook* workbook_;
  std::string name_;
  std::int32_t visible_ = -1;
  CellStore store_;
  std::int32_t lastRow_ = 1, lastColumn_ = 1;
  std::map<std::int32_t, double> columnWidths_;
  std::map<std::int32_t, double> rowHeights_;
  std::set<std::int32_t> hiddenColumns_;
  std::set<std::int32_t> hiddenRows_;
  std::vector<Ref<host::FormatCondition>> conditions_;
  std::optional<Rect> autoFilter_;
};

// Checks a sheet name against the host's rules (not uniqueness); 1004 when refused.
void CheckSheetNameRules(std::string_view name);
// Checks a defined name's text against the host's rules (not uniqueness): a letter, "_" or "\"
// first, then letters, digits, "_", "." and "\", nothing that reads as a reference, at most
// 255 characters; 1004 when refused.
void CheckDefinedNameRules(std::string_view name);
// Whether the sheet holds items read from its file that the model does not (pictures, shapes,
// comments, merged cells, hyperlinks, tables); false for a sheet not read from a file.
bool CarriesFileItems(const Worksheet& sheet);
namespace detail {
struct CellShift;
// The file layer's answer to `CarriesFileItems`, set when it reads a workbook.
using CarriedItemsQuery = bool (*)(const Worksheet& sheet);
void SetCarriedItemsQuery(CarriedItemsQuery query);
// The file layer's part in an insert or delete on a sheet that carries items of its file: it
// moves what it keeps by cell or column with the cells. Called once the cells, the row heights
// and the column widths have moved.
using CarriedShiftHook = void (*)(Worksheet& sheet, const CellShift& shift);
void SetCarriedShiftHook(CarriedShiftHook hook);
void ShiftCarried(Worksheet& sheet, const CellShift& shift);
}  // namespace detail

}  // namespace platform::host
