// The settings command driven through its dialog and the colour picker: what the dialog shows,
// what each colour button paints, what is stored and in which order, and what is kept when the
// user cancels or closes the dialog.
#include "platform/system/settings.h"

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/frm_color.h"
#include "options/frm_settings.h"
#include "options_test_support.h"
#include "platform/automation/safearray.h"

namespace options::testing {
namespace {

using SettingsCommand = OptionsTest;

// The cast is unchecked, so this may be used only in a step that runs while the settings dialog is
// the form in front; a step that runs while the colour picker is up casts to common::frmColor
// instead.
frmSettings& Dialog(pu::Form& form) { return static_cast<frmSettings&>(form); }

// The fallback "(none)" tells a key that was never written from one stored with some value.
// Passing another application name looks for the same key outside Strikivo's own settings.
std::string Stored(const char* key, const char* application = kSettingsApplication) {
  return platform::system::GetSetting(application, kSettingsSection, key, "(none)");
}

// Every stored setting of the add-in as "key=value", in the order first stored; the colour
// picker's own size keys left out.
std::vector<std::string> AllStored() {
  std::vector<std::string> out;
  const Variant all = platform::system::GetAllSettings(kSettingsApplication, kSettingsSection);
  // With nothing stored the result is Empty and not an array, so it has to be caught before
  // Array() is called.
  if (all.IsEmpty()) return out;
  const pa::SafeArray& array = all.Array();
  for (std::int32_t i = array.LBound(1); i <= array.UBound(1); ++i) {
    const std::string key = pa::CStr(array.Get(i, 0));
    // Column 0 holds the key and column 1 the value. Searching backwards from position 0 can match
    // only at the very start, so this is a test for the prefix.
    if (key.rfind("frmColor_", 0) != 0) out.push_back(key + "=" + pa::CStr(array.Get(i, 1)));
  }
  return out;
}

// The index has the same meaning as in kColourSettings, which is what lets the result be compared
// directly with Defaults(): 2 is the calls' colour, 6 the zebra fill.
std::vector<std::int32_t> Painted(frmSettings& d) {
  std::vector<std::int32_t> colours;
  for (int i = 0; i < 7; ++i) colours.push_back(d.PaintedColour(i));
  return colours;
}

std::vector<std::int32_t> Defaults() {
  std::vector<std::int32_t> colours;
  for (const ColourSetting& setting : kColourSettings) colours.push_back(setting.fallback);
  return colours;
}

// Font and fill of every preview label, row by row.
std::vector<std::pair<std::int32_t, std::int32_t>> Preview(frmSettings& d) {
  std::vector<std::pair<std::int32_t, std::int32_t>> cells;
  // Rows and columns count from 1 but the vector from 0, so a label sits at (row - 1) * 6 + column
  // - 1. Row 7, column 4 is element 39.
  for (int row = 1; row <= kPreviewRows; ++row)
    for (int column = 1; column <= kPreviewColumns; ++column)
      cells.emplace_back(d.Preview(row, column).ForeColor(), d.Preview(row, column).BackColor());
  return cells;
}

// The script is laid out first because the dialog is modal: its steps run while SettingsStrikivo
// is waiting, and the locals they capture are filled by the time it returns. The later tests work
// the same way.
TEST_F(SettingsCommand, AnEmptyRegistryOpensWithTheDefaultsAndCancelStoresNothing) {
  std::string zoom, caption, tabs, font_buttons, fill_buttons;
  // Neither checked nor unchecked, so a reading step that did not run cannot pass for a real
  // value.
  int auto_fit = -1;
  std::vector<std::int32_t> colours;
  std::vector<std::pair<std::int32_t, std::int32_t>> preview;
  script_
      .Do("read the dialog",
          [&](pu::Form& form) {
            frmSettings& d = Dialog(form);
            zoom = d.txtZoom.Text();
            auto_fit = d.chbAutoFit.Value();
            caption = d.Caption();
            tabs = d.C1Tab1.Captions();
            for (int i = 0; i < 5; ++i) font_buttons += d.cmdFillColor[i].Caption() + ";";
            for (int i = 0; i < 2; ++i) fill_buttons += d.cmdFontColor[i].Caption() + ";";
            colours = Painted(d);
            preview = Preview(d);
          })
      .Press("cmdCancel");
  controller_->SettingsStrikivo();
  EXPECT_EQ(zoom, "80");
  EXPECT_EQ(auto_fit, pu::vbChecked);
  EXPECT_EQ(caption, "Strikivo Settings");
  EXPECT_EQ(tabs, "&Parameter Options|&Color Options");
  // The two arrays' captions are crossed, as they always were.
  EXPECT_EQ(font_buttons, "Font Color;Font Color;Font Color;Font Color;Font Color;");
  EXPECT_EQ(fill_buttons, "Fill Color;Fill Color;");
  EXPECT_EQ(colours, Defaults());
  // Rows 2, 4, 6 and 8 keep the design's black on white, but for the calls, puts and negative
  // values in them.
  const std::int32_t black = pu::vbBlack, white = pu::vbWhite;
  // The indexes are spelled as (row - 1) * 6 + (column - 1), so 3 * 6 + 1 is row 4, column 2. Row
  // 7, column 4 shows two settings at once: the negative value's font 255 on the zebra fill
  // 12632256.
  EXPECT_EQ(preview[1 * 6 + 0], std::make_pair(black, white));
  EXPECT_EQ(preview[3 * 6 + 0], std::make_pair(16711680, white));
  EXPECT_EQ(preview[3 * 6 + 1], std::make_pair(black, white));
  EXPECT_EQ(preview[5 * 6 + 3], std::make_pair(255, white));
  EXPECT_EQ(preview[6 * 6 + 3], std::make_pair(255, 12632256));
  EXPECT_EQ(preview[7 * 6 + 5], std::make_pair(black, white));
  EXPECT_TRUE(AllStored().empty());
  frmSettings& dialog = TheSettingsDialog();
  // Cancel only hides the dialog, and the command itself clears the owner after the modal call. A
  // dialog that kept its owner would go on pointing at a controller that may be gone.
  EXPECT_TRUE(dialog.IsLoaded());
  EXPECT_FALSE(dialog.IsShown());
  EXPECT_EQ(dialog.Owner(), nullptr);
}

// Each case takes the whole preview before and after one pick and compares all 48 labels, so a
// button that paints a label too many fails just as one that misses a label does.
TEST_F(SettingsCommand, EachButtonPaintsItsOwnLabelsOnly) {
  // Which labels each button changes, and whether fonts (cmdFillColor) or fills (cmdFontColor).
  struct Case {
    const char* button;
    bool fill;
    std::set<std::pair<int, int>> cells;
  };
  const std::set<std::pair<int, int>> row1 = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}};
  std::set<std::pair<int, int>> zebra;
  for (int row : {3, 5, 7})
    for (int column = 1; column <= 6; ++column) zebra.insert({row, column});
  const Case cases[] = {
      {"cmdFillColor(0)", false, row1},
      {"cmdFontColor(0)", true, row1},
      {"cmdFillColor(3)", false, {{3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
      {"cmdFillColor(4)", false, {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}}},
      {"cmdFillColor(1)", false, {{3, 2}, {3, 3}, {3, 4}, {3, 6}}},
      {"cmdFillColor(2)", false, {{6, 4}, {7, 4}}},
      {"cmdFontColor(1)", true, zebra},
  };
  // Read as blue, green, red from the high byte down, this is CC 99 FF. It equals none of the
  // default colours, so a label painted with it shows up as changed.
  const std::int32_t rose = 13408767;  // palette cell 5
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<std::pair<std::int32_t, std::int32_t>> before, after;
    // Every case ends with Cancel, so the controller's colours stay as they were and the next case
    // starts from the same preview.
    script_.Do("before", [&](pu::Form& form) { before = Preview(Dialog(form)); })
        .SelectTab("C1Tab1", "Color Options")
        .Press(c.button)
        .Press("L1(5)")
        .Do("after", [&](pu::Form& form) { after = Preview(Dialog(form)); })
        .Press("cmdCancel");
    controller_->SettingsStrikivo();
    // If the last reading step did not run, the vector is still empty; stopping here keeps the
    // loop below from indexing past its end.
    ASSERT_EQ(after.size(), 48u);
    for (int row = 1; row <= 8; ++row)
      for (int column = 1; column <= 6; ++column) {
        const std::size_t at = static_cast<std::size_t>((row - 1) * 6 + column - 1);
        auto expected = before[at];
        // In each pair the font comes first and the fill second. Only the side the button is meant
        // to change is replaced, so for cmdFontColor(1) on row 3 a changed font would still fail
        // the comparison.
        if (c.cells.count({row, column})) (c.fill ? expected.second : expected.first) = rose;
        EXPECT_EQ(after[at], expected) << "lbl" << row << column;
      }
  }
  // The pick in each case did write the picker's size, but AllStored leaves those keys out, so
  // this speaks for the dialog's own settings only.
  EXPECT_TRUE(AllStored().empty());
}

TEST_F(SettingsCommand, ThePickerStartsFromTheCurrentColourAndKeepsItsSizeUnderStrikivo) {
  std::string seeded, stack;
  std::array<float, 4> frame{}, blue_cell{};
  float width = 0;
  script_.SelectTab("C1Tab1", "Color Options")
      .Press("cmdFillColor(3)")
      .Do("the picker",
          [&](pu::Form& form) {
            // The picker opens on top of the settings dialog, so the form handed to this step is
            // the picker and Dialog() must not be used on it.
            auto& picker = static_cast<common::frmColor&>(form);
            seeded = picker.Tag();
            width = picker.Width();
            // Taken as left, top, right and bottom: the first line gives the left, top and bottom
            // edges, the second the right one.
            frame = {picker.Line1.X1(), picker.Line1.Y1(), picker.Line2.X1(), picker.Line1.Y2()};
            pu::Label& blue = picker.L1[27];
            // The frame is expected 30 units outside the cell on each side. The cell is measured
            // while the picker is open, because it is unloaded by the time the checks run.
            blue_cell = {blue.Left() - 30, blue.Top() - 30, blue.Left() + blue.Width() + 30,
                         blue.Top() + blue.Height() + 30};
            // Read here because the click that opened the picker has not returned yet, so its
            // procedure is still on the call stack.
            stack = ErrHandler().CallStackText(0, false);
            // Resized by the user before closing it.
            picker.Width(4200);
          })
      .CloseByFrame()
      .Do("the calls' colour", [&](pu::Form& form) { EXPECT_EQ(Dialog(form).PaintedColour(2), 16711680); })
      .Press("cmdSave");
  controller_->SettingsStrikivo();
  // The calls' blue is palette cell 27, framed; the picker took its width from Strikivo's keys.
  EXPECT_EQ(seeded, "16711680");
  EXPECT_EQ(frame, blue_cell);
  EXPECT_EQ(width, 3765);
  EXPECT_NE(stack.find("Options.frmSettings.cmdFillColor_Click"), std::string::npos) << stack;
  // Closed without a pick: no colour changed; the size written at its unload, not the portfolio's.
  EXPECT_EQ(Stored("CallsForeColor"), "16711680");
  EXPECT_EQ(Stored("frmColor_Width"), "4200");
  EXPECT_EQ(Stored("frmColor_Height"), "3060");
  EXPECT_EQ(Stored("frmColor_Width", "Holdivo"), "(none)");
  // This must be checked apart from the settings dialog, which stays loaded after Save while the
  // picker does not.
  EXPECT_FALSE(TheColorDialog().IsLoaded());

  // The next showing takes the kept width. A pick unloads the picker too, which writes its size;
  // a size that is no number goes to the handler under the picker's own trace name, and the pick
  // still works.
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "frmColor_Height", "tall");
  // The answer is queued ahead of the steps that use the picker, since the message about the bad
  // height comes up while the picker is loading its parameters.
  script_.SelectTab("C1Tab1", "Color Options")
      .Press("cmdFontColor(1)")
      .Answer(pu::vbIgnore)
      .Do("the picker's width", [&](pu::Form& form) { width = form.Width(); })
      .Press("L1(40)")
      .Press("cmdSave");
  controller_->SettingsStrikivo();
  EXPECT_EQ(width, 4200);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].prompt.find("Options.frmColor.LoadParameters"), std::string::npos)
      << Boxes()[0].prompt;
  // 16777215 is white, the colour of cell 40. The pick reaches the registry only through the Save
  // that follows it.
  EXPECT_EQ(Stored("ZibraBackColor"), "16777215");
  // The unload wrote a real height over the text "tall", so the next showing finds a number again.
  EXPECT_EQ(Stored("frmColor_Height"), "3060");
  EXPECT_FALSE(TheColorDialog().IsLoaded());
}

