// The sheet writer: a row's destination sheet made, and one downloaded chain laid onto it (the
// old block cleared, the quote, the calls and the puts written and formatted).
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/late_bound.h"
#include "common/traced_procedure.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/modules.h"
#include "options/windows.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/system/settings.h"
#include "run_support.h"

namespace options {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace rt = platform::runtime;
using common::Get;
using common::ObjectIn;
using run::Trace;

namespace {

// The host's longest sheet name, and the length a name is cut to while its suffix has one digit.
constexpr std::size_t kSheetNameLimit = 31;
constexpr std::size_t kSheetNameCut = 28;
constexpr const char* kDateFormat = "mm/dd/yyyy";
// The writer's own messages: a chain cut at the sheet's edge, and one an error stopped.
constexpr std::int16_t kMessageCut = 27;
constexpr std::int16_t kMessageNotLaidOut = 28;

// The fields the option sources send as dates, by name: only their columns are shown as dates,
// wherever a source puts them.
bool IsDateField(const Variant& title) {
  const std::string name = rt::UCase(pa::CStr(title));
  return name == "DATE" || name == "EXPIRATION";
}

std::string Setting(const char* key, const char* fallback) {
  return platform::system::GetSetting(kSettingsApplication, kSettingsSection, key, fallback);
}

// The sheet name a location and underlying come to: the location cleaned, "AUTO" the
// underlying, cut to leave room for "(k)", k the number of earlier rows of the same location and
// underlying.
std::string MadeName(const std::string& location, const std::string& underlying, std::int32_t earlier) {
  Variant name(location);
  std::string text = pa::CStr(RemoveBadSymbols(name, kBadSheetSymbols));
  if (rt::UCase(text) == "AUTO") {
    Variant replaced(underlying);
    text = pa::CStr(RemoveBadSymbols(replaced, kBadSheetSymbols));
  }
  const std::string suffix = earlier > 0 ? "(" + std::to_string(earlier) + ")" : "";
  return text.substr(0, std::min(kSheetNameCut, kSheetNameLimit - suffix.size())) + suffix;
}

// The sheet name a table row's destination comes to, for a row outside the table's rows.
std::string DestinationName(COptions& owner, ph::Worksheet& settings, std::int32_t row) {
  Ref<ph::Range> anchor = settings.Range(Variant(kRangeTickerName));
  const std::int32_t column = anchor->Column();
  const std::int32_t first = anchor->Row() + 2;
  const std::int32_t last = anchor->End(ph::xl::Down)->Row();
  const std::string location =
      pa::CStr(owner.SettingsValue(settings, static_cast<std::int16_t>(row), kDataLocationColumn));
  const std::string underlying = pa::CStr(settings.Cells(row, column)->Value());
  std::int32_t earlier = 0;
  for (std::int32_t r = first; r <= last && r < row; ++r)
    if (pa::CStr(owner.SettingsValue(settings, static_cast<std::int16_t>(r), kDataLocationColumn)) ==
            location &&
        pa::CStr(settings.Cells(r, column)->Value()) == underlying)
      ++earlier;
  return MadeName(location, underlying, earlier);
}

}  // namespace

std::unordered_map<std::string, std::vector<std::size_t>> ProgressBarWindow::RowsBySheet(
    const std::vector<RowDestination>& rows) {
  std::unordered_map<std::string, std::vector<std::size_t>> named;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    named[rows[i].location_upper].push_back(i);
    if (rows[i].made_upper != rows[i].location_upper) named[rows[i].made_upper].push_back(i);
  }
  return named;
}

