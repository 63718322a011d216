// The paste of one ticker row: the download turned into a sheet array and written as columns
// into the ticker's sheet, in the add-in's field order, with captions and number formats (a
// refresh) or inserted next to the newest record already there (an update); and the block and
// address helpers it uses.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/traced_procedure.h"
#include "late_bound.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "massivo/windows.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/strings.h"
#include "run_support.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace rt = platform::runtime;
using run::Trace;

namespace {

// A field code of "Parameters" D5 and where its column comes from.
struct FieldCode {
  const char* code;
  std::int32_t tested;       // the fixed sheet-array column of the field
  const char* array_column;  // the cell giving its array column
  const char* caption;       // the cell of its caption
  const char* format;        // a number format, or the cell holding it ("B2", "B5")
  bool format_in_cell;
  bool is_date;
  bool auto_fit;
};

constexpr FieldCode kFieldCodes[] = {
    {"d", 1, "B6", "B14", "B2", true, true, true},
    {"t", 2, "B7", "B15", "", true, true, true},
    {"o", 3, "B8", "B16", "0.00", false, false, false},
    {"h", 4, "B9", "B17", "0.00", false, false, false},
    {"l", 5, "B10", "B18", "0.00", false, false, false},
    {"c", 6, "B11", "B19", "0.00", false, false, false},
    {"v", 7, "B12", "B20", "B5", true, false, true},
    {"oi", 8, "B13", "B21", "B5", true, false, true},
    {"a", 9, "B30", "B22", "0.00", false, false, false},
    {"ls", 10, "B35", "B23", "0.00", false, false, false},
    {"pc", 11, "B36", "B24", "0.00", false, false, false},
    {"ch", 12, "B37", "B25", "0.00", false, false, false},
    {"chp", 13, "B38", "B26", "0.00", false, false, false},
    {"bid", 14, "B39", "B27", "0.00", false, false, false},
    {"ask", 15, "B40", "B28", "0.00", false, false, false},
    {"di", 16, "B42", "B29", "0.00", false, false, false},
};

const FieldCode* FindCode(const std::string& code) {
  for (const FieldCode& c : kFieldCodes)
    if (code == c.code) return &c;
  return nullptr;
}

// The rows of "Parameters" holding the field placement table, in the order they are looked at.
constexpr int kPlacementRows[] = {6, 7, 8, 9, 10, 11, 12, 13, 41, 30, 35, 36, 37, 38, 39, 40, 43, 42};
constexpr std::int32_t kArrayColumns = 16;

bool NoValue(const Variant& v) { return v.IsEmpty() || v.IsNull(); }

// A Parameters cell's text; "" when the host fails.
std::string ParameterText(CMassivo& owner, const std::string& cell) {
  try {
    return owner.TWP(cell);
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return {};
  }
}

// The number format of a time column by its first time of day: the date format at midnight,
// B33 with hours, minutes and seconds all set, B3 otherwise.
std::string TimeFormat(CMassivo& owner, const Variant& first) {
  const double time = NoValue(first) ? 0 : pa::CDate(first);
  const int h = rt::Hour(time), m = rt::Minute(time), s = rt::Second(time);
  if (h == 0 && m == 0 && s == 0) return ParameterText(owner, "B2");
  if (h != 0 && m != 0 && s != 0) return ParameterText(owner, "B33");
  return ParameterText(owner, "B3");
}

// The downloaded block as the paste reads it: records lb .. lb + n - 1, columns from c_lb.
struct DownloadedBlock {
  const pa::SafeArray& cells;
  std::int32_t lb = 0;
  std::int32_t n = 0;
  std::int32_t c_lb = 1;

  std::int32_t ColumnOf(const FieldCode& code) const { return c_lb + code.tested - 1; }

  // A field takes a column when its column holds a value in some record.
  bool HasValues(const FieldCode& code) const {
    const std::int32_t column = ColumnOf(code);
    if (column > cells.UBound(2)) return false;
    for (std::int32_t i = lb; i < lb + n; ++i)
      if (!NoValue(cells.Get(i, column))) return true;
    return false;
  }

