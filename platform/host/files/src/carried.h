// What a workbook file holds beyond the object model, carried from the file read to the file
// saved: parts the model has no place for (pictures, comments, tables, the VBA project, the
// theme), elements of the sheet parts (merges, hyperlinks, validation, page setup, protection)
// and line attributes (outline levels). What cannot be carried is listed, so that a save can
// name it before it drops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "charts.h"
#include "package.h"
#include "platform/automation/variant.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace platform::host {

// Something a save drops: "a pivot table" / "2 pivot tables".
struct CarriedLoss {
  std::string one, many;
  std::size_t count = 1;
};

// A relationship of carried content; an internal one names a carried part by its index.
struct CarriedRelation {
  std::string id, type, target;  // target: the address of an external relationship
  bool external = false;
  std::size_t part = 0;
};

struct CarriedPart {
  std::string name;  // as read; the saved package keeps it unless the writer took it
  std::string contentType;
  std::string bytes;
  std::vector<CarriedRelation> relations;  // the part's own, with their ids
};

struct CarriedSheet {
  // A top-level element of the sheet part, written with the namespaces it needs. `placed`:
  // it refers to cells by position (merges, hyperlinks ...); `moves`: inserts and deletes move
  // what it refers to along with the cells (merges and hyperlinks), so it stays right.
  struct Element {
    std::string name;  // local name
    std::string xml;
    bool placed = false;
    bool moves = false;
  };
  std::vector<Element> elements;
  // Relationships of the sheet the elements refer to (and comments, which none refers to),
  // with ids of their own so that they join the written sheet's.
  std::vector<CarriedRelation> relations;
  // Drawing anchors the model did not read (pictures, shapes, charts it cannot hold), with the
  // drawing's relationships they refer to.
  struct Anchor {
    std::string xml;
    const Shape* standsFor = nullptr;  // the model's chart it is written for, while that cannot be
  };
  std::vector<Anchor> anchors;
  std::vector<CarriedRelation> anchorRelations;
  std::string drawingNamespaces;  // the drawing root's namespace declarations
  struct Outline {
    std::uint8_t level = 0;
    bool collapsed = false;
  };
  std::map<std::int32_t, Outline> rows, columns;  // 1-based lines with an outline level, moved with the lines
  std::vector<Rect> merges;                       // the merged ranges, moved with their cells
  // Widths (in the model's characters) of 1-based columns beyond this host version's grid,
  // moved along by whole columns inserted or deleted.
  std::map<std::int32_t, double> wideColumns;
  // Formulas the model cannot hold (table references and the like), by 1-based (row, column):
  // written back while the cell still holds the value saved with them.
  struct KeptFormula {
    std::string text;
    platform::automation::Variant value;
  };
  std::map<std::pair<std::int32_t, std::int32_t>, KeptFormula> formulas;
  std::vector<std::string> names;  // defined names of the sheet the model cannot hold
  // Cells' value metadata (vm, as a cell holding a picture has it) by 1-based (row, column),
  // with the value the cell held: moved with the cell by inserts and deletes, and written back
  // while the cell still holds the value.
  struct ValueMetadata {
    std::string index;
    platform::automation::Variant value;
  };
  std::map<std::pair<std::int32_t, std::int32_t>, ValueMetadata> valueMetadata;
  std::vector<CarriedLoss> lost;  // what reading could not carry
  // The sheet's panes as read where the model holds them otherwise: frozen with the split lines
  // shown (state="frozenSplit"), or split and not frozen (the <pane> element as written), which
  // the model does not hold; written back while the sheet's panes are not frozen anew.
  bool frozenSplit = false;
  std::string splitPane;
};

struct CarriedBook {
  std::string source;  // the file read (mapped path)
  std::vector<CarriedPart> parts;
  std::optional<std::string> core, theme;                     // document properties part, theme part
  std::vector<std::pair<std::string, std::string>> elements;  // workbook part: (local name, xml)
  std::vector<std::string> names;  // workbook-wide defined names the model cannot hold
  // Defined names whose text the model writes otherwise (relative references, which it holds
  // as absolute ones): written as read while the name still refers to what it did.
  struct NameText {
    std::string name;
    const Worksheet* scope = nullptr;
    std::string refersTo, text;  // the model's RefersTo as read; the file's text
  };
  std::vector<NameText> nameTexts;
  std::optional<std::size_t> vba;  // the VBA project's part
  // Parts of the workbook the cells' value metadata refers to (the metadata, rich values and
  // the pictures they hold): (relationship type, part).
  std::vector<std::pair<std::string, std::size_t>> cellParts;
  std::string codeName;
  std::string company, manager, hyperlinkBase;
  std::vector<CarriedLoss> lost;
};

namespace files {

// What carrying needs of a sheet part: its text without the cells (the sheetData element)
// and its rows' outline levels, taken where the part is read for its cells.
struct SheetOutside {
  std::string text;
  std::map<std::int32_t, CarriedSheet::Outline> rows;
};
SheetOutside SplitSheetPart(std::string_view part);

// Fills wb.carried and each sheet's carried part from the package read into `wb`
// ((sheet name, part) in the workbook's order). A sheet part found in `outside` is not read
// again.
void CarryFromPackage(PackageReader& pkg, Workbook& wb,
                      const std::vector<std::pair<std::string, std::string>>& sheetParts,
                      const ReadAnchors& readAnchors, const std::string& source,
                      const std::map<std::string, SheetOutside>* outside = nullptr);

// Notes a formula the model could not hold, kept with its saved value.
void KeepFormula(Worksheet& ws, std::int32_t row, std::int32_t column, std::string text,
                 const platform::automation::Variant& value);
// The text of the kept formula of a cell that still holds the value saved with it, or null.
const std::string* KeptFormula(const Worksheet& ws, std::int32_t row, std::int32_t column,
                               const platform::automation::Variant& value);
// The outline level of a line the file gave one, or null.
const CarriedSheet::Outline* LineOutline(const Worksheet& ws, bool row, std::int32_t line);
// Whether the sheet's carried elements hold one of this name.
bool CarriesElement(const Worksheet& ws, std::string_view name);

// Notes something reading dropped (a kind of conditional format ...).
void NoteSheetLoss(Worksheet& ws, CarriedLoss loss);

// What saving `wb` as `target` (mapped path) drops, as phrases ("a pivot table of Sheet1").
std::vector<std::string> SaveLossPhrases(Workbook& wb, const std::string& target);

// The entries to replace or add in the package the writer made (read by `written`), so that
// it holds what `wb` carries. `macros`: the target keeps a VBA project.
void CarryInto(PackageReader& written, Workbook& wb, bool macros,
               std::map<std::string, std::string>& entries);

// Whether a file of this name keeps a VBA project (a .xlsx file holds none).
bool KeepsMacros(const std::string& target);

// Whether a save writes anything carried (the written package then needs completing).
bool CarriesAnything(Workbook& wb);

// The value of attribute `name` in a start tag's text, "" when missing.
std::string_view TagAttribute(std::string_view tag, std::string_view name);

}  // namespace files
}  // namespace platform::host