namespace {

// Where the block written from `start` may reach on its sheet: above the first row below it and
// left of the first column right of it where another table row's block of the same sheet begins.
// `named` holds the rows that may write to a sheet, by its name in upper case.
void OtherBlocksBound(COptions& owner, const std::vector<RowDestination>& rows,
                      const std::unordered_map<std::string, std::vector<std::size_t>>& named,
                      std::int32_t first_row, ph::Worksheet& sheet, ph::Range& start, std::int32_t& last_row,
                      std::int32_t& last_column) {
  Ref<ph::Workbook> book = owner.App().ActiveWorkbook();
  if (!book) return;
  Ref<ph::Worksheet> settings = book->FindSheet(kSettingsSheet);
  if (!settings) return;
  const std::string own = rt::UCase(sheet.Name());
  const auto candidates = named.find(own);
  if (candidates == named.end()) return;
  for (const std::size_t i : candidates->second) {
    // A sheet of the location's own name is the destination; otherwise the one the run makes.
    // Neither name being this sheet's, the row writes elsewhere.
    const RowDestination& destination = rows[i];
    std::string name = destination.location;
    if (!SpreadsheetExists(*book, name)) name = destination.made;
    if (rt::UCase(name) != own) continue;
    const auto row = static_cast<std::int32_t>(first_row + static_cast<std::int32_t>(i));
    const std::string beginning =
        pa::CStr(owner.SettingsValue(*settings, static_cast<std::int16_t>(row), kDataBeginningColumn));
    Ref<ph::Range> other;
    try {
      other = sheet.Range(Variant(beginning));
    } catch (const pa::Error&) {
      pa::Err().Clear();
      continue;
    }
    if (other->Row() == start.Row() && other->Column() == start.Column()) continue;
    if (other->Row() > start.Row()) last_row = std::min(last_row, other->Row() - 1);
    if (other->Column() > start.Column()) last_column = std::min(last_column, other->Column() - 1);
  }
}

// Whether an options block's rows name an option: its symbol column (the one titled "Calls" or
// "Puts", else the first) holds a symbol in some row. A reply the source could not read gives
// rows of blanks, which are no chain.
bool NamesAnOption(const Variant& array) {
  const pa::SafeArray& block = array.Array();
  std::int32_t symbol = block.LBound(2);
  for (std::int32_t c = block.LBound(2); c <= block.UBound(2); ++c) {
    const std::string title = pa::CStr(block.Get(block.LBound(1), c));
    if (title == "Calls" || title == "Puts") {
      symbol = c;
      break;
    }
  }
  for (std::int32_t r = block.LBound(1) + 1; r <= block.UBound(1); ++r)
    if (!rt::Trim(pa::CStr(block.Get(r, symbol))).empty()) return true;
  return false;
}

// The block as the sheet receives it: every text typed after an apostrophe, so that a reply's
// text stands as the text it is and is never taken for a formula, a number, a date or a
// logical value ("=1+1" stays "=1+1", "'A" stays "'A").
Variant AsTypedTexts(const Variant& array) {
  pa::SafeArray block = array.Array();
  for (Variant& element : block.MutableElements())
    if (element.IsString() && !element.AsString().empty()) element = Variant("'" + element.AsString());
  return Variant(std::move(block));
}

}  // namespace

ProgressBarWindow::LayoutSettings ProgressBarWindow::StoredLayout() {
  LayoutSettings layout;
  layout.zoom = StoredZoom();
  layout.auto_fit = Setting("chbAutoFit", "1") == "1";
  return layout;
}

std::vector<RowDestination> ProgressBarWindow::Destinations(COptions& owner, ph::Worksheet& settings,
                                                            std::int32_t& first_row) {
  Ref<ph::Range> anchor = settings.Range(Variant(kRangeTickerName));
  const std::int32_t column = anchor->Column();
  first_row = anchor->Row() + 2;
  const std::int32_t last = anchor->End(ph::xl::Down)->Row();
  std::vector<RowDestination> rows;
  rows.reserve(last >= first_row ? static_cast<std::size_t>(last - first_row + 1) : 0);
  // How many rows of each location and underlying came before.
  std::map<std::pair<std::string, std::string>, std::int32_t> earlier;
  for (std::int32_t row = first_row; row <= last; ++row) {
    const std::string location =
        pa::CStr(owner.SettingsValue(settings, static_cast<std::int16_t>(row), kDataLocationColumn));
    const std::string underlying = pa::CStr(settings.Cells(row, column)->Value());
    RowDestination destination;
    Variant cleaned(location);
    destination.location = pa::CStr(RemoveBadSymbols(cleaned, kBadSheetSymbols));
    destination.location_upper = rt::UCase(destination.location);
    const std::int32_t before = earlier[{location, underlying}]++;
    destination.made = MadeName(location, underlying, before);
    destination.made_upper = rt::UCase(destination.made);
    rows.push_back(std::move(destination));
  }
  return rows;
}

