// The spreadsheet application: its workbooks (add-in workbooks among them), the active
// workbook, sheet, cell and selection, the application-wide switches, references resolved
// from text, worksheet functions and `Run` of macros registered by name.
//
// Ownership: the application owns its workbooks, a workbook its sheets, names and document
// properties. Collections (`Workbooks`, `Sheets`, `Names` ...) are views made on demand.
// Children point back to their parents without owning them, so a closed workbook or a deleted
// sheet is detached: using it raises 424.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace platform::host {

using platform::automation::Ref;
using platform::automation::Variant;

// A macro registered with `RegisterMacro`: receives the arguments the caller gave (trailing
// missing ones removed, inner ones as Missing), by reference.
using Macro = std::function<Variant(std::vector<Variant>& args)>;
// A worksheet function of an add-in, called from formulas: receives the arguments as the
// formula gives them (references as Range objects, left-out ones as Missing). What it raises
// shows as #VALUE!.
using UserFunction = std::function<Variant(std::vector<Variant>& args)>;
// What a worksheet function's result follows from. A formula's result is kept across reads
// until a cell or name it reads changes; a formula calling a function `ReadsCellsOnly` reads,
// besides its arguments, the cells of every range the function makes or is given while it
// runs (Offset, Item, Cells ...), and a cell the function writes drops every kept result. Any
// other function may read what no cell holds: a formula calling it is computed on every read.
enum class FunctionReads { Anything, CellsOnly };

// A value of the application that the host program watches: assignments read and write it as a
// Variant, and each assignment is reported to the watcher.
class WatchedValue {
 public:
  using Watcher = std::function<void(const Variant& value)>;
  explicit WatchedValue(Variant initial) : value_(std::move(initial)) {}
  WatchedValue& operator=(const Variant& value) {
    value_ = value;
    if (watcher_) watcher_(value_);
    return *this;
  }
  operator const Variant&() const noexcept { return value_; }
  const Variant& Get() const noexcept { return value_; }
  void Watch(Watcher watcher) { watcher_ = std::move(watcher); }

 private:
  Variant value_;
  Watcher watcher_;
};

class Application : public platform::automation::Object {
 public:
  // A new application; `visible` False makes the second, invisible instance.
  static Ref<host::Application> Create(bool visible = true);
  ~Application() override;

  Ref<host::Workbooks> Workbooks();
  Ref<host::Workbook> ActiveWorkbook() const;  // nullptr when none is open
  Ref<host::Worksheet> ActiveSheet() const;    // nullptr when no workbook is open
  Ref<host::Range> ActiveCell() const;
  Ref<host::Range> Selection() const;
  Ref<host::Window> ActiveWindow();
  // The chart being worked on: a new chart sheet, a chart just moved into a sheet, an activated
  // chart; nullptr once it is deselected, deleted, or a sheet or cell is selected.
  Ref<host::Chart> ActiveChart() const;
  void SetActiveChart(host::Chart* chart);
  void ClearActiveChart();
  // The add-in workbook whose code is running; set by whoever stands in for the add-in.
  Ref<host::Workbook> ThisWorkbook() const;
  void SetThisWorkbook(const Ref<host::Workbook>& workbook);

  // An add-in workbook: reachable by name through `Workbooks`, never counted or active.
  Ref<host::Workbook> AddAddin(std::string_view name, std::string_view path = {});
  // Turns an open workbook into an add-in workbook, as opening an add-in file does.
  void MakeAddin(host::Workbook& workbook);

  bool ScreenUpdating = true;
  bool DisplayAlerts = true;
  bool EnableEvents = true;
  bool Visible = true;
  WatchedValue StatusBar{false};  // False: the host's own text; otherwise the text shown
  std::int32_t CutCopyMode = 0;
  std::int32_t Calculation = -4105;  // xl::CalculationAutomatic
  std::int32_t ReferenceStyle = 1;   // xl::A1; how formulas are shown (`Range` always reads A1)
  // The host's version text. "11.0" is the host whose sheets have 65,536 rows and 256
  // columns, as this grid does; the host program and tests may play another version
  // ("12.0"), which code that asks the version then sees. An empty text or one that does not
  // start with a number raises 5.
  const std::string& Version() const { return version_; }
  void SetVersion(std::string version);
  std::string Name() const { return "Marketbook"; }
  // Items of the regional settings by their index (xl::DecimalSeparator ...).
  Variant International(std::int32_t index) const;

