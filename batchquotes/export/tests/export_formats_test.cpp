// The twelve export formats, byte for byte, on one price table under English and German
// regional settings (golden files in fixtures/golden/<locale>/).
#include <gtest/gtest.h>

#include <string>

#include "../writers.h"
#include "export_test_support.h"
#include "platform/runtime/regional.h"

namespace massivo::testing {
namespace {

namespace pr = platform::runtime;

// The file each key writes for IBM, Daily.
std::string FileOf(const std::string& key) {
  // This name has no periodicity part, so it cannot come from the pattern at the end.
  if (key == "metastock_r") return "IBM.prn";
  // Indexed by ExportFormatIndex, so the entries must stay in the order of the keys.
  const char* extensions[] = {".prn", ".txt", ".txt", ".prn", ".txt", ".csv",
                              ".asc", ".sc4", ".csv", ".xls", ".txt", ".prn"};
  // The tag keeps formats with the same extension apart: csv writes IBM_D.csv, quicken
  // IBM_D-quicken.csv.
  const bool tagged =
      key == "metastock_d" || key == "tsv" || key == "quicken" || key == "walmaster" || key == "metastockdb";
  return "IBM_D" + (tagged ? "-" + key : std::string()) + extensions[ExportFormatIndex(key)];
}

std::string Golden(const std::string& locale, const std::string& name) {
  return ReadText(Fixture("../../export/tests/fixtures/golden/" + locale + "/" + name + ".txt"));
}

class ExportFormatsTest : public ExportTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Compared as a std::string, since two const char* would compare by address; a name other than
  // de-DE gets the English settings.
  pr::RegionalSettings Locale() const {
    return std::string(GetParam()) == "de-DE" ? pr::RegionalSettings::German()
                                              : pr::RegionalSettings::EnglishUS();
  }
  // Runs the macro, then reads the file back from the Export folder of the drive that stands for
  // C:.
  std::string Export(const std::string& key) {
    Run("exportdata(" + key + ", C:\\Export)");
    return Exported("Export/" + FileOf(key));
  }
};

TEST_P(ExportFormatsTest, EveryFormatByteForByte) {
  // A named object, so the settings last through all the exports below; a temporary would end on
  // this line.
  pr::ScopedRegional locale(Locale());
  for (std::string_view key : kExportKeys) {
    const std::string name(key);
    const std::string written = Export(name);
    EXPECT_EQ(written, Golden(GetParam(), name)) << name;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_P(ExportFormatsTest, ATableWithoutOpen) {
  pr::ScopedRegional locale(Locale());
  FillPrices(*data_, false);
  for (const char* key : {"sc-4", "walmaster"}) {
    const std::string written = Export(key);
    EXPECT_EQ(written, Golden(GetParam(), std::string(key) + "-no-open")) << key;
  }
}

TEST_P(ExportFormatsTest, CommaSeparatedNumbersKeepTheirPointAndQuickenItsComma) {
  pr::ScopedRegional locale(Locale());
  // 36 characters are the first line with its line break; a decimal comma would split 12.5 into
  // two fields.
  EXPECT_EQ(Export("csv").substr(0, 36), "20040102,12.5,13.25,12,13.1,1000,0\r\n");
  // E2 is the first Close, the price quicken writes: 12.5 becomes "12,5" under both locales, in
  // quotes so that its comma separates nothing.
  data_->Range(Variant("E2"))->SetValue(Variant(12.5));
  EXPECT_EQ(Export("quicken").substr(0, 25), "\"IBM\",\"12,5\",\"02/01/04\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, ExportFormatsTest, ::testing::Values("en-US", "de-DE"),
                         [](const auto& info) {
                           // GoogleTest allows no hyphen in a test name, so the locale names
                           // cannot serve as they are.
                           return std::string(info.param) == "de-DE" ? "German" : "English";
                         });

}  // namespace
}  // namespace massivo::testing
