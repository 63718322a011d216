// Training addresses as users type them into the prediction dialog: the checks answer one of
// their codes, and an alignment that succeeds writes addresses the host reads back as ranges of
// the same sheet, with the rows the alignment asked for.
#include <cstdint>
#include <string>

#include "ctvnptr/predictor3.h"
#include "fuzz_support.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace {

namespace ph = platform::host;
namespace pa = platform::automation;

pa::Ref<ph::Application>& Host() {
  static pa::Ref<ph::Application> app = [] {
    fuzz::PrivateHome();
    auto a = ph::Application::Create();
    ph::BuildWorkbook(*a, "[Data]\nA1:C20 = 1\n[My Data]\nA1:C20 = 2\n[It's]\nA1:C20 = 3\n[A]\nA1:C20 = 4\n");
    return a;
  }();
  return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 2048) return 0;
  // Input address, a NUL, output address; the first byte picks the alignment.
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nul = text.find('\0');
  if (nul == std::string::npos) return 0;
  const std::string in = text.substr(0, nul), out = text.substr(nul + 1);
  ctvnptr::Predictor3 p;
  p.ExcelApplication(pa::Variant(pa::Ref<pa::Object>(Host())));
  p.CellInputs(in);
  p.CellOutputs(out);
  try {
    const std::int16_t code = p.PrepareData();
    FUZZ_CHECK(code == 0 || code == 1 || code == 2 || code == 3 || (code >= 5 && code <= 11),
               "an unknown code", "in", in, "out", out);
    const std::int16_t aligned = p.AlignRange((data[0] & 1) != 0);
    FUZZ_CHECK(aligned == 0 || aligned == 1 || aligned == 2 || aligned == 6 || aligned == 7,
               "an unknown alignment", "in", in, "out", out);
    if (aligned != 0) return 0;
  } catch (const pa::Error&) {
    return 0;  // a host error (an address off the grid after stretching) reaches the caller as it is
  }
  pa::Ref<ph::Range> in_range, out_range;
  try {
    in_range = Host()->Range(p.CellInputs());
    out_range = Host()->Range(p.CellOutputs());
  } catch (const pa::Error&) {
  }
  FUZZ_CHECK(in_range && out_range, "an aligned address does not resolve", "in", p.CellInputs(), "out",
             p.CellOutputs());
  FUZZ_CHECK(in_range->First().RowCount() == out_range->First().RowCount(), "aligned ranges differ in rows",
             "in", p.CellInputs(), "out", p.CellOutputs());
  return 0;
}