  // A reference from text, on the active sheet, or on the sheet or workbook it names; a
  // workbook name; 1004 when the text resolves to no range.
  Ref<host::Range> Range(std::string_view reference);
  // The cells common to all ranges (nullptr when there are none) and the areas of all ranges.
  // Ranges on different sheets raise 1004.
  Ref<host::Range> Intersect(const std::vector<Ref<host::Range>>& ranges) const;
  Ref<host::Range> Union(const std::vector<Ref<host::Range>>& ranges) const;

  Ref<host::WorksheetFunction> WorksheetFunction();

  // Macros by name: "Macro", or "Book.xla!Macro" (quotes around the workbook name allowed).
  // A macro registered under a workbook's name goes when that workbook is closed.
  void RegisterMacro(std::string_view name, Macro macro);
  void UnregisterMacro(std::string_view name);
  // Runs a macro with up to 30 arguments; an unknown macro raises 1004.
  Variant Run(std::string_view macro, std::vector<Variant>& args);
  Variant Run(std::string_view macro) {
    std::vector<Variant> none;
    return Run(macro, none);
  }

  // Worksheet functions by name (without regard to case); a formula calling a function that is
  // neither built in nor registered reads as #NAME?. "Book.xla!Name(...)" finds "Name".
  void RegisterFunction(std::string_view name, UserFunction function,
                        FunctionReads reads = FunctionReads::Anything);
  void UnregisterFunction(std::string_view name);
  const UserFunction* FindFunction(std::string_view name) const;
  // What the function of that name reads (Anything when none is registered).
  FunctionReads FunctionReadsOf(std::string_view name) const;

  // Calculates every open workbook: formula cells that show the results saved with their
  // files are computed, except those using functions the host does not compute, which keep
  // their saved results. Tells how many formulas kept them and which functions they use, and
  // the same of the formulas that had no saved result and show #NAME?.
  struct KeptResults {
    std::int64_t formulas = 0;
    std::vector<std::string> functions;
    std::int64_t uncomputed = 0;
    std::vector<std::string> uncomputedFunctions;
  };
  KeptResults Calculate();

  // Application.ConvertFormula: a formula (or a bare reference) from one reference style to
  // the other; `toAbsolute` (xl::Absolute .. xl::Relative) forces the references, missing
  // keeps them as written; relative parts count from `relativeTo` (the active cell without).
  Variant ConvertFormula(const Variant& formula, std::int32_t fromStyle,
                         const Variant& toStyle = Variant::Missing(),
                         const Variant& toAbsolute = Variant::Missing(),
                         const Variant& relativeTo = Variant::Missing());

  // The cells of the last `Range.Copy` without a destination, while CutCopyMode is on.
  Ref<host::Range> CopiedRange() const;
  void SetCopiedRange(Ref<host::Range> range);
  // Assigning CutCopyMode: False ends the copy mode and forgets the copied cells (a later
  // PasteSpecial raises 1004); True changes nothing, as only `Copy` starts the mode.
  void SetCutCopyMode(bool on);

  // Hooks of the file layer: `Open` asks the open handler for the workbook of a file (it adds
  // it through `Workbooks`); `Close` calls the close handler before the workbook goes;
  // `Save` and `SaveAs` hand the workbook, the file name (as the caller wrote it, with its
  // extension) and the file format asked for (0 when none was) to the save handler, which
  // writes the file and sets Name, Path and Saved.
  using OpenHandler = std::function<Ref<host::Workbook>(Application& app, const std::string& fileName)>;
  using CloseHandler = std::function<void(Workbook& workbook, const Variant& saveChanges)>;
  using SaveHandler =
      std::function<void(Workbook& workbook, const std::string& fileName, std::int32_t fileFormat)>;
  void SetOpenHandler(OpenHandler h) { openHandler_ = std::move(h); }
  void SetCloseHandler(CloseHandler h) { closeHandler_ = std::move(h); }
  void SetSaveHandler(SaveHandler h) { saveHandler_ = std::move(h); }
  // The handlers every application created from then on starts with. The process's file layer
  // sets them once (`InstallProcessWorkbookFiles`), so an instance a server creates opens and
  // saves files as the program's does without linking the file layer.
  static void SetProcessFileHandlers(OpenHandler open, SaveHandler save, CloseHandler close);