Variant ProgressBarWindow::CreateSpreadsheetForTicker(ph::Workbook& myWorkbook, ph::Worksheet& mySettings,
                                                      std::string& SpreadSheetName, std::int32_t myTestRow) {
  common::TracedProcedure frame(ErrHandler(), Trace("CreateSpreadsheetForTicker"));
  std::string name = SpreadSheetName;
  frame.Step([&] {
    const std::int32_t index = myTestRow - run_first_row_;
    name = index >= 0 && static_cast<std::size_t>(index) < run_destinations_.size()
               ? run_destinations_[static_cast<std::size_t>(index)].made
               : DestinationName(OwnerObject(), mySettings, myTestRow);
  });
  ph::Application* app = nullptr;
  frame.Step([&] { app = &OwnerObject().App(); });
  if (!app) return frame.Result(Variant(name));
  const bool saved = app->ScreenUpdating;
  app->ScreenUpdating = false;
  frame.Step([&] {
    std::string lookup = name;
    if (SpreadsheetExists(myWorkbook, lookup)) return;
    Ref<ph::Worksheet> added = myWorkbook.Worksheets()->Add();
    try {
      added->SetName(name);
    } catch (const pa::Error& refused) {
      // A name the host refuses leaves no stray sheet behind.
      added->Delete();
      throw refused;
    }
  });
  frame.Step([&] { mySettings.Activate(); });
  app->ScreenUpdating = true;
  app->ScreenUpdating = saved;
  return frame.Result(Variant(name));
}

namespace {

// What the chain's blocks left for the ones after them and for the formatting.
struct ChainWritten {
  Ref<ph::Range> start_cell;  // where the next block goes
  std::string table_start, table_end, last_corner;
  bool calls_written = false;
  bool cut = false;  // a block lost rows or columns at the sheet's edge
};

// One block of the chain written at the chain's next cell: the quote as names over values, the
// calls and puts as a table each. False when the block had no room and was not cut short.
bool WriteChainBlock(ProgressBarWindow& window, COptions& owner, ph::Worksheet& sheet, std::int16_t kind,
                     Variant& array, ChainWritten& chain) {
  std::string target;
  bool block_cut = false;
  array = window.OutMasRange(chain.start_cell->Address(false, false), array, target, &block_cut);
  chain.cut = chain.cut || block_cut;
  if (!array.IsArray()) return block_cut;
  Ref<ph::Range> block = sheet.Range(Variant(target));
  block->SetValue(AsTypedTexts(array));
  const std::int32_t rows = block->Rows()->Count();
  const std::int32_t columns = block->Columns()->Count();
  Ref<ph::Range> first = block->Cells(1, 1);
  Ref<ph::Range> title = first->Resize(Variant(static_cast<std::int32_t>(1)), Variant(columns));
  const std::string end = block->Cells(rows, columns)->Address(true, true);
  if (kind == 1) {
    title->Font()->SetColor(Variant(owner.m_LonTickerForeColor));
    title->Interior()->SetColor(Variant(owner.m_LonTickerBackColor));
    chain.start_cell = first->Offset(2, 0);
    chain.table_start = chain.table_end = first->Address(true, true);
    chain.last_corner = end;
    for (std::int32_t c = 1; c <= columns && rows >= 2; ++c)
      if (IsDateField(array.Array().Get(1, c))) block->Cells(2, c)->SetNumberFormat(Variant(kDateFormat));
    return true;
  }
  title->Font()->SetColor(Variant(owner.m_LonTitleForeColor));
  first->Font()->SetFontStyle(Variant("Bold"));
  first->Resize(Variant(rows), Variant(static_cast<std::int32_t>(1)))
      ->Font()
      ->SetColor(Variant(kind == 2 ? owner.m_LonCallsForeColor : owner.m_LonPutsForeColor));
  if (kind == 2 || !chain.calls_written) chain.table_start = first->Address(true, true);
  chain.table_end = chain.last_corner = end;
  for (std::int32_t c = 1; c <= columns; ++c)
    if (IsDateField(array.Array().Get(1, c)))
      block->Cells(1, c)
          ->Resize(Variant(rows), Variant(static_cast<std::int32_t>(1)))
          ->SetNumberFormat(Variant(kDateFormat));
  if (kind == 2) {
    chain.calls_written = true;
    chain.start_cell = first->Offset(0, columns);
  }
  return true;
}

// The chain's table formatted: negative values coloured, every other row striped; message 24 as
// the status when no option was written (unless the kind is 2).
void FormatChain(COptions& owner, ph::Worksheet& sheet, const ChainWritten& chain, std::int16_t mySourceKind,
                 const std::string& UnderlineTicker) {
  // A chain cut at the sheet's edge is not formatted: the status tells what became of it.
  if (chain.cut) return;
  if (chain.table_end != chain.table_start) {
    Ref<ph::Range> table = sheet.Range(Variant(chain.table_start), Variant(chain.table_end));
    table->FormatConditions()->Delete();
    Ref<ph::FormatCondition> negative =
        table->FormatConditions()->Add(ph::xl::CellValue, Variant(ph::xl::Less), Variant("0"));
    negative->Font()->SetColor(Variant(owner.m_LonValueForeColorM));
    const std::int32_t rows = table->Rows()->Count();
    const std::int32_t columns = table->Columns()->Count();
    Ref<ph::Range> first = table->Cells(1, 1);
    for (std::int32_t i = 0; i < rows; i += 2)
      first->Offset(i, 0)
          ->Resize(Variant(static_cast<std::int32_t>(1)), Variant(columns))
          ->Interior()
          ->SetColor(Variant(owner.m_LonZibraBackColor));
  } else if (mySourceKind != kSourceKindPeriod) {
    LibraryState& state = options::State();
    state.StatusMessage = "Error: " + owner.myReturnTxtError(24, UnderlineTicker, "", "");
    state.StatusIsError = true;
  }
}

}  // namespace

