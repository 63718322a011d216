// Forward declarations of the spreadsheet object model.
#pragma once

namespace platform::host {

// Declares the object model's types so that headers can refer to one another's classes without
// circular includes.
class Application;
class Workbooks;
class Workbook;
class Sheets;
class Worksheet;
struct CarriedSheet;
// An incomplete type is enough for Workbook's std::shared_ptr member; code creating one needs the
// full definition.
struct CarriedBook;
class Range;
struct Cell;
class Areas;
class Names;
class Name;
class DocumentProperties;
class DocumentProperty;
class Font;
class Interior;
class Borders;
class Border;
class FormatConditions;
class FormatCondition;
class WorksheetFunction;
class Window;
class Chart;
class Charts;
class Shape;
class Shapes;

}  // namespace platform::host
