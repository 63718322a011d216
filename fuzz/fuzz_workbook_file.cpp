// Workbook files: any bytes either read as a workbook or are refused with 1004; a workbook read
// from bytes is written and read again to the same cells, names, properties and charts, and that
// is written and read once more unchanged, and a save of a saved file drops nothing.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace {

namespace ph = platform::host;
using platform::automation::Ref;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The charts of every sheet and the chart sheets: kind, title, legend and series formulas.
std::string DescribeCharts(ph::Workbook& workbook) {
  std::string out;
  auto chart = [&out](ph::Chart& c) {
    out += std::to_string(c.ChartType()) + " '" + c.TitleText() + "' legend " +
           (c.HasLegend() ? "on" : "off") + "\n";
    for (const auto& s : c.SeriesList()) out += "  " + s->Formula() + "\n";
  };
  for (const auto& ws : workbook.SheetList()) {
    for (const auto& c : ph::ChartsOf(*ws)) {
      out += ws->Name() + ": ";
      chart(*c);
    }
  }
  for (const auto& slot : workbook.ChartSheetList()) {
    out += "sheet " + slot.chart->Name() + ": ";
    chart(*slot.chart);
  }
  return out;
}

// The workbook written to a scratch file and read back as bytes.
Ref<ph::Workbook> Again(ph::Application& app, ph::Workbook& workbook, const std::string& path) {
  ph::WriteWorkbookFile(workbook, path);
  return ph::ReadWorkbookBytes(app, ReadAll(path), "again.xlsx");
}

}  // namespace

// Each input reads and writes a package three times, allocating and freeing large buffers (the
// entries, the inflate and deflate state) all the while. Under the sanitizer's default quarantine
// of 256 MB none of that memory is handed out again, and fresh pages cost more than half of
// every run; 16 MB keeps the memory of the last few inputs poisoned and runs about twice as fast.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer's own hook, by its name
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Ref<ph::Application> app = ph::Application::Create(false);
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz_workbook_" + std::to_string(::getpid()) + ".xlsx"))
          .string();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Ref<ph::Workbook> first;
  try {
    first = ph::ReadWorkbookBytes(*app, bytes, "fuzz.xlsx");
  } catch (const platform::automation::Error& e) {
    FUZZ_CHECK(e.Number() == 1004, "bytes are refused with another error", "error", e.Description());
    return 0;
  }
  FUZZ_CHECK(first != nullptr, "no workbook and no error");
  Ref<ph::Workbook> second, third;
  try {
    second = Again(*app, *first, path);
    third = Again(*app, *second, path);
  } catch (const platform::automation::Error& e) {
    FUZZ_CHECK(false, "a workbook read from bytes cannot be written and read again", "error",
               e.Description());
  }
  // What a save drops it drops once: the file it wrote holds nothing the next save drops, and
  // what it carried (pictures, tables, page setup ...) is carried again.
  const std::string dropped = ph::SaveLosses(*second, path);
  FUZZ_CHECK(dropped.empty(), "a saved workbook read back still drops something on save", "drops", dropped);
  const std::string a = ph::DescribeWorkbook(*second), b = ph::DescribeWorkbook(*third);
  FUZZ_CHECK(a == b, "a written workbook reads back as another", "first", a, "second", b);
  const std::string ca = DescribeCharts(*second), cb = DescribeCharts(*third);
  FUZZ_CHECK(ca == cb, "written charts read back as others", "first", ca, "second", cb);
  std::filesystem::remove(path);
  return 0;
}
