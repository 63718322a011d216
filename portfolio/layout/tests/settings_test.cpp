// The settings command driven through its dialog: what it shows, what it stores and in which
// order, what it lays again over the portfolios, and how it ends when something fails.
#include <string>
#include <utility>
#include <vector>

#include "common/frm_color.h"
#include "layout/frm_settings.h"
#include "layout_test_support.h"
#include "platform/automation/safearray.h"

namespace hdvo::testing {
namespace {

using SettingsCommand = LayoutTest;

// Every stored setting of the library as "key=value", in the order first stored.
std::vector<std::string> AllStored() {
  // An empty result, not a failure, stands for a store without settings; the tests use that to
  // show that nothing was saved.
  std::vector<std::string> out;
  const Variant all = platform::system::GetAllSettings(kSettingsApplication, kSettingsSection);
  if (all.IsEmpty()) return out;
  const pa::SafeArray& array = all.Array();
  // The first index runs over the settings; the second is 0 for the key and 1 for the value. The
  // bounds of the first are taken from the array, so no base is assumed.
  for (std::int32_t i = array.LBound(1); i <= array.UBound(1); ++i)
    out.push_back(pa::CStr(array.Get(i, 0)) + "=" + pa::CStr(array.Get(i, 1)));
  return out;
}

// The cast is unchecked, so it may be used only in script steps that run while the settings dialog
// itself is in front, not while the colour picker is.
frmSettings& Dialog(pu::Form& form) { return static_cast<frmSettings&>(form); }

TEST_F(SettingsCommand, OpensWithTheDefaultsAndTheBuiltInColours) {
  std::vector<std::string> fields;
  std::vector<std::int32_t> colours;
  // The script is queued first and played while SettingsHoldivo has the dialog up. The steps write
  // into locals of the test, which are compared only after that call has returned.
  script_
      .Do("read the fields",
          [&](pu::Form& form) {
            frmSettings& d = Dialog(form);
            fields = {d.txtDecimalPlaces.Text(),
                      d.txtCommission.Text(),
                      d.txtZoom.Text(),
                      d.txtCurrency.Text(),
                      std::to_string(d.chbAutoFit.Value()),
                      std::to_string(d.chbAutoSum.Value()),
                      std::to_string(d.chbFreeze.Value())};
            // Each pair adds the text colour and then the fill, so the first eight expected values
            // read as four such pairs: sample (1, 1) gives 0 and 12632256.
            for (auto [row, column] : {std::pair{1, 1}, {3, 1}, {4, 1}, {8, 1}})
              colours.insert(colours.end(),
                             {d.Sample(row, column).ForeColor(), d.Sample(row, column).BackColor()});
            // Four single values follow the pairs. Samples (6, 5) and (6, 4) lie in the same row
            // but differ in text colour, 128 against 0.
            colours.insert(colours.end(), {d.Sample(5, 1).ForeColor(), d.Sample(6, 5).ForeColor(),
                                           d.Sample(6, 4).ForeColor(), d.Sample(2, 3).BackColor()});
          })
      .Press("cmdCancel");
  pf_->SettingsHoldivo();
  EXPECT_EQ(fields, (std::vector<std::string>{"2", "10", "80", "$", "1", "1", "1"}));
  EXPECT_EQ(colours, (std::vector<std::int32_t>{0, 12632256, 16776960, 16711935, 16711680, 16777215, 255,
                                                16777215, 0, 128, 0, 12632256}));
  EXPECT_TRUE(AllStored().empty());
}

TEST_F(SettingsCommand, DefaultThenSaveStoresEverythingAndTheBuiltInColoursInParameterOrder) {
  // Starting from colours unlike the built-in ones proves that the Default button brings those
  // back; otherwise the stored values could simply be the ones the object already had.
  DistinctColours();
  script_.SelectTab("C1Tab1", "Color Portfolio").Press("cmdDefault").Press("cmdSave");
  pf_->SettingsHoldivo();
  // The comparison covers order as well as content: the seven parameters come first, then the nine
  // colours. A setting added, dropped or moved in the save changes this list.
  EXPECT_EQ(AllStored(), (std::vector<std::string>{
                             "txtCommission=10", "txtDecimalPlaces=2", "txtCurrency=$", "txtZoom=80",
                             "chbAutoFit=1", "chbAutoSum=1", "chbFreeze=1", "TitlePortfolioForeColor=0",
                             "TitlePortfolioBackColor=12632256", "CommonForeColor=16776960",
                             "CommonBackColor=16711935", "GroupForeColor=16711680", "GroupBackColor=16777215",
                             "TickerForeColorP=0", "TickerForeColorM=128", "TotalForeColor=255"}));
  // Saving must also reach the colours held by the portfolio object, not only the store.
  for (std::size_t i = 0; i < std::size(kColourKeys); ++i) EXPECT_EQ(pf_->Colour(i), kColourKeys[i].builtin);
  // The dialog stays loaded, hidden and without an owner.
  frmSettings& dialog = TheSettingsDialog();
  EXPECT_TRUE(dialog.IsLoaded());
  EXPECT_FALSE(dialog.IsShown());
  EXPECT_EQ(dialog.Owner(), nullptr);
}

TEST_F(SettingsCommand, CancelAndTheCloseBoxStoreNothing) {
  Create("P1");
  DistinctColours();
  // Both ways out are tried on the same loaded dialog, so the second pass also shows that leaving
  // by the button did no damage that the close box would reveal.
  for (bool by_frame : {false, true}) {
    SCOPED_TRACE(by_frame);
    // The dialog stays loaded between showings, on the page it was left at.
    script_.SelectTab("C1Tab1", "Parameter Portfolio").SetText("txtDecimalPlaces", "5");
    script_.SelectTab("C1Tab1", "Color Portfolio").Press("cmdDefault");
    if (by_frame)
      script_.CloseByFrame();
    else
      script_.Press("cmdCancel");
    pf_->SettingsHoldivo();
    EXPECT_TRUE(AllStored().empty());
    // DistinctColours gave index 0 the value 0x010101 * 1. Finding it here shows that the Default
    // button changed only the dialog until a save.
    EXPECT_EQ(pf_->Colour(0), 0x010101);
    EXPECT_EQ(FormatOf("P1", "F3"), "0.00");
    EXPECT_EQ(TheSettingsDialog().Owner(), nullptr);
  }
}

TEST_F(SettingsCommand, UncheckedAutoFitIsStoredAsZeroAndSkipsOnlyTheFit) {
  Create("P1");
  for (bool fit : {false, true}) {
    SCOPED_TRACE(fit);
    // Width and zoom are set afresh in each pass to values the save should replace. Without this
    // the second pass would find the zoom already at 80 from the first, and could not tell whether
    // it was applied again.
    Sheet("P1").Range(Variant("B:B"))->SetColumnWidth(Variant(30));
    for (const char* sheet : {"P1", "P1_Transactions", "Total"}) Sheet(sheet).zoom = 100;
    script_.Tick("chbAutoFit", fit).Press("cmdSave");
    pf_->SettingsHoldivo();
    EXPECT_EQ(Stored("chbAutoFit"), fit ? "1" : "0");
    const double width = pa::CDbl(Sheet("P1").Range(Variant("B:B"))->ColumnWidth());
    // The width must still be 30 exactly when the fit was off. With the fit on, any other width
    // passes, as the fitted width depends on the contents.
    EXPECT_EQ(width == 30, !fit) << width;
    for (const char* sheet : {"P1", "P1_Transactions", "Total"}) EXPECT_EQ(Sheet(sheet).zoom, 80) << sheet;
    EXPECT_EQ(Sheet("P1").splitRow, 5);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SettingsCommand, DecimalPlacesAreStoredNonNegativeAndTooManyStoreNothing) {
  Create("P1");
  struct Case {
    const char* entry;
    const char* stored;
    const char* format;
  };
  // More places than a format shows first: nothing at all may be stored by them.
  const Case cases[] = {{"1e9", "(none)", "0.00"}, {"-3", "3", "0.000"}, {"0", "0", "0"}};
  // An entry of -3 loses its sign, is stored as "3" and gives the format "0.000"; 0 gives "0"
  // without a decimal point. The refused entry expects the format the sheet was created with.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::size_t boxes = Boxes().size();
    script_.SetText("txtDecimalPlaces", c.entry).SetText("txtCommission", "7").Press("cmdSave");
    const bool number = std::string(c.stored) != "(none)";
    // Only the refused entry raises a box, so only then is an answer queued. The box count below
    // checks the same thing from the other side.
    if (!number) script_.Answer(pu::vbAbort);
    pf_->SettingsHoldivo();
    EXPECT_EQ(Stored("txtDecimalPlaces"), c.stored);
    EXPECT_EQ(Stored("txtCommission"), number ? "7" : "(none)");
    EXPECT_EQ(State().PortfolioNumberFormat, c.format);
    EXPECT_EQ(FormatOf("P1", "F3"), c.format);
    EXPECT_EQ(FormatOf("P1", "O3"), std::string(c.format) + "%");
    EXPECT_EQ(Boxes().size(), boxes + (number ? 0 : 1));
    EXPECT_EQ(TheSettingsDialog().Owner(), nullptr);
  }
}

TEST_F(SettingsCommand, SaveRefusesACommissionOrZoomThatIsNoNumberAndANegativeCommission) {
  struct Case {
    const char* commission;
    const char* zoom;
    const char* places;
    int message;  // 0: saved
    const char* focus;
  };
  // Decimal places that are no number are refused last, before anything is stored.
  const Case cases[] = {{"abc", "80", "x", 21, "txtCommission"}, {"10", "x", "x", 21, "txtZoom"},
                        {"-1", "80", "x", 22, "txtCommission"},  {"0", "80", "abc", 21, "txtDecimalPlaces"},
                        {"0", "80", "", 21, "txtDecimalPlaces"}, {"0", "80", "2", 0, ""}};
  // The rows fix the order of the checks. The first three also have bad decimal places, yet the
  // message concerns the commission or the zoom. A commission of 0 passes, since only negative
  // ones are refused. The row that saves must stay last, because the rows before it expect an
  // empty store.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.commission) + " " + c.zoom + " " + c.places);
    const std::size_t boxes = Boxes().size();
    std::string focus;
    // All three fields are written in each pass because the dialog stays loaded and would
    // otherwise still hold the entries of the row before.
    script_.SetText("txtCommission", c.commission)
        .SetText("txtZoom", c.zoom)
        .SetText("txtDecimalPlaces", c.places);
    script_.Press("cmdSave");
    // A refusal keeps the dialog open with the focus on the offending field, so the script must
    // answer the box and then cancel. A successful save closes the dialog by itself.
    if (c.message) {
      script_.Answer(pu::vbOK)
          .Do("where the focus is",
              [&](pu::Form& form) { focus = form.ActiveControl() ? form.ActiveControl()->Name() : ""; })
          .Press("cmdCancel");
    }
    pf_->SettingsHoldivo();
    if (c.message) {
      ASSERT_EQ(Boxes().size(), boxes + 1);
      EXPECT_EQ(Boxes().back().prompt, Message(c.message));
      EXPECT_EQ(focus, c.focus);
      EXPECT_EQ(Stored("txtCommission"), "(none)");
      EXPECT_EQ(Stored("txtDecimalPlaces"), "(none)");
    } else {
      EXPECT_EQ(Boxes().size(), boxes);
      EXPECT_EQ(Stored("txtCommission"), "0");
    }
  }
}

TEST_F(SettingsCommand, NewColoursAndFormatShowOnPortfoliosMadeBeforeAndAfter) {
  // P1 exists before the save and P2 is created after it, so the first tests the laying out again
  // and the second the use of the new settings at creation.
  Create("P1");
  // Total's text from the palette's Blue (cell 27), the body fill from its Light Yellow (15).
  script_.SetText("txtDecimalPlaces", "3")
      .SelectTab("C1Tab1", "Color Portfolio")
      .Press("cmdFillColor(5)")
      .Press("L1(27)")
      .Press("cmdFontColor(2)")
      .Press("L1(15)")
      .Press("cmdSave");
  pf_->SettingsHoldivo();
  // Colours hold red in the low byte: 16711680 is 0xFF0000, pure blue, and 10092543 is 0x99FFFF,
  // full red and green with some blue.
  const std::int32_t blue = 16711680, light_yellow = 10092543;
  EXPECT_EQ(Stored("TotalForeColor"), std::to_string(blue));
  EXPECT_EQ(Stored("GroupBackColor"), std::to_string(light_yellow));
  Create("P2");
  for (const char* name : {"P1", "P2"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FormatOf(name, "F3"), "0.000");
    EXPECT_EQ(FormatOf(name, "O3"), "0.000%");
    Ref<ph::Range> total = Sheet(name).Range(Variant(std::string(name) + "Total"));
    EXPECT_EQ(pa::CLng(total->Font()->Color()), blue);
    EXPECT_EQ(pa::CLng(total->Interior()->Color()), light_yellow);
  }
  EXPECT_EQ(FillOf("P1", "G3"), light_yellow);
  EXPECT_EQ(FontOf("Total", "C3"), blue);
  EXPECT_EQ(FontOf("Total", "C6"), blue);
  EXPECT_EQ(FillOf("Total", "A6"), light_yellow);
  EXPECT_EQ(FormatOf("Total", "D6"), "0.000");
  // A new portfolio object must pick up the saved colours too, without the dialog being shown
  // again.
  Ref<CPortfolio> later = NewPortfolio();
  EXPECT_EQ(later->TotalForeColor(), blue);
  EXPECT_EQ(later->GroupBackColor(), light_yellow);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SettingsCommand, AnAbortedReapplicationPutsScreenUpdatingAndTheOwnerBack) {
  for (bool screen : {true, false}) {
    SCOPED_TRACE(screen);
    // No workbook open: laying the settings out fails at once, and the user aborts.
    app_->Workbooks()->Close();
    // Both starting values are tried because the command must put back what it found; one that
    // merely switched updating on would fail the second pass.
    app_->ScreenUpdating = screen;
    script_.SetText("txtZoom", "90").Press("cmdSave").Answer(pu::vbAbort);
    const std::size_t boxes = Boxes().size();
    pf_->SettingsHoldivo();
    EXPECT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(app_->ScreenUpdating, screen);
    // The settings are stored before they are laid out, so aborting the layout does not undo them.
    EXPECT_EQ(Stored("txtZoom"), "90");
    frmSettings& dialog = TheSettingsDialog();
    EXPECT_EQ(dialog.Owner(), nullptr);
    EXPECT_TRUE(dialog.IsLoaded());
    EXPECT_FALSE(dialog.IsShown());
  }
}

}  // namespace
}  // namespace hdvo::testing