// The old block: from DataBeginning to the sheet's last cell, short of other rows' blocks.
void ProgressBarWindow::ClearOldBlock(COptions& owner, ph::Worksheet& sheet,
                                      const std::string& DataBeginning) {
  Ref<ph::Range> start = sheet.Range(Variant(DataBeginning));
  Ref<ph::Range> corner = start->SpecialCells(ph::xl::CellTypeLastCell);
  std::int32_t last_row = corner->Row();
  std::int32_t last_column = corner->Column();
  if (run_destinations_.empty()) {
    // Outside a walk: the destinations of the active workbook's table, found for this block.
    Ref<ph::Workbook> book = owner.App().ActiveWorkbook();
    Ref<ph::Worksheet> settings = book ? book->FindSheet(kSettingsSheet) : nullptr;
    std::int32_t first_row = 0;
    const std::vector<RowDestination> rows =
        settings ? Destinations(owner, *settings, first_row) : std::vector<RowDestination>{};
    OtherBlocksBound(owner, rows, RowsBySheet(rows), first_row, sheet, *start, last_row, last_column);
  } else {
    if (run_rows_by_sheet_.empty()) run_rows_by_sheet_ = RowsBySheet(run_destinations_);
    OtherBlocksBound(owner, run_destinations_, run_rows_by_sheet_, run_first_row_, sheet, *start, last_row,
                     last_column);
  }
  if (last_row < start->Row() || last_column < start->Column()) return;
  Ref<ph::Range> old = sheet.Range(Variant(start), Variant(sheet.Cells(last_row, last_column)));
  old->SetMergeCells(Variant(false));
  old->Font()->SetColorIndex(Variant(static_cast<std::int32_t>(0)));
  old->Interior()->SetColorIndex(Variant(ph::xl::None));
  Ref<ph::Borders> borders = old->Borders();
  for (std::int32_t edge = ph::xl::DiagonalDown; edge <= ph::xl::InsideHorizontal; ++edge)
    borders->Item(edge)->SetLineStyle(Variant(ph::xl::None));
  old->Font()->SetBold(Variant(false));
  old->Clear();
}