  // The first `count` records of `source_column` as a column of dates or numbers; no value is 0.
  Variant Values(const FieldCode& code, std::int32_t source_column, std::int32_t count) const {
    pa::SafeArray out(code.is_date ? pa::VarType::Date : pa::VarType::Double,
                      std::initializer_list<pa::ArrayBound>{{1, count}, {1, 1}});
    if (source_column > cells.UBound(2)) return Variant(std::move(out));  // zeros: no values
    // The first and the last record read: outside the block they fail as a read of each would,
    // and between them the column's records lie inside it.
    if (count > 0) {
      (void)cells.Get(lb, source_column);
      (void)cells.Get(lb + count - 1, source_column);
    }
    // The block is stored column after column: the field's records lie side by side.
    const std::int64_t rows = std::int64_t{cells.UBound(1)} - cells.LBound(1) + 1;
    const std::span<const Variant> column = cells.Elements().subspan(
        static_cast<std::size_t>((std::int64_t{source_column} - cells.LBound(2)) * rows +
                                 (lb - cells.LBound(1))),
        static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      const Variant& v = column[static_cast<std::size_t>(i)];
      const double x = NoValue(v) ? 0.0 : code.is_date ? pa::CDate(v) : pa::CDbl(v);
      out.Set(i + 1, 1, code.is_date ? Variant::Date(x) : Variant(x));
    }
    return Variant(std::move(out));
  }
};

// The fields to write, in the add-in's field order: those the row asks for, that the add-in
// knows and that came with values.
std::vector<const FieldCode*> FieldsToWrite(const DownloadedBlock& downloaded,
                                            const std::vector<std::string>& codes,
                                            const std::string& fields) {
  std::vector<const FieldCode*> to_write;
  for (const std::string& code : codes) {
    const bool wanted = run::AsksFor(fields, code);
    const FieldCode* known = FindCode(rt::LCase(code));
    if (wanted && known && downloaded.HasValues(*known)) to_write.push_back(known);
  }
  return to_write;
}

// The block's column of a field: the one its Parameters cell gives, else its fixed one.
std::int32_t SourceColumn(CMassivo& owner, const FieldCode& code, const DownloadedBlock& downloaded) {
  const std::string cell = ParameterText(owner, code.array_column);
  const std::int32_t k = pa::IsNumeric(Variant(cell)) ? pa::CLng(Variant(cell)) : code.tested;
  return downloaded.c_lb + k - 1;
}

// A field's number format: a time column's by its first value, else the fixed one or its cell's.
std::string FieldFormat(CMassivo& owner, const FieldCode& code, const DownloadedBlock& downloaded) {
  if (std::string(code.code) == "t") {
    Variant first;
    for (std::int32_t i = downloaded.lb; i < downloaded.lb + downloaded.n && NoValue(first); ++i)
      first = downloaded.cells.Get(i, downloaded.ColumnOf(code));
    return TimeFormat(owner, first);
  }
  if (code.format_in_cell) return ParameterText(owner, code.format);
  return code.format;
}

// One field's column written in place of the old block below its caption; false when a cell
// it would write lies beyond the sheet.
bool RefreshColumn(ProgressBarWindow& window, ph::Worksheet& sheet, const std::string& sheet_name,
                   std::int32_t r_begin, std::int32_t column, const FieldCode& code,
                   std::int32_t source_column, const DownloadedBlock& downloaded, const std::string& format,
                   const std::string& caption) {
  const std::int32_t n = downloaded.n;
  if (window.ErrorCellsAddress(sheet_name, r_begin, column, 0) ||
      window.ErrorCellsAddress(sheet_name, r_begin, column, 1) ||
      window.ErrorCellsAddress(sheet_name, r_begin, column, n))
    return false;
  Ref<ph::Range> target = sheet.Cells(r_begin + 1, column)->Resize(Variant(n), Variant(1));
  target->SetNumberFormat(Variant(format));
  sheet.Cells(r_begin, column)->SetValue(Variant(caption));
  target->SetValue(downloaded.Values(code, source_column, n));
  return true;
}

// One field's new records inserted at the sheet's newest record (row `f`); false when a cell it
// would write lies beyond the sheet.
bool UpdateColumn(ProgressBarWindow& window, ph::Worksheet& sheet, const std::string& sheet_name,
                  std::int32_t f, std::int32_t column, const FieldCode& code, std::int32_t source_column,
                  const DownloadedBlock& downloaded, const std::string& format) {
  const std::int32_t n = downloaded.n;
  if (window.ErrorCellsAddress(sheet_name, f, column, 1) ||
      window.ErrorCellsAddress(sheet_name, f, column, n - 1))
    return false;
  // The repeated newest record and the new ones: the newest on the sheet is replaced and the
  // others inserted beside it. A single record (the repeated one) changes nothing.
  if (n >= 2) {
    sheet.Cells(f, column)->ClearContents();
    sheet.Cells(f, column)->Resize(Variant(n - 1), Variant(1))->Insert(Variant(ph::xl::ShiftDown));
    Ref<ph::Range> target = sheet.Cells(f, column)->Resize(Variant(n), Variant(1));
    target->SetNumberFormat(Variant(format));
    target->SetValue(downloaded.Values(code, source_column, n));
  }
  return true;
}

}  // namespace

