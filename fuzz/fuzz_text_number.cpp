// Texts that formulas read as numbers ("1,000", "$5", "10%", "1/1/2016", "12:30"), under the
// English and the German regional settings: VALUE of the text, the text in arithmetic and its
// negation agree (all the same number, or all an error), and a number the runtime writes reads
// back as that number, with a percent sign as its hundredth.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/automation/convert.h"
#include "platform/automation/variant.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/regional.h"

namespace {

namespace pa = platform::automation;
namespace host = platform::host;
namespace rt = platform::runtime;

struct Book {
  pa::Ref<host::Application> app = host::Application::Create();
  pa::Ref<host::Workbook> wb = host::BuildWorkbook(*app, "[Sheet1]\nA1 = 0\n");
};

Book& TheBook() {
  static Book* book = new Book;
  return *book;
}

// The formula's value: a number, or nothing for an error or any other kind.
bool NumberOf(host::Worksheet& ws, const char* cell, const std::string& formula, double& out) {
  pa::Ref<host::Range> r = ws.Range(pa::Variant(cell));
  r->SetFormula(pa::Variant(formula));
  const pa::Variant v = r->Value();
  if (v.IsError() || v.IsString() || v.IsEmpty() || v.Type() == pa::VarType::Boolean) return false;
  out = pa::CDbl(v);
  return true;
}

// The text as a string constant of a formula.
std::string Quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

bool Same(double a, double b) {
  return a == b || std::fabs(a - b) <= 1e-15 * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.Byte();
  rt::ScopedRegional regional((mode & 1) ? rt::RegionalSettings::German()
                                         : rt::RegionalSettings::EnglishUS());
  std::string text(in.Rest());
  if (text.size() > 200 || text.find('\0') != std::string::npos) return 0;
  host::Worksheet& ws = *TheBook().wb->ActiveSheet();

  double byValue = 0, bySum = 0, byMinus = 0;
  const std::string q = Quoted(text);
  const bool v = NumberOf(ws, "B1", "=VALUE(" + q + ")", byValue);
  const bool s = NumberOf(ws, "B2", "=" + q + "+0", bySum);
  const bool m = NumberOf(ws, "B3", "=-" + q, byMinus);
  FUZZ_CHECK(v == s && s == m, "VALUE, arithmetic and negation disagree on being a number", "text", text);
  if (v) {
    FUZZ_CHECK(Same(byValue, bySum) && Same(byValue, -byMinus), "VALUE and arithmetic give other numbers",
               "text", text);
  }

  // A number the runtime writes reads back as it, and with a percent sign as its hundredth.
  if (size >= 9) {
    double x;
    std::memcpy(&x, data + 1, sizeof x);
    if (!std::isfinite(x)) return 0;
    const std::string written = rt::FormatDouble(x);
    // Fifteen digits of the largest numbers may round past the Double range: no number then.
    const auto parsed = rt::ParseNumber(written);
    if (!parsed) return 0;
    const double shown = *parsed;
    double back = 0, percent = 0;
    FUZZ_CHECK(NumberOf(ws, "C1", "=VALUE(" + Quoted(written) + ")", back) && Same(back, shown),
               "a written number does not read back", "written", written);
    if (std::fabs(shown) < 1e300 && std::fabs(shown) > 1e-300)
      FUZZ_CHECK(
          NumberOf(ws, "C2", "=VALUE(" + Quoted(written + "%") + ")", percent) && Same(percent, shown / 100),
          "a percentage does not read as the hundredth", "written", written);
  }
  return 0;
}
