// The settings dialog on its own: the preview of the decimal places, which samples each colour
// button paints, and a picker that comes back without a colour.
#include <string>
#include <utility>
#include <vector>

#include "common/frm_color.h"
#include "layout/frm_settings.h"
#include "layout_test_support.h"

namespace hdvo::testing {
namespace {

using SettingsDialog = LayoutTest;

frmSettings& Dialog(pu::Form& form) { return static_cast<frmSettings&>(form); }

// The samples as "row column" texts whose text colour (or fill) is `colour`.
std::vector<std::string> Painted(frmSettings& d, std::int32_t colour, bool fill) {
  std::vector<std::string> cells;
  for (int row = 1; row <= 8; ++row)
    for (int column = 1; column <= 5; ++column) {
      const pu::Label& sample = d.Sample(row, column);
      if ((fill ? sample.BackColor() : sample.ForeColor()) == colour)
        cells.push_back(std::to_string(row) + std::to_string(column));
    }
  return cells;
}

TEST_F(SettingsDialog, ThePreviewCutsTheSampleAfterTheDecimalPlaces) {
  struct Case {
    const char* entry;
    const char* result;
  };
  // "abc" leaves the caption of the entry before it.
  const Case cases[] = {{"0", "Result: 2"},      {"3", "Result: 2.123"},    {"-3", "Result: 2.123"},
                        {"0.4", "Result: 2."},   {"9", "Result: 2.123457"}, {"abc", "Result: 2.123457"},
                        {"2.5", "Result: 2.12"}, {"1", "Result: 2.1"}};
  std::vector<std::string> shown;
  for (const Case& c : cases)
    script_.SetText("txtDecimalPlaces", c.entry).Do("read the preview", [&](pu::Form& form) {
      shown.push_back(Dialog(form).lblResult.Caption());
    });
  script_.Press("cmdCancel");
  pf_->SettingsHoldivo();
  std::vector<std::string> wanted;
  for (const Case& c : cases) wanted.push_back(c.result);
  EXPECT_EQ(shown, wanted);
  EXPECT_EQ(TheSettingsDialog().lblSample.Caption(), " Sample:   2.123456789");
}

TEST_F(SettingsDialog, EachColourButtonPaintsItsOwnSamples) {
  const std::int32_t gold = 52479;  // palette cell 9
  struct Case {
    const char* button;
    bool fill;
    std::int32_t start;  // the built-in colour the picker is given
    std::vector<std::string> cells;
  };
  const Case cases[] = {
      {"cmdFillColor(3)", false, 0, {"51", "52", "53", "54", "55", "61", "62", "63", "64"}},
      {"cmdFillColor(4)", false, 128, {"65"}},
      {"cmdFillColor(1)", false, 16776960, {"31", "32", "33", "34", "35"}},
      {"cmdFontColor(2)", true, 16777215, {"41", "42", "43", "44", "45", "51", "52", "53", "54", "55",
                                           "61", "62", "63", "64", "65", "81", "82", "83", "84", "85"}},
      {"cmdFontColor(0)", true, 12632256, {"11", "12", "13", "14", "15", "21", "22", "23", "24", "25"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<std::string> painted;
    std::string given;
    script_.SelectTab("C1Tab1", "Color Portfolio")
        .Press(c.button)
        .Do("the colour given to the picker", [&](pu::Form& picker) { given = picker.Tag(); })
        .Press("L1(9)")
        .Do("the painted samples", [&](pu::Form& form) { painted = Painted(Dialog(form), gold, c.fill); })
        .Press("cmdCancel");
    pf_->SettingsHoldivo();
    EXPECT_EQ(painted, c.cells);
    // The picker starts from the colour of the button's representative sample.
    EXPECT_EQ(given, std::to_string(c.start));
  }
}

TEST_F(SettingsDialog, APickerWithoutAColourChangesNothingAndKeepsItsSize) {
  std::vector<std::int32_t> before, after;
  auto colours = [](frmSettings& d) {
    std::vector<std::int32_t> all;
    for (int row = 1; row <= 8; ++row)
      for (int column = 1; column <= 5; ++column)
        all.insert(all.end(), {d.Sample(row, column).ForeColor(), d.Sample(row, column).BackColor()});
    return all;
  };
  script_.SelectTab("C1Tab1", "Color Portfolio")
      .Do("the colours before", [&](pu::Form& form) { before = colours(Dialog(form)); })
      .Press("cmdFillColor(0)")
      .Do("a wider picker", [&](pu::Form& picker) { picker.Width(5000); })
      .CloseByFrame()
      .Do("the colours after", [&](pu::Form& form) { after = colours(Dialog(form)); })
      .Press("cmdSave");
  pf_->SettingsHoldivo();
  EXPECT_EQ(after, before);
  EXPECT_EQ(Stored("TitlePortfolioForeColor"), "0");
  // The picker stored its size as it went, and stays gone: nothing stores its design size.
  EXPECT_EQ(Stored("frmColor_Width"), "5000");
  EXPECT_FALSE(TheColorDialog().IsLoaded());
  // The dialogs go with the last portfolio object.
  pf_ = nullptr;
  EXPECT_EQ(Stored("frmColor_Width"), "5000");
}

TEST_F(SettingsDialog, HelpOpensTheSettingsTopic) {
  script_.Press("cmdHelp").Press("cmdCancel");
  pf_->SettingsHoldivo();
  ASSERT_EQ(script_.HelpTopics().size(), 1u);
  EXPECT_EQ(script_.HelpTopics()[0].topic, "Settings.htm");
}

}  // namespace
}  // namespace hdvo::testing
