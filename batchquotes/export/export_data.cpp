// Ctavex.ExportData, the macro "exportdata": the format key and folder checked, the export folder
// made, the ticker's data table found on its sheet, and the writer of the format run.
#include "export_data.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "massivo/cmassivo.h"
#include "massivo/modules.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/operations.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/system/file_system_object.h"
#include "platform/system/files.h"
#include "platform/system/paths.h"
#include "writers.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
namespace ps = platform::system;

namespace {

// The last sheet row a data table may reach.
constexpr std::int32_t kLastExportRow = 65000;

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::string_view::size_type start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    parts.emplace_back(
        text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

Variant ListOf(const std::string& text) {
  const std::vector<std::string> parts = Split(text, '|');
  pa::SafeArray list = pa::SafeArray::Vector(0, static_cast<std::int32_t>(parts.size()) - 1);
  for (std::size_t i = 0; i < parts.size(); ++i) list.Set(static_cast<std::int32_t>(i), Variant(parts[i]));
  return Variant(std::move(list));
}

// Runs a step; a run-time error in it passes the step over.
template <class F>
void Step(F&& body) {
  try {
    body();
  } catch (const std::exception&) {
    pa::Err().Clear();
  }
}

// A check whose own failure counts as a refusal, so that nothing is written on a doubt.
template <class F>
bool Passes(F&& check) {
  try {
    return check();
  } catch (const std::exception&) {
    pa::Err().Clear();
    return false;
  }
}

// The object a step works on; 91 when it has none, as a call on Nothing gives.
template <class T>
T& Use(const Ref<T>& object) {
  if (!object) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *object;
}

// A heading cell names a field when its value equals the name exactly (letter case counts); a
// value that cannot be compared (an error value) names none.
bool IsHeading(const Variant& value, std::string_view heading) {
  return Passes(
      [&] { return pa::Compare(value, Variant(std::string(heading))) == pa::CompareResult::Equal; });
}

bool Within(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // the trailing separator of a folder
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

ExportFolderPlan PlanExportFolder(std::string_view argument) {
  std::string without_colons(argument);
  std::erase(without_colons, ':');
  const std::vector<std::string> pieces = Split(without_colons, '\\');
  ExportFolderPlan plan;
  plan.drive = pieces.front();
  std::string path = plan.drive + ":";
  path += "\\";
  plan.folders.push_back(path);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    path += pieces[i] + "\\";
    plan.folders.push_back(path);
  }
  return plan;
}

bool InsideDrive(std::string_view path, char drive) {
  if (path.find('\0') != std::string_view::npos) return false;
  std::error_code error;
  const std::filesystem::path root = std::filesystem::weakly_canonical(ps::DriveRoot(drive), error);
  if (error) return false;
  const std::filesystem::path mapped = std::filesystem::weakly_canonical(ps::MapPath(path), error);
  if (error) return false;
  return Within(mapped, root);
}

void ExportData(Ctavex& runner, std::string& myFormat, std::string& myFolder) {
  try {
    ph::Application& app = runner.App();
    CMassivo& owner = runner.TheOwner();

    Ref<ps::FileSystemObject> files;
    Step([&] {
      Ref<pa::Object> object = pa::CreateObject(ps::kFileSystemObjectProgId);
      files = Ref<ps::FileSystemObject>(dynamic_cast<ps::FileSystemObject*>(object.get()));
    });

    // Where the user was: the data sheet and its active cell.
    Ref<ph::Workbook> book = app.ActiveWorkbook();
    std::string data_name;
    std::string noted;
    Step([&] { data_name = Use(app.ActiveSheet()).Name(); });
    Step([&] { noted = Use(app.ActiveCell()).Address(); });
    if (noted.empty() || noted == "A1" || noted == "$A$1") {
      Step([&] { Use(app.ActiveSheet()).Range(Variant("A1"))->Select(); });
      noted = "A1";
    }

    // The key must be one of the add-in's list and one of the twelve, letter case ignored.
    const bool key_ok = Passes([&] {
      return mSearch(myFormat, ListOf(owner.TWP("D8")), true, true) > 0 && ExportFormatIndex(myFormat) >= 0;
    });
    if (!key_ok) {
      owner.myBreak(30);
      return;
    }

    std::string settings_name = kSettingsSheet;
    if (!Passes([&] { return book && SpreadsheetExists(*book, settings_name); })) {
      owner.myBreak(2);
      return;
    }

    const ExportFolderPlan plan = PlanExportFolder(myFolder);
    if (!files || !Passes([&] { return files->DriveExists(plan.drive); })) {
      owner.myBreak(27, plan.drive);
      return;
    }
    const char drive = plan.drive[0];
    for (const std::string& folder : plan.folders) {
      // A folder that would lie outside the drive's root folder is neither tested nor made.
      const bool made = Passes([&] {
        if (!InsideDrive(folder, drive)) return false;
        if (!files->FolderExists(folder)) Step([&] { files->CreateFolder(folder); });
        return files->FolderExists(folder);
      });
      if (!made) {
        owner.myBreak(28, folder);
        return;
      }
    }

    // The ticker row: the active cell of the settings sheet.
    Ref<ph::Worksheet> settings;
    std::int32_t row = 0;
    std::string ticker;
    bool ticker_is_error = false;
    std::string periodicity;
    std::string heading;
    std::string fields;
    Step([&] {
      settings = Use(book).Worksheets()->Item(Variant(settings_name));
      Use(settings).Activate();
    });
    Step([&] {
      Ref<ph::Range> cell = app.ActiveCell();
      row = Use(cell).Row();
      const Variant value = cell->Value();
      ticker_is_error = value.IsError();
      ticker = pa::CStr(value);
    });
    Step([&] { periodicity = pa::CStr(owner.SettingsValue(Use(settings), row, kPeriodicityColumn)); });
    Step([&] { heading = pa::CStr(owner.SettingsValue(Use(settings), row, kDataBeginningColumn)); });
    Step([&] { fields = pa::CStr(owner.SettingsValue(Use(settings), row, kDataFieldsColumn)); });

    // The data sheet is the one the run made active for the ticker.
    std::string sheet_name = data_name;
    if (!Passes([&] { return SpreadsheetExists(Use(book), sheet_name); })) {
      owner.myBreak(29, sheet_name);
      return;
    }
    Ref<ph::Worksheet> data;
    Step([&] { data = Use(book).Worksheets()->Item(Variant(sheet_name)); });

    // The field columns among the first N headings, N the count of the row's field codes.
    ExportContext context;
    context.sheet = data.get();
    Ref<ph::Range> heading_cell;
    Step([&] { heading_cell = Use(data).Range(Variant(heading)); });
    Step([&] {
      const std::int32_t count = mSearch(fields, ListOf(owner.TWP("D5")), true, true);
      const std::int32_t heading_row = Use(heading_cell).Row();
      for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t column = heading_cell->Column() + i;
        const Variant value = Use(data).Cells(heading_row, column)->Value();
        for (std::size_t k = 0; k < kExportHeadings.size(); ++k)
          if (IsHeading(value, kExportHeadings[k])) context.columns[k] = column;
      }
    });

    std::int32_t last_row = 0;
    Step([&] { last_row = Use(heading_cell).End(ph::xl::Down)->Row(); });
    if (!heading_cell || last_row == 0 || last_row > kLastExportRow) {
      owner.WriteLastStatusMsg(47, row, settings.get(), Variant::Missing(), true, false);
      return;
    }
    context.firstRow = heading_cell->Row() + 1;
    context.lastRow = last_row;

    Step([&] { context.ticker = pa::CStr(RemoveBadSymbols(Variant(ticker), "/\\:*?\"<>|")); });
    context.periodicity = periodicity;
    context.folder = plan.folders.back();
    const int format = ExportFormatIndex(myFormat);
    // The file is made inside the checked folder, never through a link out of the drive.
    Step([&] {
      if (!data) return;
      // An error value is no ticker, and a ticker read as a formula cannot be written as it is:
      // the row's status says so and no file is made.
      if (ticker_is_error || TickerReadsAsFormula(format, context.ticker)) {
        owner.WriteLastStatusMsg(33, row, settings.get(), Variant::Missing(), true, false);
        return;
      }
      std::string refused;
      const std::optional<std::string> text = ExportText(format, context, refused);
      if (!text) {
        owner.myBreak(31, refused, pr::LCase(myFormat));
        return;
      }
      ps::WriteTextFileInside(ps::DriveRoot(drive), ps::MapPath(context.folder),
                              ExportFileBase(format, context), *text);
    });

    // Back where the user was.
    files = nullptr;
    Step([&] { Use(data).Activate(); });
    Step([&] { Use(data).Range(Variant(noted))->Select(); });
  } catch (const std::exception&) {
    pa::Err().Clear();
  }
}

void RunExportData(Ctavex& runner, MacroSlots& slots, const MacroEntry&) {
  ExportData(runner, slots[1], slots[2]);
}

}  // namespace massivo
