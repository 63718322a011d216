// Ctavex: the macro runner of the batch-quotes add-in (ProgID "Massivo.Ctavex").
//
// `CMassivo.RunMyMacro` makes one per macro list, sets `ExcelApplication`,
// `ThisWorkbookApplication` and `Owner`, calls `RunMyMacro` once and clears the three again.
// While a list runs, the project is the active workbook, the ticker's cell is the active cell of
// its settings sheet and the ticker's data sheet is the active sheet.
//
// A list is items joined by ";", each a macro name with its arguments in parentheses, joined by
// ",". A name is looked up, in lower case, in the dispatch table (the indicator macros, `nomacro`
// and the chart macros); any other name runs as a workbook macro through the host's `Run`.
//
// Errors: the property members and the data and output procedures raise 0x80040064 "Ctavex
// component failure" with the procedure's trace name as source; `RunMyMacro` raises nothing
// (a failing item is shown in a message box and named in the result); the indicator macros end
// quietly on their own errors and say so in the row's status.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/class_registry.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace massivo {

class CMassivo;
using platform::automation::Ref;
using platform::automation::Variant;

inline constexpr const char* kCtavexProgId = "Massivo.Ctavex";
// The class's own error: vbObjectError + 100.
inline constexpr std::int32_t kCtavexFailure = static_cast<std::int32_t>(0x80040064u);
inline constexpr const char* kCtavexFailureText = "Ctavex component failure";

// The argument slots of one list item, 1 to 20 (element 0 unused).
using MacroSlots = std::array<std::string, 21>;

// One item of a macro list taken apart: its name (trimmed, case kept), its arguments (trimmed,
// quotes removed) in slots 1 to 20, and how many it wrote (more than 20 are counted only).
// Blanks after the item's closing parenthesis are ignored.
struct MacroItem {
  std::string name;
  MacroSlots slots;
  std::int32_t count = 0;
};
// Raises 5 for an item whose first "(" is its last character; `parsed.name` is set by then.
void ParseMacroItem(std::string_view item, MacroItem& parsed);

// Where a ticker's data field lies on its data sheet: the header row, the last data row (0 when
// nothing lies below the header) and the column.
struct FieldLocation {
  bool found = false;
  std::int32_t headerRow = 0;
  std::int32_t lastRow = 0;
  std::int32_t column = 0;
};

// The ticker and its eight known fields: 1 Date, 2 Open, 3 High, 4 Low, 5 Close, 6 Volume,
// 7 Time, 8 Open Interest.
struct TickerDataRanges {
  Variant ticker;
  std::array<FieldLocation, 9> fields;
};

struct MacroEntry;
class Ctavex;
// The dispatch table's chart entries: slots 1 to 9 go to the chart macro; its text is dropped.
void RunLineChart(Ctavex& runner, MacroSlots& slots, const MacroEntry& entry);
void RunStockChart(Ctavex& runner, MacroSlots& slots, const MacroEntry& entry);

class Ctavex : public platform::automation::Object {
 public:
  Ctavex();
  ~Ctavex() override;
  const platform::automation::ClassInfo* GetClassInfo() const override;

  // The owning controller; Nothing clears it.
  void Owner(const Variant& owner);
  Variant ExcelApplication();
  void ExcelApplication(const Variant& application);
  // The add-in workbook, given and taken as a Variant; Nothing clears it.
  Variant ThisWorkbookApplication();
  void ThisWorkbookApplication(const Variant& workbook);

  // Runs the list; its line breaks are removed in place. "Ok" when every item ran, "" when a
  // host macro was refused (more than 20 arguments), or the name of the item that failed. The
  // first item that failed, was refused or told the user it could not do its work (the owner's
  // message) is named in the row's pending status, as an error.
  std::string RunMyMacro(std::string& myMacroName);

  // Writes the title at myOutRange, clears what an earlier, longer output left below it, and has
  // the add-in write the values in the block below the title, as many cells as myInRange has;
  // myOutRange becomes that block's address. An address the host cannot resolve: nothing.
  Variant fnOutPutRange(const std::string& myInRange, std::string& myOutRange,
                        const std::string& myFunctionName, Variant& myFData);
  // MyStroka without the character MySimvol (a MySimvol of other length removes nothing).
  std::string DelSimQvor(const std::string& MyStroka, const std::string& MySimvol);

  // The ticker's data. The active sheet is the data sheet; the settings sheet's active cell is
  // the ticker.
  // The sheet's last row (its bottom row less one, from its last used cell) and last column;
  // unchanged when the sheet cannot be found.
  void fnLastRowColumn(const std::string& sheetName, std::int32_t& lastRow, std::int32_t& lastColumn);
  TickerDataRanges DataRanges();
  // As a Variant: the nine-element array (ticker, then a three-Long array or Empty per field).
  Variant fnDataRanges();
  // The absolute address of a series' data cells: a field name (lower-cased in place), a range
  // address (unchanged), or a single cell and the cells below it; Empty for a field the ticker
  // lacks, and for a single cell with nothing below (then message 48 joins the row's status).
  Variant fnFindData(std::string& field);
  // 1 when the dates run newest first or there is no Date column, else 0 (a 16-bit Integer).
  Variant fnDataDirection();
  // The labelled table of the price-level macros (labels header, title, labels below, values
  // beside them); the address may name a sheet.
  Variant fnOutPutRange2(const std::string& myOutRange, const std::string& myHeader, const Variant& myTitle,
                         const Variant& myLabels, const Variant& myValues, std::int16_t myDecimals,
                         const std::string& myColour, bool myFormat, bool myColourSwitch);

  // For the dispatched macros.
  CMassivo& TheOwner();
  platform::host::Application& App();
  // The list item being run, as written (trimmed).
  const std::string& CurrentItem() const { return current_item_; }

 private:
  void ReportFailedMacro(const std::string& name);
  friend void RunLineChart(Ctavex& runner, MacroSlots& slots, const MacroEntry& entry);
  friend void RunStockChart(Ctavex& runner, MacroSlots& slots, const MacroEntry& entry);

  // The chart macros (charts/): draw the ticker's data beside it, titled with the ticker,
  // replacing the charts an earlier run drew. Every host call runs on its own: a failing one is
  // passed over without a word. The result is always "".
  // Argument 1 the dates' reference, 2 to 9 the series' first cells (empty: none).
  std::string LineChart(std::string& myArg1, std::string& myArg2, std::string& myArg3, std::string& myArg4,
                        std::string& myArg5, std::string& myArg6, std::string& myArg7, std::string& myArg8,
                        std::string& myArg9);
  // Argument 1 the kind (HLC, OHLC, LINEOPEN, LINEHIGH, LINELOW, LINECLOSE; upper-cased in place),
  // 2 to 9 further series' first cells. A kind the add-in does not accept shows message 32.
  std::string StockChart(std::string& myArg1, std::string& myArg2, std::string& myArg3, std::string& myArg4,
                         std::string& myArg5, std::string& myArg6, std::string& myArg7, std::string& myArg8,
                         std::string& myArg9);

  Ref<CMassivo> owner_;
  Ref<platform::host::Application> app_;
  Ref<platform::host::Workbook> workbook_;
  std::string current_item_;
  // The list's first failure has gone into the row's status.
  bool failure_reported_ = false;
};

// Registers Massivo.Ctavex.
void RegisterCtavex(platform::automation::ClassRegistry& registry);

}  // namespace massivo
