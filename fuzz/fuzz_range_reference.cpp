// Range references as users type them into the neural-network add-ins' dialogs: the grammar's
// groups put back together give the text again, a split that succeeds names a sheet of the
// workbook and a row in range, and nothing but the range tools' own failure escapes.
#include <cstdint>
#include <string>

#include "ctvncls/m_tools.h"
#include "fuzz_support.h"
#include "nnaddin/range_reference.h"
#include "platform/automation/error.h"
#include "platform/automation/variant.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace {

namespace ph = platform::host;
namespace pa = platform::automation;

// Built on the first call and kept by the static reference for all later inputs. The sheet names
// include a space, an apostrophe and a "!", the characters that make splitting off and unquoting a
// sheet name hard.
ph::Application& Host() {
  static pa::Ref<ph::Application> app = [] {
    auto a = ph::Application::Create();
    ph::BuildWorkbook(*a, "[Data]\nA1 = 1\n[My Data]\nA1 = 2\n[It's]\nA1 = 3\n[a!b]\nA1 = 4\n");
    return a;
  }();
  return *app;
}

// A column is one or two letters of either case: "AB" passes, "ABC" and the empty text do not.
bool Letters(const std::string& s) {
  if (s.empty() || s.size() > 2) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// Any length passes, even "0" or a number too large for a row. The range is checked only after a
// successful split.
bool Digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  ph::Application& app = Host();
  // Set for every input, because the shared application keeps the style of the one before.
  app.ReferenceStyle = (data[0] & 1) ? -4150 : 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // Text that does not match is no failure. For "Data!A1:B2" the groups are "Data!", "A", "1" and
  // ":B2".
  if (const auto parts = nnaddin::MatchRangeReference(text)) {
    const std::string joined = parts->sheet_part + parts->first_column + parts->first_row + parts->last_part;
    FUZZ_CHECK(joined == text, "the groups do not give the reference again", "text", text, "joined", joined);
    FUZZ_CHECK(parts->sheet_part.empty() || parts->sheet_part == parts->sheet + "!", "sheet part", "part",
               parts->sheet_part);
    FUZZ_CHECK(Letters(parts->first_column) && Digits(parts->first_row), "first cell", "text", text);
    // last_part carries its colon and is empty for a single cell.
    FUZZ_CHECK(parts->last_part.empty() || (parts->last_part == ":" + parts->last_column + parts->last_row &&
                                            Letters(parts->last_column) && Digits(parts->last_row)),
               "last cell", "text", text);
  }

  // Called outside any try, so an error raised here would escape and end the run.
  const std::string a1 = nnaddin::ConvertToA1(app, text);  // never fails
  if (app.ReferenceStyle == 1) FUZZ_CHECK(a1 == text, "an A1 reference was changed", "text", text, "a1", a1);
  const std::string unquoted = nnaddin::UnquoteSheetName(text);
  FUZZ_CHECK(unquoted.size() <= text.size(), "unquoting made a name longer", "text", text);

  // Marker values that show afterwards whether a refused split wrote to its outputs.
  std::string sheet = "s", first = "f", last = "l";
  bool ok = false;
  try {
    ok = ctvncls::mTools::SplitRangeReference(app, text, sheet, first, last);
  } catch (const pa::Error& e) {
    FUZZ_CHECK(e.Description() == "mTools component failure", "an error other than the module's", "text",
               text, "error", e.Description());
    return 0;
  }
  if (ok) {
    // The name is looked up just as the split returned it, so it must already be in the form
    // FindSheet accepts.
    FUZZ_CHECK(app.ActiveWorkbook()->FindSheet(sheet) != nullptr, "a split named no sheet", "sheet", sheet);
    // Reading the first cell again with the same grammar shows that neither a sheet nor a second
    // cell was left in it. The row check below relies on this match.
    const auto cell = nnaddin::MatchRangeReference(first);
    FUZZ_CHECK(cell && cell->last_part.empty() && cell->sheet_part.empty(), "the first cell is no cell",
               "first", first);
    const std::int32_t row = nnaddin::RowNumberOf(cell->first_row);
    // The grammar alone would let "A0" through, so the split itself has to refuse it.
    FUZZ_CHECK(row >= 1 && row <= 65535, "a row out of range was accepted", "first", first);
  } else {
    // A refusal leaves all three outputs untouched or empties all three. A mixture, such as a
    // filled sheet beside "f" and "l", fails.
    FUZZ_CHECK(
        (sheet == "s" && first == "f" && last == "l") || (sheet.empty() && first.empty() && last.empty()),
        "a refused reference changed the outputs", "text", text);
  }
  return 0;
}
