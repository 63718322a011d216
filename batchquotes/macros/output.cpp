// Ctavex: laying an indicator's title and values into the sheet.
#include <string>
#include <vector>

#include "ctavex_failure.h"
#include "massivo/cmassivo.h"
#include "massivo/ctavex.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
using detail::Raising;

namespace {

// Lays an indicator's result into a sheet, either as a title with one column below it or as a
// table of labels and values side by side. Both methods work out the block addresses, empty old
// cells and set formats through the host, but leave writing the numbers to an add-in macro, which
// gets the target as address text. Both check the output address first and return an empty Variant
// if it does not resolve; later failures pass through Raising under the method's name.
constexpr const char* kUslFormat = "Chartivo.xla!UslFormat";
constexpr const char* kMyOutPut = "Chartivo.xla!MyOutPut";

Variant RunAddin(ph::Application& app, const char* macro, std::vector<Variant> given) {
  given.resize(30, Variant::Missing());
  return app.Run(macro, given);
}

// Both bounds count, so 1 to 6 and 0 to 5 each give 6; a result that is no array raises a type
// mismatch.
std::int32_t CountOf(const Variant& array) {
  if (!array.IsArray()) pa::RaiseError(pa::errnum::TypeMismatch);
  return array.Array().UBound(1) - array.Array().LBound(1) + 1;
}

bool IsText(const Variant& value) { return value.IsString() && !value.AsString().empty(); }

}  // namespace

// myOutRange comes in as the title cell and goes out as the address of the values. The row count
// is the number of cells in myInRange, not the size of myFData: with the title in H1, $C$3:$C$250
// has 248 cells, so the values take rows 1 + 1 to 1 + 248, $H$2:$H$249.
Variant Ctavex::fnOutPutRange(const std::string& myInRange, std::string& myOutRange,
                              const std::string& myFunctionName, Variant& myFData) {
  return Raising("fnOutPutRange", [&] {
    // An address the host cannot resolve: nothing is written, and no error.
    if (TheOwner().ErrorAddress(myOutRange)) return Variant();
    ph::Application& app = App();
    Ref<ph::Worksheet> sheet = app.ActiveSheet();
    if (!sheet) pa::RaiseError(pa::errnum::ObjectNotSet);
    std::int32_t last_row = 0;
    std::int32_t last_column = 0;
    fnLastRowColumn(sheet->Name(), last_row, last_column);

    Ref<ph::Range> title = sheet->Range(Variant(myOutRange));
    title->SetValue(Variant(myFunctionName));
    const std::int32_t row = title->Row();
    const std::int32_t column = title->Column();
    const std::int32_t cells = sheet->Range(Variant(myInRange))->Count();
    myOutRange =
        sheet->Cells(row + 1, column)->Address() + ":" + sheet->Cells(row + cells, column)->Address();

    // What an earlier, longer output left below the new values: the rest of the block there,
    // or, when the cell just below is empty, the first block further down, but never a block
    // that starts with a text (the title of another output).
    const std::int32_t first = row + 1;
    Ref<ph::Range> below = sheet->Cells(first + 1, column);
    // The last row of the block that starts at `top`.
    auto block_end = [&](const Ref<ph::Range>& top) {
      // End(Down) from a cell with an empty one below would jump the gap into the next block, so a
      // one-cell block is its own end.
      return sheet->Cells(top->Row() + 1, column)->Value().IsEmpty() ? top->Row()
                                                                     : top->End(ph::xl::Down)->Row();
    };
    std::int32_t clear_to = 0;
    if (!below->Value().IsEmpty()) {
      clear_to = block_end(below);
    } else {
      // With nothing further down, End(Down) runs to the sheet's bottom row, which fails the
      // last_row test unless that is reached, so clear_to stays 0. With old values in rows 10 to
      // 300 it stops at 10 and clear_to becomes 300.
      Ref<ph::Range> reached = below->End(ph::xl::Down);
      if (reached->Row() < last_row && !IsText(reached->Value())) clear_to = block_end(reached);
    }
    // The range starts at the second new value and can overlap the new block, so it has to be
    // emptied before MyOutPut fills it.
    if (clear_to >= first + 1)
      sheet
          ->Range(Variant(sheet->Cells(first + 1, column)->Address() + ":" +
                          sheet->Cells(clear_to, column)->Address()))
          ->SetValue(Variant::Null());

    Ref<ph::Range> block = sheet->Range(Variant(myOutRange));
    block->SetNumberFormat(Variant("0.00"));
    block->Font()->SetColorIndex(Variant(static_cast<std::int32_t>(3)));
    RunAddin(app, kUslFormat, {Variant(myOutRange)});
    RunAddin(app, kMyOutPut, {myFData, Variant(myOutRange)});
    return Variant();
  });
}

