// Formulas written into a cell in A1, R1C1 or local notation: either refused with 1004 or
// accepted; an accepted formula reads back in every notation, each text written again reads
// back the same, and the cell evaluates to the same value every time.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/variant.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/regional.h"

namespace {

namespace pa = platform::automation;
namespace host = platform::host;
namespace rt = platform::runtime;

// The longest formula text the host takes.
constexpr std::size_t kMaxFormula = 8192;

struct Book {
  pa::Ref<host::Application> app = host::Application::Create();
  pa::Ref<host::Workbook> wb =
      host::BuildWorkbook(*app,
                          "[Sheet1]\nA1 = 2\nA2 = abc\nA3 = 1/2/2003\nB1 = 3.5\nB2 = TRUE\nC1 = =A1*B1\n"
                          "name Total = =Sheet1!$A$1:$B$2\n[Sheet2]\nA1 = 5\n[My Sheet]\nB2 = -1\n");
};

Book& TheBook() {
  static Book* book = new Book;
  return *book;
}

enum Notation { A1, R1C1, Local };

void Write(host::Range& cell, Notation n, const std::string& text) {
  const pa::Variant v(text);
  switch (n) {
    case A1:
      cell.SetFormula(v);
      break;
    case R1C1:
      cell.SetFormulaR1C1(v);
      break;
    case Local:
      cell.SetFormulaLocal(v);
      break;
  }
}

std::string Read(const host::Range& cell, Notation n) {
  switch (n) {
    case A1:
      return pa::CStr(cell.Formula());
    case R1C1:
      return pa::CStr(cell.FormulaR1C1());
    case Local:
      return pa::CStr(cell.FormulaLocal());
  }
  return {};
}

std::string Describe(const pa::Variant& v) {
  if (v.IsNull()) return "Null";
  if (v.IsArray()) return "Array";
  return pa::TypeName(v) + ":" + pa::CStr(v);
}

// Writes `text` in notation n; 0 when accepted, else the error number.
std::int32_t TryWrite(host::Range& cell, Notation n, const std::string& text) {
  try {
    Write(cell, n, text);
  } catch (const pa::Error& e) {
    return e.Number();
  }
  return 0;
}

std::string Evaluate(host::Range& cell) {
  try {
    return Describe(cell.Value());
  } catch (const pa::Error& e) {
    FUZZ_CHECK(false, "evaluation raised", "error", e.Description());
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.Byte();
  const std::uint8_t where = in.Byte();
  const auto notation = static_cast<Notation>(mode % 3);
  rt::ScopedRegional regional((mode & 0x80) ? rt::RegionalSettings::German()
                                            : rt::RegionalSettings::EnglishUS());
  std::string text(in.Rest());
  if (text.empty() || text.front() != '=') text.insert(0, "=");

  Book& book = TheBook();
  // A cell away from the constants, so every run starts from the same sheet.
  pa::Ref<host::Range> cell = book.wb->ActiveSheet()->Cells(5 + where % 16, 3 + where / 16);
  const std::int32_t error = TryWrite(*cell, notation, text);
  if (error != 0) {
    FUZZ_CHECK(error == 1004, "refused with another error than 1004", "written", text);
    cell->SetValue(pa::Variant());
    return 0;
  }

  Evaluate(*cell);
  const std::string read[3] = {Read(*cell, A1), Read(*cell, R1C1), Read(*cell, Local)};
  // The value of the formula as read back (numbers in it have 15 digits, as the text shows).
  std::string value;
  for (int n = A1; n <= Local; ++n) {
    if (read[n].size() > kMaxFormula) continue;
    const std::int32_t again = TryWrite(*cell, static_cast<Notation>(n), read[n]);
    FUZZ_CHECK(again == 0, "a formula read back is refused", "written", text, "read back", read[n]);
    for (int m = A1; m <= Local; ++m)
      FUZZ_CHECK(Read(*cell, static_cast<Notation>(m)) == read[m], "text changed on a second write",
                 "written", text, "first", read[m], "second", Read(*cell, static_cast<Notation>(m)));
    if (value.empty()) value = Evaluate(*cell);
    FUZZ_CHECK(Evaluate(*cell) == value, "value changed on a second write", "written", text, "first", value,
               "second", Evaluate(*cell));
  }
  cell->SetValue(pa::Variant());
  return 0;
}
