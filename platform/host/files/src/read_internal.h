// What the workbook reader's sources share: the reason a file is refused, what the package's
// parts say beyond what liborcus passes on, and helpers for the parts' texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "carried.h"
#include "platform/xml/document.h"

namespace platform::host {
class Worksheet;
}

namespace platform::host::files::reading {

// Thrown inside the reader with the reason; turned into 1004 naming the file.
struct ReadFailure {
  std::string reason;
};

[[noreturn]] void Damaged(std::string reason);

// What a sheet part's text holds that liborcus does not pass on, found while the part is
// checked and applied once liborcus has read its cells, so that no part is read twice.
struct SheetFacts {
  // A cell of inline text (t="inlineStr"), 1-based; `noReference`: it has no reference to one
  // cell; `blank`: it has no <is> and stays blank.
  struct InlineText {
    std::int32_t row = 0, column = 0;
    bool noReference = false, blank = false;
    std::string text;
  };
  // A cell of a type whose value liborcus passes on as nothing: 'e' (error), 'b' (logical),
  // 's' (t="str"), 'd' (a date in ISO 8601); `text` is its <v> as written.
  struct TypedValue {
    char type = 0;
    bool formula = false;
    std::int32_t row = 0, column = 0;
    std::string text;
  };
  // A cell's value metadata (vm).
  struct ValueMetadata {
    std::int32_t row = 0, column = 0;
    std::string vm;
  };
  bool hasInlineTexts = false;  // the part names inline texts at all
  std::vector<InlineText> inlineTexts;
  std::vector<std::pair<long, std::size_t>> rowStyles;  // (1-based row, cell format) of <row s customFormat>
  std::vector<TypedValue> typedValues;                  // the errors, then the logicals, then the texts
  std::vector<ValueMetadata> valueMetadata;
  std::vector<std::string> conditions;  // the conditionalFormatting elements, as written
  bool holdsValues = false;             // the part holds a <v>
  // Numbers whose text liborcus reads as another double than the text's own (it rounds some
  // twice, and takes the smallest ones for 0): the double the text says, by 1-based cell.
  std::map<std::pair<std::int32_t, std::int32_t>, double> numbers;
};

// What the package's parts say beyond what liborcus passes on.
struct Extras {
  // The positions of the shared texts that hold no character: liborcus hands on the text
  // before such a one in its place.
  std::vector<std::size_t> emptySharedStrings;
  std::map<std::string, std::string> sheetState;                // sheet name -> "hidden" / "veryHidden"
  std::map<std::string, std::string> sheetPart;                 // sheet name -> its part in the package
  std::vector<std::pair<std::string, std::string>> sheetOrder;  // (sheet name, part) in the workbook's order
  std::set<std::pair<std::string, long>> hiddenNames;           // (name, localSheetId or -1)
  std::map<std::string, double> zoom;                           // sheet name -> percent
  std::set<std::string> noGridlines;                            // sheet names
  std::set<std::string> rightToLeft;                            // sheet names
  // Panes frozen with state="frozenSplit", which liborcus takes for a split: sheet name ->
  // (rows, columns) frozen.
  std::map<std::string, std::pair<long, long>> frozenSplit;
  std::map<std::string, std::string> splitPane;  // sheet name -> its split (not frozen) <pane>, as written
  struct Alignment {
    bool wrap = false;
    std::string horizontal;
    std::int32_t rotation = 0;  // textRotation
    bool unlocked = false;      // <protection locked="0">
    bool hidden = false;        // <protection hidden="1">
    bool quotePrefix = false;   // <xf quotePrefix="1">
  };
  std::optional<long> activeTab;         // the workbook view's active sheet, by position
  std::vector<Alignment> alignments;     // by cell format (xf) index
  std::vector<std::int32_t> underlines;  // by font index
  struct FontMarks {
    bool strike = false;
    std::int32_t script = 0;  // 1 superscript, 2 subscript
  };
  std::vector<FontMarks> fontMarks;  // by font index
  struct Differential {
    std::optional<std::int32_t> fontColor, interiorColor;
    std::optional<bool> bold;
  };
  std::vector<Differential> dxfs;
  // sheet name -> (first column, last column, cell format) of <col style>, 1-based columns
  std::map<std::string, std::vector<std::array<long, 3>>> columnStyles;
  struct Property {
    std::string name, type, value;
  };
  std::vector<Property> properties;
  bool date1904 = false;                             // <workbookPr date1904>
  std::map<std::string, SheetFacts> sheetFacts;      // by the sheet's part
  std::map<std::string, SheetOutside> sheetOutside;  // by the sheet's part, for carrying
};

// The element's name without its namespace prefix.
std::string LocalName(const std::string& name);
// The child elements of a node with a local name, and the first of them.
std::vector<platform::xml::Node> Children(const platform::xml::Node& n, std::string_view local);
platform::xml::Node Child(const platform::xml::Node& n, std::string_view local);
// The value of the attribute with a local name, "" when missing.
std::string Attr(const platform::xml::Node& n, std::string_view local);
// Loads the part's text; false when it is missing or holds no element.
bool Load(platform::xml::Document& doc, const std::optional<std::string>& text);

// Character data as it stands in the XML text, its entity and character references replaced.
std::string XmlText(std::string_view s);
// A text as the package writes it, with characters XML cannot hold escaped as _xHHHH_ (and an
// underscore that would start such an escape written _x005F_).
std::string DecodeEscapes(std::string_view s);
// The most characters a cell's text holds; the writer holds to it too.
constexpr std::size_t kMaxCellText = 32767;
// The text cut after `most` characters (UTF-8 sequences); true when it was longer.
bool CutToCharacters(std::string& s, std::size_t most);
bool EndsWith(std::string_view s, std::string_view tail);

// What the package's parts say beyond what liborcus passes on; every XML part is checked on
// the way. Throws PackageError when the package cannot be read as it must.
Extras ReadExtras(const std::string& bytes);

// The package as liborcus can read it (see read_mend.cpp). Throws PackageError.
std::string Mended(const std::string& bytes);

// Whether the bytes are an encrypted workbook.
bool IsEncryptedWorkbook(const std::string& bytes);

// What a sheet part's text holds beyond its cells' values: typed values, row formats, value
// metadata, conditional formats (the facts the check of the part has not gathered).
void CollectSheetFacts(std::string_view part, SheetFacts& facts);
// The positions (0-based) of the texts of a shared-strings part that hold no character.
std::vector<std::size_t> EmptySharedStrings(std::string_view part);

// The conditionalFormatting elements of a sheet part's text.
std::vector<std::string> ConditionElements(std::string_view part);
// The conditional formats of those elements, added to the sheet.
void ReadConditions(Worksheet& ws, const std::vector<std::string>& elements, const Extras& extras);

}  // namespace platform::host::files::reading