// The values move out of `fields`, through bindings the check does not follow.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
Variant SheetArrayOf(std::vector<DownloadedField> fields, const FieldPlacement& placement,
                     const std::string& direction) {
  // The records' bounds: the first field's, reaching as far as the longest array field after it,
  // so that no record is dropped. A first field that is no array gives one record, 1.
  bool any = false;
  std::int32_t lower = 1, upper = 1;
  for (const auto& field : fields) {
    const Variant& data = field.second;
    const bool array = data.IsArray() && data.Array().Dimensions() == 1;
    if (!any) {
      any = true;
      lower = array ? data.Array().LBound(1) : 1;
      upper = array ? data.Array().UBound(1) : 1;
    } else if (array) {
      upper = std::max(upper, data.Array().UBound(1));
    }
  }
  if (!any) return Variant();
  // Written straight in the sheet's layout, a record a row and a field a column. A value that
  // is no array goes into record 1 when the records reached it at that point, as the first
  // fields' bounds tell.
  pa::SafeArray block(pa::VarType::Variant, {{lower, upper}, {1, kArrayColumns}});
  bool first = true;
  std::int32_t reached = upper;
  for (auto& [name, data] : fields) {
    std::int32_t k = 0;
    for (const auto& [placed, column] : placement)
      if (rt::UCase(placed) == rt::UCase(name)) k = column;
    const bool placed = k >= 1 && k <= kArrayColumns;
    if (data.IsArray() && data.Array().Dimensions() == 1) {
      pa::SafeArray& values = data.Array();
      const std::int32_t lb = values.LBound(1), ub = values.UBound(1);
      reached = first ? ub : std::max(reached, ub);
      if (placed) {
        // A Variant array's values move; a typed array's are plain numbers, copied.
        const bool movable = values.ElementType() == pa::VarType::Variant;
        for (std::int32_t i = std::max(lb, lower); i <= ub; ++i) {
          if (movable)
            block.At(i, k) = std::move(values.At(i));
          else
            block.At(i, k) = values.Get(i);
        }
      }
    } else {
      if (first) reached = 1;
      if (placed && lower <= 1 && reached >= 1) block.At(1, k) = std::move(data);
    }
    first = false;
  }
  Variant sheet_array(std::move(block));
  if (!ProgressBarWindow::ChecktmpValue(sheet_array)) return Variant();
  if (rt::UCase(direction) == "FBT") return ProgressBarWindow::ReverseArray(std::move(sheet_array));
  return sheet_array;
}

Variant ProgressBarWindow::Read_mDate(const std::string& direction) {
  common::TracedProcedure frame(ErrHandler(), Trace("Read_mDate"));
  Variant result;
  FieldPlacement placement;
  frame.Step([&] {
    CMassivo& owner = OwnerObject();
    for (int row : kPlacementRows) {
      const std::string name = owner.TWP("A" + std::to_string(row));
      const std::string column = owner.TWP("B" + std::to_string(row));
      placement.emplace_back(name, pa::IsNumeric(Variant(column)) ? pa::CLng(Variant(column)) : 0);
    }
  });
  frame.Step([&] {
    if (!m_Data) return;
    ForEach(ObjectIn(Get(*m_Data, "Values")), [&](const Variant& item) {
      std::vector<DownloadedField> fields;
      ForEach(ObjectIn(Get(ObjectIn(item), "Value")), [&](const Variant& field) {
        fields.emplace_back(pa::CStr(Get(ObjectIn(field), "Name")), Get(ObjectIn(field), "Data"));
      });
      Variant block = SheetArrayOf(std::move(fields), placement, direction);
      if (!block.IsEmpty()) result = std::move(block);
    });
  });
  return frame.Result(std::move(result));
}

