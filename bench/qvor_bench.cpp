// What the main add-in waits for in the settings store: the whole function table of a large
// function-description file as an array (ZapolnMas mode 1), beside the plain reads of the same
// lines through the INI functions.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/ini.h"
#include "qvor/class2.h"

namespace {

// A function-description file of `rows` lines of 12 fields, in a private data folder.
std::string DescriptionFile(std::int64_t rows) {
  static const std::string home = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/mbbench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    setenv("MARKETBOOK_HOME", pattern.c_str(), 1);
    return pattern;
  }();
  const std::string path = home + "/functions-" + std::to_string(rows) + ".ini";
  std::ofstream out(path, std::ios::binary);
  out << "[Function_RowCol]\r\nRow=" << rows << "\r\nCol=12\r\nColLeng=6\r\n[Function]\r\n";
  for (std::int64_t i = 1; i <= rows; ++i)
    out << "F" << i << "=Func" << i << ";Moving average;1.5;10;20;abc;2;3;x;y;0.25;7\r\n";
  return path;
}

void BM_ZapolnMasWholeTable(benchmark::State& state) {
  const std::string file = DescriptionFile(state.range(0));
  qvor::Class2 c2;
  for (auto _ : state) benchmark::DoNotOptimize(c2.ZapolnMas(file, 1));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZapolnMasWholeTable)->Arg(50)->Arg(200);

void BM_PlainIniReadsOfTheLines(benchmark::State& state) {
  const std::string file = DescriptionFile(state.range(0));
  std::vector<char> buffer(1024);
  for (auto _ : state) {
    for (std::int64_t i = 1; i <= state.range(0); ++i) {
      const std::string key = "F" + std::to_string(i);
      benchmark::DoNotOptimize(
          platform::system::GetPrivateProfileString("Function", key.c_str(), "", buffer.data(), 1024, file));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainIniReadsOfTheLines)->Arg(50)->Arg(200);

}  // namespace