TEST_F(SettingsCommand, SaveRefusesAZoomThatIsNoNumberAndKeepsAnyNumber) {
  // From either page: the focus goes to the zoom box, on its own page.
  for (bool from_colour_page : {false, true}) {
    SCOPED_TRACE(from_colour_page);
    // The first pass ends with a successful Save. Without clearing the section, the check inside
    // the second pass that nothing is stored yet would fail.
    if (!AllStored().empty()) platform::system::DeleteSetting(kSettingsApplication, kSettingsSection);
    std::string focus;
    bool shown = false;
    int tab = -1;
    script_.SetText("txtZoom", "abc");
    if (from_colour_page) script_.SelectTab("C1Tab1", "Color Options");
    // The refused Save leaves the dialog open, which is why one script can go on to correct the
    // zoom and press Save again.
    script_.Press("cmdSave")
        .Answer(pu::vbOK)
        .Do("after the message",
            [&](pu::Form& form) {
              // A form may have no active control; the empty name then fails the comparison below
              // instead of dereferencing null.
              focus = form.ActiveControl() ? form.ActiveControl()->Name() : "";
              shown = form.IsShown();
              tab = Dialog(form).C1Tab1.CurrentTab();
              EXPECT_TRUE(AllStored().empty());
            })
        .SetText("txtZoom", "250")
        .Press("cmdSave");
    // The box list is not reset between the two passes, so the new message is counted from where
    // this pass began.
    const std::size_t boxes = Boxes().size();
    controller_->SettingsStrikivo();
    ASSERT_EQ(Boxes().size(), boxes + 1);
    // Its own text, not the project-rebuild question of message 21.
    EXPECT_EQ(Boxes().back().prompt, "The zoom must be a number, such as 80 for 80 percent.");
    EXPECT_EQ(Boxes().back().caption, "Strikivo");
    EXPECT_EQ(focus, "txtZoom");
    EXPECT_TRUE(shown);
    // Page 0 holds the zoom box. On the second pass the user was on page 1, so the refusal must
    // also have switched pages.
    EXPECT_EQ(tab, 0);
    // The range is not checked here.
    EXPECT_EQ(Stored("txtZoom"), "250");
  }
}