Variant ProgressBarWindow::DownloadAndPasteMyData(const std::string& myAction, double& StartDate,
                                                  double& EndDate, ph::Workbook& myWorkbook,
                                                  ph::Worksheet& mySettings, const std::string& mySheet,
                                                  std::int32_t myRow, std::int32_t myNextRow,
                                                  const std::string& myDirection) {
  common::TracedProcedure frame(ErrHandler(), Trace("DownloadAndPasteMyData"));
  LibraryState& state = massivo::State();
  CMassivo* owner = nullptr;
  std::string ticker;
  std::string periodicity;
  std::string direction = myDirection;
  frame.Step([&] {
    owner = &OwnerObject();
    ticker =
        pa::CStr(mySettings.Cells(myRow, mySettings.Range(Variant(kRangeTickerName))->Column())->Value());
    periodicity = pa::CStr(owner->SettingsValue(mySettings, myRow, kPeriodicityColumn));
    if (myAction != "Update")
      direction = pa::CStr(owner->SettingsValue(mySettings, myRow, kDataDirectionColumn));
  });
  if (frame.Aborted()) return Variant();
  frame.Step([&] {
    StartDate = std::floor(StartDate);
    EndDate = std::floor(EndDate);
    StartDate = pa::CDate(Variant(rt::ParseDate(pa::CStr(FormatMyDate(StartDate))).value_or(StartDate)));
    EndDate = pa::CDate(Variant(rt::ParseDate(pa::CStr(FormatMyDate(EndDate))).value_or(EndDate)));
  });
  if (state.CancelDownload) return frame.Result(Variant());
  bool bad_block = false;
  frame.Step([&] {
    const std::string address =
        DataColumns(pa::CStr(owner->SettingsValue(mySettings, myRow, kDataBeginningColumn)),
                    pa::CStr(owner->SettingsValue(mySettings, myRow, kDataFieldsColumn)));
    bad_block = owner->ErrorAddress(address);
  });
  if (bad_block) {
    frame.Step([&] { owner->WriteLastStatusMsg(50, myRow, &mySettings, Variant::Missing(), true, false); });
    return frame.Result(Variant());
  }
  frame.Step([&] {
    const std::string text = "Downloading " + ticker + "...";
    owner->App().StatusBar = Variant(text);
    ShowMessage(text);
  });
  frame.Step([&] {
    DownloadData(ticker, StartDate, EndDate, periodicity,
                 rt::LCase(pa::CStr(owner->SettingsValue(mySettings, myRow, kDataSourceColumn))));
  });
  if (state.CancelDownload) return frame.Result(Variant());
  if (!m_Data) {
    // A failed download leaves the sheet's data as they were. The pending status holds the
    // download's error text already; it is marked as an error, not added a second time.
    frame.Step([&] { state.StatusIsError = true; });
    return frame.Result(Variant());
  }
  Variant sheet_array;
  frame.Step([&] { sheet_array = Read_mDate(direction); });
  frame.Step([&] {
    const std::string text = "Downloading " + ticker + " done.";
    owner->App().StatusBar = Variant(text);
    ShowMessage(text);
  });
  frame.Step([&] {
    PasteMyData(myAction, sheet_array, myWorkbook, mySettings, mySheet, myRow, myNextRow, direction);
  });
  return frame.Result(Variant());
}

