// What reading a workbook may cost, checked on the package's parts before the part reader
// reads them: a file whose cells, bytes or array formulas pass these budgets is refused with
// the reason instead of holding the host for minutes. Kept apart from the reader so that any
// pass over the parts can keep them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/address.h"

namespace platform::host::files {

class ReadLimits {
 public:
  // Cells of the sheets and strings of the shared-string table, all parts together: as many as
  // one grid of 65,536 rows by 256 columns holds.
  static constexpr std::uint64_t kMaxCells = 1ull << 24;
  // Unpacked bytes of all XML parts together: this many free, and this many more per cell or
  // string counted. A real cell takes 20 to 100 bytes, a long text more; blanks or elements
  // that hold no cell cost the reader time and give it nothing.
  static constexpr std::uint64_t kFreeBytes = 64ull << 20;
  static constexpr std::uint64_t kBytesPerCell = 256;
  // Of those bytes, the blanks that start the text between elements (indentation and line
  // ends, which the reader walks over byte by byte): this many free, and this many more per
  // cell or string. An indented part has a line and its indentation per element.
  static constexpr std::uint64_t kBlanksPerCell = 32;
  // The cells of all array formulas of a workbook together. The part reader makes room for a
  // result in every cell of a block, so blocks are counted before any part is read.
  static constexpr std::uint64_t kMaxArrayCells = 1ull << 18;

  // Counts an XML part: its bytes, and its cells (elements <c> of a sheet part, <si> of the
  // shared strings). Throws PackageError with the reason as soon as a budget is passed.
  void CountPart(const std::string& part, std::string_view text);
  // An array formula's block in a part, as its ref attribute reads (decoded); a ref that is no
  // reference is left to the part reader, which refuses it. Throws PackageError when the
  // workbook's array formulas together pass kMaxArrayCells.
  void CountArray(const std::string& part, std::string_view ref);

  std::uint64_t Cells() const { return cells_; }
  std::uint64_t Bytes() const { return bytes_; }
  std::uint64_t ArrayCells() const { return arrayCells_; }
  std::uint64_t Blanks() const { return blanks_; }

 private:
  std::uint64_t cells_ = 0, bytes_ = 0, arrayCells_ = 0, blanks_ = 0;
};

// The block an A1 reference of the package spans ("A1", "$A$1:$IV$65536"), read as the part
// reader reads it; a place beyond this version's grid reads on the largest grid. False when it
// is no single block.
bool PackageRange(std::string_view text, Rect& out);

// Whether any two of the blocks share a cell; n log n in the number of blocks.
bool AnyOverlap(std::vector<Rect> areas);

}  // namespace platform::host::files
