// Workbooks from a compact text, and back, for tests:
//
//   # comment
//   [Sheet1]                    a worksheet (created, or the existing one of that name);
//   [Data] hidden               also "veryhidden"
//   A1 = Ticker                 a cell as typed: numbers, dates, TRUE, =formulas, 'text
//   B2 {m/d/yyyy} = 1/2/2003    with a number format in braces
//   C1:C3 = 0                   a block, every cell the same
//   D1 = "  padded "            a quoted text is stored as it stands
//   name Total = =Sheet1!$A$1   a workbook-level name (RefersTo as given)
//   property kolPortfolio = 2   a text custom document property
//
// A new workbook's default sheets are dropped when the text names sheets of its own.
#pragma once

#include <string>
#include <string_view>

#include "platform/automation/object.h"
#include "platform/host/fwd.h"

namespace platform::host {

// Adds a workbook to `app` built from the text; a malformed line raises 5 naming the line.
platform::automation::Ref<Workbook> BuildWorkbook(Application& app, std::string_view text);
// Fills a workbook (a new one, or an add-in workbook just added) from the text, as BuildWorkbook
// fills the workbook it adds.
void FillWorkbook(Workbook& workbook, std::string_view text);
// Fills the sheet from lines of cell entries (the cell lines of the form above).
void FillSheet(Worksheet& sheet, std::string_view text);

// The workbook in the same form: sheets in order, their non-empty or formatted cells row by
// row, then names and properties.
std::string DescribeWorkbook(Workbook& workbook);
std::string DescribeSheet(Worksheet& sheet);

}  // namespace platform::host