TEST_F(SettingsCommand, DefaultIsKeptOnlyBySave) {
  // Seven different values, none of them a default, so a swapped pair or a colour left at its
  // default is noticed.
  const std::int32_t mine[7] = {1, 2, 3, 4, 5, 6, 7};
  // The order must follow kColourSettings, because the loops here pair each field with the painted
  // colour and the fallback of the same index.
  std::int32_t* fields[7] = {&controller_->m_LonTickerForeColor, &controller_->m_LonTickerBackColor,
                             &controller_->m_LonCallsForeColor,  &controller_->m_LonPutsForeColor,
                             &controller_->m_LonTitleForeColor,  &controller_->m_LonValueForeColorM,
                             &controller_->m_LonZibraBackColor};
  for (int i = 0; i < 7; ++i) *fields[i] = mine[i];
  const std::vector<std::int32_t> own(std::begin(mine), std::end(mine));

  std::vector<std::int32_t> after_default, next_visit;
  script_.SetText("txtZoom", "90")
      .SelectTab("C1Tab1", "Color Options")
      .Press("cmdDefault")
      .Do("after Default", [&](pu::Form& form) { after_default = Painted(Dialog(form)); })
      .Press("cmdCancel");
  controller_->SettingsStrikivo();
  EXPECT_EQ(after_default, Defaults());
  EXPECT_TRUE(AllStored().empty());
  // Default paints the dialog only. SettingsStrikivo copies the painted colours into the
  // controller just when the dialog's tag comes back as 1, which Cancel does not bring about.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(*fields[i], mine[i]);

  script_
      .Do("the next visit",
          [&](pu::Form& form) {
            next_visit = Painted(Dialog(form));
            EXPECT_EQ(Dialog(form).txtZoom.Text(), "80");
          })
      .Press("cmdDefault")
      .Press("cmdSave");
  controller_->SettingsStrikivo();
  // The dialog stayed loaded with the defaults painted on it, yet the command repaints it from the
  // controller's fields before each showing.
  EXPECT_EQ(next_visit, own);
  // The order is part of the check: zoom, auto-fit, then the seven colours in the order of
  // kColourSettings.
  EXPECT_EQ(AllStored(), (std::vector<std::string>{"txtZoom=80", "chbAutoFit=1", "TickerForeColor=32768",
                                                   "TickerBackColor=10092543", "CallsForeColor=16711680",
                                                   "PutsForeColor=128", "TitleForeColor=8421376",
                                                   "ValueForeColorM=255", "ZibraBackColor=12632256"}));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(*fields[i], kColourSettings[i].fallback);
}

