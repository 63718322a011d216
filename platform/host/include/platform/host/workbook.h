// A workbook: its sheets, defined names and custom document properties.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/address.h"
#include "platform/host/fwd.h"

namespace platform::host {

namespace detail {
struct CellShift;
}

using platform::automation::Ref;
using platform::automation::Variant;

class Workbook : public platform::automation::Object {
 public:
  Workbook(host::Application* app, std::string name, bool addin);
  ~Workbook() override;

  const std::string& Name() const { return name_; }
  // Changed by the file layer when a workbook is saved or opened.
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Path() const { return path_; }
  void SetPath(std::string path) { path_ = std::move(path); }
  // Path "\" Name ("/" when the path is a Linux folder), or Name without a path.
  std::string FullName() const;
  bool IsAddin() const { return addin_; }
  bool Saved = false;
  // The file format the last SaveAs asked for (0: none), which Save asks for again.
  std::int32_t FileFormat = 0;
  // The date system of the workbook's cells: serial 0 is 1 January 1904 instead of 1900.
  bool date1904 = false;
  // What opening the file left out, in one line for the user ("" when nothing).
  std::string openNotice;
  // Formula cells opened from a file show the results saved with it until a calculation; a
  // change to the cells makes one due before a saved result is shown again.
  bool HasSavedResults = false;
  bool CalculationDue = false;
  // What the file held beyond the model and its sheets (document properties, the theme, the
  // VBA project ...), kept by the file layer and written back on save.
  std::shared_ptr<CarriedBook> carried;

  // All sheets (chart sheets too, for late-bound calls) and the worksheets alone.
  Ref<host::Sheets> Sheets();
  Ref<host::Sheets> Worksheets();
  Ref<host::Charts> Charts();
  Ref<host::Names> Names();
  Ref<host::DocumentProperties> CustomDocumentProperties();
  Ref<host::Worksheet> ActiveSheet() const;
  Ref<host::Window> Windows(std::int32_t index = 1);
  void Activate();
  // Writes the workbook to its file (FullName), in the file format its last SaveAs asked for.
  // A workbook never saved goes under its name, with ".xlsx" added, into the current folder.
  // 1004 when the application has no save handler or the file cannot be written (the workbook
  // then stays as it was).
  void Save();
  // Writes the workbook under a new name, which it takes (Name, Path, FullName; Saved True).
  // A name without an extension gets ".xlsx". FileFormat may be left out or be one of the
  // workbook formats (xlOpenXMLWorkbook 51, xlWorkbookNormal -4143, xlExcel8 56; all are
  // written as an .xlsx package, see WriteWorkbookFile for the names each takes); others raise
  // 1004, as does an empty name or the name of another open workbook.
  void SaveAs(const Variant& fileName, const Variant& fileFormat = Variant::Missing());
  // Closes the workbook (through the application's close handler); it is detached afterwards.
  // With SaveChanges True and a FileName the workbook is first saved under that name.
  void Close(const Variant& saveChanges = Variant::Missing(), const Variant& fileName = Variant::Missing());
  Ref<host::Application> Application() const;  // 424 once detached

  const platform::automation::ClassInfo* GetClassInfo() const override;

  // Model internals.
  void SetIsAddin(bool addin) { addin_ = addin; }
  bool Detached() const { return app_ == nullptr; }
  void DetachFromApplication();
  host::Application* App() const { return app_; }
  std::vector<Ref<host::Worksheet>>& SheetList() { return sheets_; }
  std::vector<Ref<host::Name>>& NameList() { return names_; }
  std::vector<Ref<host::DocumentProperty>>& PropertyList() { return properties_; }
  // The custom properties' names in lower case, for the look-up of a name being added.
  std::unordered_set<std::string>& PropertyKeys() { return propertyKeys_; }
  host::Worksheet* ActiveSheetPtr() const { return activeSheet_; }
  void SetActiveSheet(host::Worksheet* sheet) { activeSheet_ = sheet; }
  // "SheetN" with the next free N.
  std::string NextSheetName();
  // A worksheet with that name (without regard to case), nullptr when none.
  Ref<host::Worksheet> FindSheet(std::string_view name) const;
  // Checks a new sheet name against the host's rules and the other sheets; 1004 when refused.
  void CheckSheetName(std::string_view name, const host::Worksheet* self) const;
  // A workbook- or sheet-level name; nullptr when none. `scope` null: workbook level.
  Ref<host::Name> FindName(std::string_view name, const host::Worksheet* scope) const;
  // Puts names in the host's order: by name without regard to case, workbook level first.
  void SortNames();
  // Adds a name to the sorted list at its place (one search, no sort of the whole list).
  void InsertName(Ref<host::Name> name);
  void RemoveSheet(host::Worksheet& sheet);
  // Chart sheets, each placed before a worksheet (or after all when `before` is null).
  struct ChartSheetSlot {
    Ref<host::Chart> chart;
    const host::Worksheet* before = nullptr;
  };
  std::vector<ChartSheetSlot>& ChartSheetList() { return chartSheets_; }
  void InsertSheet(const Ref<host::Worksheet>& sheet, std::size_t position);