Variant ProgressBarWindow::PasteMyData(const std::string& myAction, const Variant& myArray,
                                       ph::Workbook& myWorkbook, ph::Worksheet& mySettings,
                                       const std::string& mySheet, std::int32_t myRow, std::int32_t myNextRow,
                                       const std::string& myDirection) {
  common::TracedProcedure frame(ErrHandler(), Trace("PasteMyData"));
  LibraryState& state = massivo::State();
  CMassivo* owner = nullptr;
  if (!frame.Step([&] { owner = &OwnerObject(); })) return Variant();
  if (myArray.IsNull() || myArray.IsEmpty()) {
    // Nothing came: the sheet keeps its data.
    state.StatusIsError = true;
    frame.Step([&] { owner->WriteLastStatusMsg(51, myRow, &mySettings, Variant::Missing(), false, false); });
    return frame.Result(Variant());
  }
  if (state.CancelDownload) return frame.Result(Variant());
  if (!myArray.IsArray()) {
    frame.Step([&] { owner->WriteLastStatusMsg(18, myRow, &mySettings, myArray, false, false); });
    return frame.Result(Variant());
  }
  const pa::SafeArray& block = myArray.Array();
  const bool update = myAction == "Update";
  Ref<ph::Worksheet> sheet;
  std::string beginning;
  std::string fields;
  std::vector<std::string> codes;
  std::int32_t lb = 0, n = 0, c_lb = 1;
  frame.Step([&] {
    sheet = myWorkbook.Worksheets()->Item(Variant(mySheet));
    beginning = pa::CStr(owner->SettingsValue(mySettings, myRow, kDataBeginningColumn));
    fields = pa::CStr(owner->SettingsValue(mySettings, myRow, kDataFieldsColumn));
    codes = rt::Split(owner->TWP("D5"), "|");
    if (block.Dimensions() != 2) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
    lb = block.LBound(1);
    n = block.UBound(1) - lb + 1;
    c_lb = block.LBound(2);
  });
  if (frame.Aborted()) return Variant();
  const DownloadedBlock downloaded{block, lb, n, c_lb};
  const std::vector<const FieldCode*> to_write = FieldsToWrite(downloaded, codes, fields);
  std::int32_t r_begin = 0, c_begin = 0;
  frame.Step([&] {
    Ref<ph::Range> start = sheet->Range(Variant(beginning));
    r_begin = start->Row();
    c_begin = start->Column();
  });
  if (frame.Aborted()) return Variant();
  // A refresh empties the old block first, once there is something to put in its place.
  if (!update && !to_write.empty()) {
    frame.Step([&] {
      const std::string address =
          DataColumns(beginning, pa::CStr(owner->SettingsValue(mySettings, myRow, kDataFieldsColumn)));
      if (!address.empty()) sheet->Range(Variant(address))->ClearContents();
    });
  }
  std::int32_t written = 0;
  bool address_failure = false;
  for (const FieldCode* code : to_write) {
    const std::int32_t column = c_begin + written;
    const std::int32_t source_column = SourceColumn(*owner, *code, downloaded);
    const std::string format = FieldFormat(*owner, *code, downloaded);
    const std::string caption = ParameterText(*owner, code->caption);
    bool ok = true;
    frame.Step([&] {
      if (!update) {
        ok = RefreshColumn(*this, *sheet, mySheet, r_begin, column, *code, source_column, downloaded, format,
                           caption);
      } else {
        const std::int32_t f = rt::UCase(myDirection) == "FBT" ? r_begin + 1 : myNextRow - 1;
        ok = UpdateColumn(*this, *sheet, mySheet, f, column, *code, source_column, downloaded, format);
      }
    });
    if (frame.Aborted()) return Variant();
    if (!ok) {
      address_failure = true;
      break;
    }
    if (code->auto_fit) frame.Step([&] { sheet->Cells(1, column)->EntireColumn()->AutoFit(); });
    ++written;
  }
  if (address_failure) {
    frame.Step([&] { owner->WriteLastStatusMsg(87, myRow, &mySettings, Variant::Missing(), false, false); });
    return frame.Result(Variant());
  }
  frame.Step([&] {
    mySettings.Activate();
    mySettings.Cells(myRow, mySettings.Range(Variant(kRangeTickerName))->Column())->Select();
    sheet->Activate();
  });
  frame.Step([&] {
    if (written == 0) {
      state.StatusMessage.clear();
      owner->WriteLastStatusMsg(77, myRow, &mySettings, Variant::Missing(), false, false);
    } else if (owner->TWP("H2") == "Update") {
      owner->WriteLastStatusMsg(16, myRow, &mySettings, Variant::Missing(), false, false);
    }
  });
  return frame.Result(Variant());
}

std::string ProgressBarWindow::DataColumns(const std::string& DataBeginning, const std::string& DataFields) {
  common::TracedProcedure frame(ErrHandler(), Trace("DataColumns"));
  std::string result;
  frame.Step([&] {
    CMassivo& owner = OwnerObject();
    const std::vector<std::string> codes = rt::Split(owner.TWP("D5"), "|");
    // One column per field code the row asks for, as the paste reads them.
    const std::int32_t width = run::RequestedWidth(DataFields, codes);
    if (width == 0) return;
    Ref<ph::Worksheet> sheet = owner.App().ActiveWorkbook()->ActiveSheet();
    std::int32_t max_row = 0, max_column = 0;
    SheetSize(sheet->Name(), max_row, max_column);
    Ref<ph::Range> start = sheet->Range(Variant(DataBeginning));
    const std::int32_t last_row = start->End(ph::xl::Down)->Row();
    if (last_row < max_row) {
      const std::int32_t last_column = start->Column() + width - 1;
      if (ErrorCellsAddress(sheet->Name(), last_row, last_column, 0)) return;
      result = DataBeginning + ":" + sheet->Cells(last_row, last_column)->Address(false, false);
    } else {
      result = DataBeginning;
    }
  });
  return frame.Result(result);
}