// For B5 with six labels and four values, the header goes to B5, the title to C5, the labels to
// B6:B11 and the values to C6:C9.
Variant Ctavex::fnOutPutRange2(const std::string& myOutRange, const std::string& myHeader,
                               const Variant& myTitle, const Variant& myLabels, const Variant& myValues,
                               std::int16_t myDecimals, const std::string& myColour, bool myFormat,
                               bool myColourSwitch) {
  return Raising("fnOutPutRange2", [&] {
    if (TheOwner().ErrorAddress(myOutRange)) return Variant();
    ph::Application& app = App();
    std::string sheet_part;
    if (const auto bang = myOutRange.find('!'); bang != std::string::npos)
      sheet_part = DelSimQvor(myOutRange.substr(0, bang), "'");
    Ref<ph::Range> target = app.Range(myOutRange);
    const std::int32_t labels = CountOf(myLabels);
    const std::int32_t values = CountOf(myValues);
    const std::string first = target->Cells(1, 1)->Address(false, false);
    const std::string right = target->Cells(1, 2)->Address(false, false);
    // Item(2) counts across the target's width first, so it is the cell below only when myOutRange
    // is one column wide.
    const std::string labels_block =
        target->Item(2)->Resize(Variant(labels), Variant(1))->Address(false, false);
    const std::string values_block =
        target->Cells(2, 2)->Resize(Variant(values), Variant(1))->Address(false, false);

    Ref<ph::Worksheet> sheet;
    if (sheet_part.empty()) {
      sheet = app.ActiveSheet();
    } else {
      Ref<ph::Workbook> book = app.ActiveWorkbook();
      if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
      sheet = book->Worksheets()->Item(Variant(sheet_part));
    }
    if (!sheet) pa::RaiseError(pa::errnum::ObjectNotSet);
    // The add-in sees only text, so a named sheet must be part of it, quoted because names such as
    // Price Levels contain a space.
    const std::string prefix = sheet_part.empty() ? std::string() : "'" + sheet_part + "'!";
    for (const std::string& cells : {labels_block, values_block, first, right})
      sheet->Range(Variant(cells))->SetValue(Variant::Null());
    sheet->Range(Variant(first))->SetValue(Variant(myHeader));
    RunAddin(app, kMyOutPut, {myLabels, Variant(prefix + labels_block)});
    sheet->Range(Variant(labels_block))->SetNumberFormat(Variant("0.0%"));
    sheet->Range(Variant(right))->SetValue(myTitle);
    RunAddin(app, kMyOutPut, {myValues, Variant(prefix + values_block)});
    // myDecimals must not be negative, since the cast would ask for a huge string; 3 gives
    // "0.000", and 0 gives "0" without a point.
    if (myFormat)
      sheet->Range(Variant(values_block))
          ->SetNumberFormat(Variant(myDecimals == 0
                                        ? std::string("0")
                                        : "0." + std::string(static_cast<std::size_t>(myDecimals), '0')));
    if (myColourSwitch)
      sheet->Range(Variant(values_block))
          ->Font()
          ->SetColorIndex(Variant(pa::CInt(Variant(myColour.substr(0, 1)))));
    return Variant();
  });
}

}  // namespace massivo