void ProgressBarWindow::UpdateSheet(std::string& SpreadSheetName, std::string& DataBeginning,
                                    std::int16_t mySourceKind, const std::string& UnderlineTicker,
                                    const std::string& Ticker) {
  common::TracedProcedure frame(ErrHandler(), Trace("UpdateSheet"));
  COptions* owner = nullptr;
  Ref<ph::Worksheet> sheet;
  // The row's status when the chain could not be laid out whole: a red error, never the success
  // text the download left.
  auto fail = [&](std::int16_t message) {
    LibraryState& state = options::State();
    std::string text;
    try {
      text = OwnerObject().myReturnTxtError(message, UnderlineTicker, DataBeginning, "");
    } catch (const pa::Error&) {
      pa::Err().Clear();
    }
    state.StatusMessage = "Error: " + text;
    state.StatusIsError = true;
  };
  // An error answered with Abort ends the writing: nothing more is written or formatted.
  auto stopped = [&] { fail(kMessageNotLaidOut); };
  frame.Step([&] {
    owner = &OwnerObject();
    Ref<ph::Workbook> book = owner->App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    sheet = book->Worksheets()->Item(Variant(SpreadSheetName));
    sheet->Select();
  });
  if (!sheet || frame.Aborted()) return stopped();
  LayoutSettings layout;
  frame.Step([&] {
    layout = run_layout_ ? *run_layout_ : StoredLayout();
    owner->App().ActiveWindow()->SetZoom(Variant(layout.zoom));
  });
  // The old block: from DataBeginning to the sheet's last cell, short of other rows' blocks.
  frame.Step([&] { ClearOldBlock(*owner, *sheet, DataBeginning); });
  ChainWritten chain;
  frame.Step([&] { chain.start_cell = sheet->Range(Variant(DataBeginning))->Cells(1, 1); });
  Variant values;
  frame.Step([&] {
    if (!m_Data) pa::RaiseError(pa::errnum::ObjectNotSet);
    values = Get(*m_Data, "Values");
  });
  std::vector<Variant> items;
  frame.Step([&] { common::ForEach(ObjectIn(values), [&](const Variant& item) { items.push_back(item); }); });
  for (const Variant& item : items) {
    std::int16_t kind = 0;
    Variant fields;
    frame.Step([&] {
      const std::string name = pa::CStr(Get(ObjectIn(item), "Name"));
      kind = name == "TICKER" ? 1 : name == "CALLS" ? 2 : name == "PUTS" ? 3 : 0;
      if (kind) fields = Get(ObjectIn(item), "Value");
    });
    if (frame.Aborted()) return stopped();
    if (!kind || !fields.IsObject() || fields.IsNothing()) continue;
    Variant array = masDFS(kind, ObjectIn(fields), mySourceKind, Ticker);
    // The arrays' procedures give nothing for a known block only when they were stopped.
    if (!array.IsArray()) return stopped();
    if (masEmpty(array) || (kind != 1 && !NamesAnOption(array))) continue;
    bool stop = false;
    frame.Step([&] { stop = !WriteChainBlock(*this, *owner, *sheet, kind, array, chain); });
    if (stop || frame.Aborted()) return stopped();
  }
  frame.Step([&] { FormatChain(*owner, *sheet, chain, mySourceKind, UnderlineTicker); });
  if (frame.Aborted()) return stopped();
  // A chain that did not fit is no success, though its part on the sheet stays.
  if (chain.cut) fail(kMessageCut);
  frame.Step([&] {
    if (!layout.auto_fit || DataBeginning.empty() || chain.last_corner.empty()) return;
    const std::int32_t from = sheet->Range(Variant(DataBeginning))->Column();
    const std::int32_t to = sheet->Range(Variant(chain.last_corner))->Column();
    sheet->Range(Variant(sheet->Cells(1, from)), Variant(sheet->Cells(1, to)))->EntireColumn()->AutoFit();
  });
  if (frame.Aborted()) return stopped();
  frame.Exit();
}

}  // namespace options