TEST_F(SettingsCommand, TheCloseBoxSavesNothingAndTheNextVisitStartsAfresh) {
  // Both values differ from the fallbacks 80 and 1, so the second visit can show that it read the
  // registry.
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "txtZoom", "120");
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "0");
  const std::vector<std::string> before = AllStored();
  script_.SetText("txtZoom", "60")
      .Tick("chbAutoFit")
      .SelectTab("C1Tab1", "Color Options")
      .Press("cmdFillColor(0)")
      .Press("L1(3)")
      .CloseByFrame();
  controller_->SettingsStrikivo();
  // The comparison covers order as well as values. The picker's size, written when the colour was
  // picked, is filtered out of both lists.
  EXPECT_EQ(AllStored(), before);
  EXPECT_EQ(controller_->m_LonTickerForeColor, 32768);
  EXPECT_EQ(TheSettingsDialog().Owner(), nullptr);

  std::string zoom;
  int auto_fit = -1;
  std::vector<std::int32_t> colours;
  script_
      .Do("the next visit",
          [&](pu::Form& form) {
            zoom = Dialog(form).txtZoom.Text();
            auto_fit = Dialog(form).chbAutoFit.Value();
            colours = Painted(Dialog(form));
          })
      .Press("cmdSave");
  controller_->SettingsStrikivo();
  // 120 comes from the registry; the 60 typed before the dialog was closed is gone with it.
  EXPECT_EQ(zoom, "120");
  EXPECT_EQ(auto_fit, pu::vbUnchecked);
  EXPECT_EQ(colours, Defaults());
  EXPECT_EQ(Stored("chbAutoFit"), "0");
}

