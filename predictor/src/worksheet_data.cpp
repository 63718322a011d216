// The worksheet side of Predictor3: the checks of the four range addresses, the alignment of the
// training addresses, and writing predictions into the worksheet.
#include <algorithm>
#include <cctype>
#include <vector>

#include "ctvnet/neural_network.h"
#include "ctvnptr/frm_main.h"
#include "ctvnptr/m_tools.h"
#include "ctvnptr/predictor3.h"
#include "nnaddin/range_reference.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/error_info.h"
#include "platform/automation/interface.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace ctvnptr {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Ref;
using pa::SafeArray;
using pa::Variant;

namespace {

// Raises ObjectNotSet when the variant holds no object or Nothing, and TypeMismatch when the
// object is not the host application, so callers can use the reference without a test of their
// own.
ph::Application& HostOf(const Variant& application) {
  if (!application.IsObject() || application.IsNothing()) pa::RaiseError(pa::errnum::ObjectNotSet);
  auto* app = dynamic_cast<ph::Application*>(application.AsObject());
  if (!app) pa::RaiseError(pa::errnum::TypeMismatch);
  return *app;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Gives at least one part: a text without the separator comes back whole, an empty text as one
// empty part, and "a,,b" as "a", "" and "b". The separator must not be empty, or the search would
// stop advancing.
std::vector<std::string> SplitAt(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// Turns a null range into error 1004, so the result can be dereferenced at once. IsInvalidRange
// relies on this raise to recognise a bad address.
Ref<ph::Range> HostRange(ph::Application& app, const std::string& address) {
  Ref<ph::Range> range = app.Range(address);
  if (!range) pa::RaiseError(1004, "Method 'Range' of object '_Global' failed");
  return range;
}

// Looks in the active workbook, so the same sheet name can mean another sheet once the user
// switches books.
Ref<ph::Worksheet> WorksheetNamed(ph::Application& app, const std::string& name) {
  Ref<ph::Workbook> book = app.ActiveWorkbook();
  if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
  return book->Worksheets()->Item(Variant(name));
}

std::string CellsOf(const std::string& first, const std::string& last) {
  return last.empty() ? first : first + ":" + last;
}

// The sheet part of a rewritten address: in apostrophes, each "'" of the name doubled, when
// the address before held one, so that the host reads the same sheet back.
std::string SheetPart(const std::string& quote, const std::string& sheet) {
  // Without the quote mark the name goes back as it is, as in Data!; with it, Year's becomes
  // 'Year''s'!.
  if (quote.empty()) return sheet + "!";
  std::string doubled;
  for (char c : sheet) {
    doubled += c;
    if (c == '\'') doubled += '\'';
  }
  return "'" + doubled + "'!";
}

// Reads one of the network's counts through a pointer to its getter, so that CheckRanges can
// choose inputs or outputs at run time. A missing network raises ObjectNotSet and a failed HRESULT
// raises too, so a returned number is a real count.
std::int32_t Engine(pa::HRESULT (ctvnet::INeuralNetwork::*get)(std::int32_t*),
                    ctvnet::INeuralNetwork* network) {
  if (!network) pa::RaiseError(pa::errnum::ObjectNotSet);
  std::int32_t n = 0;
  pa::RaiseIfFailed((network->*get)(&n));
  return n;
}

// The matrix must hold a two-dimensional array. The width comes from the bounds of the second
// dimension, whatever its base: 1 to 3 and 0 to 2 both give 3.
std::int32_t Columns(const Variant& matrix) {
  const SafeArray& m = matrix.Array();
  return m.UBound(2) - m.LBound(2) + 1;
}

}  // namespace

// A comma wins when both marks occur. An address with neither gets a comma as well, and SplitAt
// then returns it as a single area.
std::string Predictor3::GetAreaSeparator(const std::string& address) {
  if (address.find(',') != std::string::npos) return ",";
  if (address.find(';') != std::string::npos) return ";";
  return ",";
}

// Any raise counts as invalid, a missing host application included. AlignRange and CheckRanges
// therefore call HostOf first, so that a missing host raises there and is not reported as a bad
// address.
bool Predictor3::IsInvalidRange(const std::string& address) const {
  try {
    (void)HostRange(HostOf(excel_application_), address)->Address();
    return false;
  } catch (...) {
    // The failure was an expected answer to the question, so it must not stay behind in the shared
    // error object.
    pa::Err().Clear();
    return true;
  }
}

// Returns 0 when the new addresses are in the dialog, 1 for a range of several areas, 2 for an
// address that cannot be split, and 6 or 7 for invalid inputs or outputs. With TopsButtoms both
// ranges grow to cover the rows of either; without it the outputs take the row count of the
// inputs. Column counts stay as they were.
std::int16_t Predictor3::AlignRange(bool TopsButtoms) {
  ph::Application& app = HostOf(excel_application_);
  const std::string in_text = CellInputs(), out_text = CellOutputs();
  if (IsInvalidRange(in_text)) return 6;
  if (IsInvalidRange(out_text)) return 7;
  const Ref<ph::Range> in_range = HostRange(app, in_text), out_range = HostRange(app, out_text);
  if (in_range->AreaRects().size() >= 2 || out_range->AreaRects().size() >= 2) return 1;

  std::string in_sheet, in_first, in_last, out_sheet, out_first, out_last;
  if (!mTools::SplitRangeReference(app, in_text, in_sheet, in_first, in_last)) return 2;
  const std::string in_quote = in_text.find('\'') != std::string::npos ? "'" : "";
  const std::int32_t in_rows = in_range->First().RowCount(), in_row = in_range->Row(),
                     in_cols = in_range->First().ColumnCount();
  if (!mTools::SplitRangeReference(app, out_text, out_sheet, out_first, out_last)) return 2;
  const std::string out_quote = out_text.find('\'') != std::string::npos ? "'" : "";
  const std::int32_t out_rows = out_range->First().RowCount(), out_row = out_range->Row(),
                     out_cols = out_range->First().ColumnCount();

  // Addresses are taken from the parsed cells; only their position matters.
  const auto relative = [](const Ref<ph::Range>& r) { return r->Address(false, false); };
  if (TopsButtoms) {
    // With inputs A2:A11 and outputs B4:B15, last is max(2 + 10, 4 + 12) - 1 = 15 and top is 2, so
    // both get 14 rows: A2:A15 and B2:B15. The offsets below are zero or negative and move a first
    // cell up to the common top.
    const std::int32_t last = std::max(in_row + in_rows, out_row + out_rows) - 1;
    const std::int32_t top = std::min(in_row, out_row);
    const std::string in_new =
        SheetPart(in_quote, in_sheet) + relative(HostRange(app, in_first)
                                                     ->Offset(top - in_row, 0)
                                                     ->Resize(Variant(last - top + 1), Variant(in_cols)));
    const std::string out_new =
        SheetPart(out_quote, out_sheet) + relative(HostRange(app, out_first)
                                                       ->Offset(top - out_row, 0)
                                                       ->Resize(Variant(last - top + 1), Variant(out_cols)));
    // Both addresses are complete before either is written, so a raise while building them leaves
    // the dialog unchanged. The range whose top moves is written first; with equal tops it is the
    // inputs.
    if (in_row < out_row) {
      DialogOrRaise().outputs(out_new);
      DialogOrRaise().inputs(in_new);
    } else {
      DialogOrRaise().inputs(in_new);
      DialogOrRaise().outputs(out_new);
    }
  } else {
    // The outputs keep their own first row and width, and the inputs are not touched: inputs
    // A2:A11 with outputs B4:B6 give B4:B13, so the tops may still differ.
    const Ref<ph::Range> stretched =
        HostRange(app, CellsOf(out_first, out_last))->Resize(Variant(in_rows), Variant(out_cols));
    DialogOrRaise().outputs(SheetPart(out_quote, out_sheet) + relative(stretched));
  }
  return 0;
}

// Returns 0 or the code of the first failed check: 1 different sheets, 2 outputs of several areas,
// 3 an address that cannot be split or a column count that does not fit the network, 5 unequal
// rows, 6 and 7 invalid addresses, 8 and 9 cells that are not numeric, 10 and 11 empty texts. With
// load, blocks are handed over as they are read, so a nonzero code can follow after some data have
// already been taken.
std::int16_t Predictor3::CheckRanges(const std::string& input_text, const std::string& output_text,
                                     bool load) {
  ph::Application& app = HostOf(excel_application_);
  if (input_text.empty()) return 10;
  if (output_text.empty()) return 11;
  if (IsInvalidRange(input_text)) return 6;
  if (IsInvalidRange(output_text)) return 7;
  if (HostRange(app, output_text)->AreaRects().size() >= 2) return 2;

  std::string sheet;
  std::int32_t rows[2] = {0, 0};
  const std::string* texts[2] = {&input_text, &output_text};
  for (int side = 0; side < 2; ++side) {
    for (const std::string& area : SplitAt(*texts[side], GetAreaSeparator(*texts[side]))) {
      std::string area_sheet, first, last;
      if (!mTools::SplitRangeReference(app, area, area_sheet, first, last)) return 3;
      // The first input area sets the sheet, and later areas on both sides are compared with it,
      // ignoring case. Since the variable outlives the side loop, outputs on another sheet than
      // the inputs end in 1.
      if (sheet.empty()) {
        sheet = area_sheet;
      } else if (Lower(area_sheet) != Lower(sheet)) {
        return 1;
      }
      const Ref<ph::Range> block = WorksheetNamed(app, area_sheet)->Range(Variant(CellsOf(first, last)));
      const Variant cells = mTools::Range2ArraySingle(*block);
      if (load) (side == 0 ? static_cast<void>(inputs(cells)) : static_cast<void>(outputs(cells)));
      // Tested before the column counts, so that a text cell is reported as 8 or 9 and not as the
      // general 3.
      if (!mTools::LastRangeError().empty()) return side == 0 ? 8 : 9;
      const auto count = side == 0 ? &ctvnet::INeuralNetwork::GetNumberOfInputs
                                   : &ctvnet::INeuralNetwork::GetNumberOfOutputs;
      // Loading works without a network and compares the counts only if there is one. The
      // prediction check needs a network: Engine raises ObjectNotSet when it is missing.
      if (load) {
        if (network_ && (side == 0 ? InputsCount() : OutputsCount()) != Engine(count, network_)) return 3;
      } else {
        if (!cells.IsArray()) return 3;
        if (Columns(cells) != Engine(count, network_)) return 3;
      }
      const std::int32_t n = block->First().RowCount();
      // Zero marks a side whose first area is still to come. Further areas of that side must have
      // as many rows, since a row across the areas forms one pattern.
      if (rows[side] == 0) {
        rows[side] = n;
      } else if (n != rows[side]) {
        return 5;
      }
    }
  }
  return rows[0] != rows[1] ? 5 : 0;
}

// Checks the training addresses and passes their cells on to inputs and outputs along the way.
std::int16_t Predictor3::PrepareData() { return CheckRanges(CellInputs(), CellOutputs(), true); }

// Applies the same rules to the prediction addresses but leaves the loaded training data alone.
std::int16_t Predictor3::CheckPredictData() {
  return CheckRanges(CellPredictInputs(), CellPredictOutputs(), false);
}

// Reads the prediction inputs as one matrix, sends it row by row through GetOutputValues and
// writes each answer into the matching row of the output range. It returns no check codes: a bad
// address or a missing array raises. The predictor's inputs, outputs and scaling ranges are those
// of the prediction afterwards.
void Predictor3::Predict() {
  ph::Application& app = HostOf(excel_application_);
  // The range of a prediction address: each area without its sheet part, on the sheet named.
  const auto resolve = [&](const std::string& text) {
    const std::string separator = GetAreaSeparator(text);
    const std::size_t bang = text.find('!');
    std::string sheet;
    if (bang == std::string::npos) {
      const Ref<ph::Worksheet> active = app.ActiveSheet();
      if (!active) pa::RaiseError(pa::errnum::ObjectNotSet);
      sheet = active->Name();
    } else {
      sheet = text.substr(0, bang);
    }
    const std::vector<std::string> areas = SplitAt(text, separator);
    std::string cells;
    for (const std::string& area : areas) {
      std::string bare = area;
      // Drops the repeated sheet part: "Data!A2:A4;Data!C2:C4" becomes "A2:A4,C2:C4", joined by
      // commas whichever separator was typed.
      if (bang != std::string::npos && bare.compare(0, sheet.size() + 1, sheet + "!") == 0)
        bare.erase(0, sheet.size() + 1);
      cells += (cells.empty() ? "" : ",") + bare;
    }
    std::string name = nnaddin::UnquoteSheetName(sheet);
    if (areas.size() == 1) {
      std::string first, last;
      name.clear();
      mTools::SplitRangeReference(app, text, name, first, last);
    }
    return WorksheetNamed(app, name)->Range(Variant(mTools::ConvertToA1(app, cells)));
  };

  const Variant x = mTools::Range2ArraySingle(*resolve(CellPredictInputs()));
  const Ref<ph::Range> target = resolve(CellPredictOutputs());
  if (!x.IsArray()) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  const SafeArray& rows = x.Array();
  const std::int32_t first_row = rows.LBound(1), last_row = rows.UBound(1);
  // One vector serves every row and keeps the column bounds of the matrix, so j indexes both
  // alike.
  SafeArray v = SafeArray::Vector(rows.LBound(2), rows.UBound(2), pa::VarType::Double);

  // The prediction data stand in for the training data, scaled by the network's own ranges.
  // Read once (and again before the last row is written, which is what `outputs` ends with).
  const auto take_data = [&] {
    outputs(target->Value());
    max_inputs_ = net_max_inputs_;
    min_inputs_ = net_min_inputs_;
    max_outputs_ = net_max_outputs_;
    min_outputs_ = net_min_outputs_;
  };
  inputs(x);
  take_data();
  for (std::int32_t i = first_row; i <= last_row; ++i) {
    for (std::int32_t j = rows.LBound(2); j <= rows.UBound(2); ++j)
      v.Set(j, Variant(pa::CDbl(rows.Get(i, j))));
    // With three rows the data are taken before the loop and again before the third, when the
    // first two predictions are already in the sheet. A single row skips this, as the call before
    // the loop has just run.
    if (i == last_row && i != first_row) take_data();
    const Variant y = GetOutputValues(Variant(v));
    const SafeArray& out = y.Array();
    // Cells counts from 1 within the target, so both lower bounds are taken off: outputs indexed 0
    // to 1 land in columns 1 and 2.
    for (std::int32_t k = out.LBound(1); k <= out.UBound(1); ++k)
      target->Cells(i - first_row + 1, k - out.LBound(1) + 1)->SetValue(out.Get(k));
  }
}

}  // namespace ctvnptr