  // Closes every workbook, add-ins included.
  void Quit();

  const platform::automation::ClassInfo* GetClassInfo() const override;

  // Model internals used by the other classes.
  std::vector<Ref<host::Workbook>>& WorkbookList() { return workbooks_; }
  std::vector<Ref<host::Workbook>>& AddinList() { return addins_; }
  Ref<host::Workbook> NewWorkbook();
  void Activate(Workbook* workbook);
  void Detach(Workbook& workbook);                                // removes a closed workbook
  Ref<host::Workbook> FindWorkbook(std::string_view name) const;  // add-ins too; nullptr if absent
  const OpenHandler& GetOpenHandler() const { return openHandler_; }
  const CloseHandler& GetCloseHandler() const { return closeHandler_; }
  const SaveHandler& GetSaveHandler() const { return saveHandler_; }

 private:
  Application() = default;

  struct MacroEntry {
    std::string workbook;  // empty: any
    std::string name;
    Macro macro;
  };

  std::vector<Ref<host::Workbook>> workbooks_;
  std::vector<Ref<host::Workbook>> addins_;
  Workbook* active_ = nullptr;
  Ref<host::Workbook> thisWorkbook_;
  std::vector<MacroEntry> macros_;
  struct FunctionEntry {
    std::string name;
    UserFunction function;
    FunctionReads reads;
  };
  std::vector<FunctionEntry> functions_;
  Ref<host::Range> clipboard_;
  Ref<host::Chart> activeChart_;
  std::int32_t bookCounter_ = 0;
  std::string version_ = "11.0";
  OpenHandler openHandler_;
  CloseHandler closeHandler_;
  SaveHandler saveHandler_;
};

// The `Workbooks` collection of an application (add-in workbooks are found by name only).
class Workbooks : public platform::automation::Object {
 public:
  explicit Workbooks(Ref<host::Application> app) : app_(std::move(app)) {}
  // A new workbook "BookN" with three sheets; it becomes the active workbook.
  Ref<host::Workbook> Add();
  // By position (1-based, 9 outside) or by name (without regard to case; the name without
  // its extension matches too; 9 when unknown).
  Ref<host::Workbook> Item(const Variant& index) const;
  std::int32_t Count() const;
  // Asks the application's open handler; 1004 without one or when it gives no workbook.
  Ref<host::Workbook> Open(const std::string& fileName);
  void Close();
  Ref<host::Application> Application() const { return app_; }

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Application> app_;
};

// The window of a workbook: view settings of its active sheet.
class Window : public platform::automation::Object {
 public:
  explicit Window(Ref<host::Workbook> workbook);
  Variant Zoom() const;
  void SetZoom(const Variant& zoom);  // percent 10..400, or True for fit
  bool FreezePanes() const;
  void SetFreezePanes(bool freeze);  // freezes above and left of the active cell
  std::int32_t SplitRow() const;
  std::int32_t SplitColumn() const;
  void SetSplitRow(std::int32_t rows);
  void SetSplitColumn(std::int32_t columns);
  std::int32_t ScrollRow() const;
  std::int32_t ScrollColumn() const;
  void SetScrollRow(std::int32_t row);
  void SetScrollColumn(std::int32_t column);
  bool DisplayGridlines() const;
  void SetDisplayGridlines(bool on);
  Ref<host::Workbook> Parent() const;

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Worksheet& Sheet() const;
  Ref<host::Workbook> workbook_;
};

}  // namespace platform::host