TEST_F(SettingsCommand, SavedColoursReachTheControllerAndEveryNewOne) {
  // With nothing stored the box opens ticked, so one press clears it and Save writes "0".
  script_.Press("chbAutoFit")
      .SelectTab("C1Tab1", "Color Options")
      .Press("cmdFillColor(4)")
      .Press("L1(33)")  // Violet
      .Press("cmdFontColor(0)")
      .Press("L1(20)")  // Light Green
      .Press("cmdSave");
  controller_->SettingsStrikivo();
  EXPECT_EQ(Stored("chbAutoFit"), "0");
  EXPECT_EQ(Stored("PutsForeColor"), "8388736");
  EXPECT_EQ(Stored("TickerBackColor"), "13434828");
  EXPECT_EQ(controller_->m_LonPutsForeColor, 8388736);
  EXPECT_EQ(controller_->m_LonTickerBackColor, 13434828);
  // The controller in use got the colours from the command itself. A new one reads them from the
  // registry in its constructor, so this checks the other way they travel.
  Ref<COptions> later = NewController();
  EXPECT_EQ(later->m_LonPutsForeColor, 8388736);
  EXPECT_EQ(later->m_LonTickerBackColor, 13434828);
  // Save writes all seven colours, changed or not, so the untouched calls' colour comes back as
  // its default.
  EXPECT_EQ(later->m_LonCallsForeColor, 16711680);
}

TEST_F(SettingsCommand, HelpOpensTheSettingsTopicAndAFailureClearsTheOwner) {
  // Help leaves the dialog open, so the script still has to close it.
  script_.Press("cmdHelp").Press("cmdCancel");
  controller_->SettingsStrikivo();
  ASSERT_EQ(script_.HelpTopics().size(), 1u);
  EXPECT_EQ(script_.HelpTopics()[0].topic, "settings_strikivo.htm");
  EXPECT_NE(script_.HelpTopics()[0].file.find("Strikivo.CHM"), std::string::npos);

  // A stored auto-fit that is no whole number fails the command as any member fails.
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "yes");
  // Converting "yes" fails before the dialog is shown, so no script steps are queued. The owner is
  // already set at that point, and the command's catch block must clear it before the error goes
  // on.
  EXPECT_EQ(FailureSource([&] { controller_->SettingsStrikivo(); }), "Options.COptions.SettingsStrikivo");
  EXPECT_EQ(TheSettingsDialog().Owner(), nullptr);
  EXPECT_FALSE(TheSettingsDialog().IsShown());
}

}  // namespace
}  // namespace options::testing