 private:
  host::Application* app_;
  std::string name_;
  std::string path_;
  bool addin_;
  std::vector<Ref<host::Worksheet>> sheets_;
  std::vector<Ref<host::Name>> names_;
  std::vector<Ref<host::DocumentProperty>> properties_;
  std::unordered_set<std::string> propertyKeys_;
  std::vector<ChartSheetSlot> chartSheets_;
  host::Worksheet* activeSheet_ = nullptr;
  std::int32_t sheetCounter_ = 0;
};

// `Sheets` and `Worksheets` of a workbook (the model has worksheets only).
class Sheets : public platform::automation::Object {
 public:
  explicit Sheets(Ref<host::Workbook> workbook, bool withCharts = false)
      : workbook_(std::move(workbook)), withCharts_(withCharts) {}
  // Adds `count` sheets before `before` or after `after` (sheets of this workbook; both given
  // raises 1004), by default before the active sheet. The last added is active and returned.
  Ref<host::Worksheet> Add(const Variant& before = Variant::Missing(),
                           const Variant& after = Variant::Missing(),
                           const Variant& count = Variant::Missing());
  // By position or by name (without regard to case); 9 when there is none, 13 for a chart
  // sheet.
  Ref<host::Worksheet> Item(const Variant& index) const;
  // A worksheet or a chart sheet.
  Variant Entry(const Variant& index) const;
  std::int32_t Count() const;
  Ref<host::Workbook> Parent() const { return workbook_; }

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Workbook> workbook_;
  bool withCharts_;
};

// A defined name. It refers to a range of a sheet, or to a constant or formula text.
class Name : public platform::automation::Object {
 public:
  Name(host::Workbook* workbook, std::string name, Ref<host::Worksheet> scope);

  // "Name", or "Sheet1!Name" for a sheet-level name.
  std::string NameText() const;
  const std::string& BareName() const { return name_; }
  void Rename(const std::string& newName);
  std::string RefersTo() const;      // "=Sheet1!$A$1", "=\"text\"", "=5", "=#REF!"
  std::string RefersToR1C1() const;  // "=Sheet1!R1C1"
  void SetRefersTo(const Variant& refersTo);
  void SetRefersToR1C1(const Variant& refersTo);
  // Sets the name as a workbook file stores it: the parts of a reference written without "$"
  // stay relative, counted from cell A1, and RefersTo and RefersToR1C1 show them so ("=Data!B2",
  // "=Data!R[1]C[1]"). A name given otherwise refers to its cells absolutely.
  void SetStoredRefersTo(const std::string& text);
  // The range referred to; 1004 when the name refers to no range.
  Ref<host::Range> RefersToRange() const;
  // Referred range's sheet and areas; the sheet is null for a constant.
  const Ref<host::Worksheet>& TargetSheet() const { return target_; }
  const std::vector<Rect>& TargetAreas() const { return areas_; }
  bool Visible = true;
  std::int32_t Index() const;
  void Delete();
  Ref<host::Worksheet> Scope() const;
  bool Detached() const { return workbook_ == nullptr; }
  void DetachFromWorkbook() { workbook_ = nullptr; }
  // Moves the referred cells with a shift of cells on `sheet`; once they are all deleted the
  // name refers to "=Sheet!#REF!".
  void AdjustTarget(const host::Worksheet& sheet, const detail::CellShift& shift);

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  void Assign(const Variant& value, std::int32_t style, bool stored = false);

  host::Workbook* workbook_;
  std::string name_;
  Ref<host::Worksheet> scope_;
  Ref<host::Worksheet> target_;
  std::vector<Rect> areas_;
  std::vector<AbsoluteEdges> absolute_;  // one for each area when some edge is relative, else none
  std::string constant_;                 // formula text after "=" when no range is referred to
};

class Names : public platform::automation::Object {
 public:
  explicit Names(Ref<host::Workbook> workbook) : workbook_(std::move(workbook)) {}
  // Defines or redefines a name. `name` "Sheet1!x" makes a sheet-level name. Without "=" a
  // RefersTo text is a text constant. An invalid name or reference raises 1004.
  Ref<host::Name> Add(const Variant& name, const Variant& refersTo, const Variant& visible = true);
  Ref<host::Name> AddR1C1(const Variant& name, const Variant& refersToR1C1, const Variant& visible = true);
  // By position in the host's order or by name (without regard to case); 1004 when unknown.
  Ref<host::Name> Item(const Variant& index) const;
  std::int32_t Count() const;

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Name> Define(const Variant& name, const Variant& refersTo, std::int32_t style,
                         const Variant& visible);
  Ref<host::Workbook> workbook_;
};

// A custom document property.
class DocumentProperty : public platform::automation::Object {
 public:
  DocumentProperty(host::Workbook* workbook, std::string name, std::int32_t type, Variant value)
      : workbook_(workbook), name_(std::move(name)), type_(type), value_(std::move(value)) {}
  const std::string& Name() const { return name_; }
  std::int32_t Type() const { return type_; }
  const Variant& Value() const { return value_; }
  void SetValue(const Variant& value);  // converted to the property's type (13 when it fails)
  bool LinkToContent = false;
  void Delete();

  const platform::automation::ClassInfo* GetClassInfo() const override;

  static Variant Coerce(const Variant& value, std::int32_t type);
  void DetachFromWorkbook() { workbook_ = nullptr; }

 private:
  host::Workbook* workbook_;
  std::string name_;
  std::int32_t type_;
  Variant value_;
};

class DocumentProperties : public platform::automation::Object {
 public:
  explicit DocumentProperties(Ref<host::Workbook> workbook) : workbook_(std::move(workbook)) {}
  // Adds a property; names compare without regard to case, and a name already present, an
  // empty name, a link to contents or an unknown type raise 5.
  Ref<host::DocumentProperty> Add(const Variant& name, const Variant& linkToContent, const Variant& type,
                                  const Variant& value);
  // By position (1-based) or name (without regard to case); 5 when unknown.
  Ref<host::DocumentProperty> Item(const Variant& index) const;
  std::int32_t Count() const;

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Workbook> workbook_;
};

}  // namespace platform::host