void ProgressBarWindow::ClearRangeSheet(ph::Workbook& myWorkbook, ph::Worksheet& mySettings,
                                        const std::string& mySheet, std::int32_t myRow) {
  common::TracedProcedure frame(ErrHandler(), Trace("ClearRangeSheet"));
  frame.Step([&] {
    CMassivo& owner = OwnerObject();
    const std::string begin = pa::CStr(owner.SettingsValue(mySettings, myRow, kDataBeginningColumn));
    const std::int32_t width = static_cast<std::int32_t>(
        rt::Split(pa::CStr(owner.SettingsValue(mySettings, myRow, kDataFieldsColumn)), ";").size());
    Ref<ph::Worksheet> sheet = myWorkbook.Worksheets()->Item(Variant(mySheet));
    const std::string last_cell = owner.GotoLastCell(myWorkbook.Name(), mySheet, begin);
    const std::int32_t last = sheet->Range(Variant(last_cell))->Row();
    Ref<ph::Range> start = sheet->Range(Variant(begin))->Cells(1, 1);
    sheet->Range(Variant(begin + ":" + start->Offset(last - 1, width - 1)->Address(false, false)))
        ->ClearContents();
  });
  frame.Exit();
}

Variant ProgressBarWindow::FormatMyDate(double myDate) {
  common::TracedProcedure frame(ErrHandler(), Trace("FormatMyDate"));
  Variant result;
  frame.Step([&] {
    result =
        Variant(std::to_string(rt::Year(myDate)) + "-" + pa::CStr(Two_Digit(Variant(rt::Month(myDate)))) +
                "-" + pa::CStr(Two_Digit(Variant(rt::Day(myDate)))));
  });
  return frame.Result(result);
}

Variant ProgressBarWindow::ReverseArray(Variant myArray) {
  common::TracedProcedure frame(ErrHandler(), Trace("ReverseArray"));
  frame.Step([&] {
    if (!myArray.IsArray()) return;
    pa::SafeArray& rows = myArray.Array();
    const std::int32_t lb = rows.LBound(1), ub = rows.UBound(1);
    const auto half = static_cast<std::int32_t>(std::nearbyint((ub - lb - 1) / 2.0));
    for (std::int32_t i = 0; i <= half; ++i) {
      const std::int32_t a = lb + i, b = ub - i;
      if (a >= b) break;
      if (rows.Dimensions() == 1) {
        const Variant t = rows.Get(a);
        rows.Set(a, rows.Get(b));
        rows.Set(b, t);
        continue;
      }
      for (std::int32_t j = rows.LBound(2); j <= rows.UBound(2); ++j) {
        const Variant t = rows.Get(a, j);
        rows.Set(a, j, rows.Get(b, j));
        rows.Set(b, j, t);
      }
    }
  });
  return frame.Result(std::move(myArray));
}

void ProgressBarWindow::SheetSize(const std::string& mySheet, std::int32_t& myRows, std::int32_t& myColumns) {
  try {
    Ref<ph::Worksheet> sheet = OwnerObject().App().ActiveWorkbook()->Worksheets()->Item(Variant(mySheet));
    Ref<ph::Range> last = sheet->Range(Variant("A1"))->SpecialCells(ph::xl::CellTypeLastCell);
    myRows = last->End(ph::xl::Down)->Row() - 1;
    myColumns = last->End(ph::xl::ToRight)->Column();
  } catch (const pa::Error&) {
    pa::Err().Clear();
  }
}

bool ProgressBarWindow::ErrorRangeAddress(const std::string& mySheet, const std::string& myAddress,
                                          std::int32_t myOffset) {
  try {
    Ref<ph::Worksheet> sheet = OwnerObject().App().ActiveWorkbook()->Worksheets()->Item(Variant(mySheet));
    Ref<ph::Range> range = sheet->Range(Variant(myAddress));
    if (myOffset != 0) range = range->Offset(myOffset, 0);
    (void)range->Address();
    return false;
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return true;
  }
}

bool ProgressBarWindow::ErrorCellsAddress(const std::string& mySheet, std::int32_t myRow,
                                          std::int32_t myColumn, std::int32_t myOffset) {
  try {
    Ref<ph::Worksheet> sheet = OwnerObject().App().ActiveWorkbook()->Worksheets()->Item(Variant(mySheet));
    Ref<ph::Range> range = sheet->Cells(myRow, myColumn);
    if (myOffset != 0) range = range->Offset(myOffset, 0);
    (void)range->Address();
    return false;
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return true;
  }
}

}  // namespace massivo
