// The options dialog of the clustering add-in: its properties over the items, the scripted
// dialog with its checks and answers, and what it keeps in the registry.
#include "ctvncls/frm_main.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ctvncls/classifier3.h"
#include "marketbook/built_servers.h"
#include "nnaddin/app_settings.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/system/registry.h"
#include "platform/system/servers.h"
#include "platform/system/testing/test_home.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/scripted_driver.h"

namespace ctvncls {
namespace {

namespace pa = platform::automation;
namespace ps = platform::system;
namespace pu = platform::ui;
using pa::Variant;

// Dump opens this key by its full path while Store reaches it through Init("Corvane", "CtvnCls3"),
// so the two spellings must change together.
constexpr const char* kKey = "Software\\Corvane\\CtvnCls3";

// Every value of a section as "NAME TYPE DATA", in the registry's order; empty when the
// section is missing.
std::vector<std::string> Dump(const std::string& section) {
  // A section that does not exist and one that exists without values both give an empty list, so a
  // test that expects emptiness cannot tell them apart.
  std::vector<std::string> lines;
  ps::HKEY key = 0;
  if (ps::RegOpenKeyEx(ps::HKEY_CURRENT_USER, std::string(kKey) + "\\" + section, 0, ps::KEY_READ, &key) !=
      ps::ERROR_SUCCESS)
    return lines;
  // The loop has no count to run to; the first index the registry refuses ends it.
  for (ps::DWORD i = 0;; ++i) {
    std::string name;
    if (ps::RegEnumValue(key, i, &name, nullptr, nullptr, nullptr) != ps::ERROR_SUCCESS) break;
    ps::RegValue value;
    ps::RegReadValue(key, name, &value);
    // Texts come out in quotes and numbers without, so a value saved as "1" and one saved as 1
    // give different lines. A value of another type shows its type number alone, which makes a
    // comparison fail instead of passing on a lookalike.
    if (value.type == ps::REG_SZ)
      lines.push_back(name + " REG_SZ \"" + value.Text() + "\"");
    else if (value.type == ps::REG_DWORD)
      lines.push_back(name + " REG_DWORD " + std::to_string(value.Dword()));
    else
      lines.push_back(name + " type " + std::to_string(value.type));
  }
  ps::RegCloseKey(key);
  return lines;
}

// The tests queue user actions in script_, then show the dialog, and a modal Show plays the queue
// until the dialog hides or closes. Afterwards they look at the dialog's properties, at the items
// behind them and at the registry. Members are destroyed in reverse order of declaration, so
// classifier_ goes first, use_script_ goes before the script_ it refers to, and home_ outlives
// them all.
class FrmMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ps::RegisterServer(marketbook::BuiltServer("Ctvnet6"));
    pa::Err().Clear();
    classifier_.emplace();  // sets the library's error handler up
  }
  // The error object is reached through a global function, so it is cleared after a test as well
  // as before it; a leftover error would otherwise show in the next one.
  void TearDown() override { pa::Err().Clear(); }

  // A dialog of its own, as its owner makes it.
  pa::Ref<frmMain> NewDialog() {
    auto dialog = pa::MakeRef<frmMain>();
    dialog->EndDesign();
    return dialog;
  }
  // The settings class does the writing, and the Variant's type decides the registry type:
  // Variant("99999") becomes a REG_SZ, an Int32 a REG_DWORD. Store what a dialog should find
  // before that dialog is made, since it reads its settings when it loads.
  void Store(const std::string& section, const std::string& key, const Variant& value) {
    nnaddin::CAppSettings settings("test");
    settings.Init("Corvane", "CtvnCls3");
    settings.SaveSetting(section, key, value);
  }
  // Returns the live item, not a copy, so a test can set Ticked or Value behind the property's
  // back and see whether the property follows.
  static pu::OptionItem& Item(frmMain& dialog, const char* key) { return dialog.suiOptions.Item(key); }

  ps::testing::ScopedTestHome home_{"frmmain"};
  pu::ScriptedDriver script_;
  pu::ScopedModalDriver use_script_{script_};
  // Optional, so that SetUp can register the server before the classifier is constructed.
  std::optional<Classifier3> classifier_;
};

TEST_F(FrmMainTest, FirstStartShowsTheDefaults) {
  auto dialog = NewDialog();
  EXPECT_EQ(dialog->Inputs(), "");
  EXPECT_EQ(dialog->Outputs(), "");
  EXPECT_EQ(dialog->Clusters(), "3");
  EXPECT_EQ(dialog->LearningRate(), "0.5");
  EXPECT_EQ(dialog->Epochs(), "100");
  EXPECT_EQ(dialog->InitialWeights(), "0.3");
  EXPECT_EQ(dialog->StartLearningRadius(), "3");
  // The item holds a code and a caption side by side; 3 and the text checked next are the two
  // halves of one default entry.
  EXPECT_EQ(dialog->ActivationFunction(), 3);
  EXPECT_EQ(pa::CStr(Item(*dialog, "ACTIVATIONFUNCTION").Value), "Zero-based Log-Sigmoid Function");
  EXPECT_TRUE(dialog->UseConvex());
  EXPECT_TRUE(dialog->ScaleValues());
  for (const char* heading : {"DATAGROUP", "NNPARAMSGROUP", "OUTPUTGROUP"})
    EXPECT_TRUE(Item(*dialog, heading).Expanded) << heading;
  EXPECT_TRUE(dialog->SplitToOneColumn());
  // 1 stands for one column and 0 for several, the same numbers that are saved as OUTSPLIT.
  EXPECT_EQ(dialog->getOutputOption(), 1);
  EXPECT_TRUE(dialog->DrawCharts() && dialog->CalculateAverages() && dialog->CalculateWeightedAverages() &&
              dialog->CalculateMinimums() && dialog->CalculateMaximums() &&
              dialog->CalculateClusterWeight() && dialog->SetColors() && dialog->SetAutofilter() &&
              dialog->SortByClusters());
  EXPECT_TRUE(Item(*dialog, "TABLETORANGE").Ticked);
  // The design place: the middle of a 1024 x 768 screen at 15 twips a pixel.
  EXPECT_EQ(dialog->Caption(), "Cortivo Clusterizer");
  // The screen is 1024 * 15 = 15360 twips wide, and (15360 - 4545) / 2 = 5407.5 loses its half. In
  // the same way the top is (768 * 15 - 2055) / 2 = 4732.5, cut to 4732.
  EXPECT_FLOAT_EQ(dialog->Left(), 5407);
  EXPECT_FLOAT_EQ(dialog->Top(), 4732);
  EXPECT_FLOAT_EQ(dialog->Width(), 4545);
  EXPECT_FLOAT_EQ(dialog->Height(), 2055);
  // Loading the dialog and reading its properties writes nothing; the defaults stay out of the
  // registry until they are saved.
  EXPECT_TRUE(Dump("values").empty());
}

TEST_F(FrmMainTest, PropertiesReadAndWriteTheirItems) {
  auto dialog = NewDialog();
  // Setter and getter share one overloaded name, so the pointer types of these two fields are what
  // picks the right overload in the table below.
  struct Text {
    void (frmMain::*set)(const std::string&);
    std::string (frmMain::*get)() const;
    const char* key;
  };
  for (const Text& t :
       {Text{&frmMain::Inputs, &frmMain::Inputs, "INPUTS"},
        Text{&frmMain::Outputs, &frmMain::Outputs, "OUTPUTS"},
        Text{&frmMain::Clusters, &frmMain::Clusters, "CLUSTERS"},
        Text{&frmMain::LearningRate, &frmMain::LearningRate, "LEARNINGRATE"},
        Text{&frmMain::Epochs, &frmMain::Epochs, "EPOCHS"},
        Text{&frmMain::InitialWeights, &frmMain::InitialWeights, "INITIALWEIGHTS"},
        Text{&frmMain::StartLearningRadius, &frmMain::StartLearningRadius, "STARTLEARNINGRADIUS"}}) {
    (dialog.get()->*t.set)(std::string("Data!") + t.key);
    // The text is no number, yet CLUSTERS or EPOCHS takes it: the setters put down what they get,
    // and the range checks belong to edits made by the user.
    EXPECT_EQ(pa::CStr(Item(*dialog, t.key).Value), std::string("Data!") + t.key);
    // Written as a Double and read back as a text, which shows that the getter converts whatever
    // type the item holds.
    Item(*dialog, t.key).Value = Variant(12.5);
    EXPECT_EQ((dialog.get()->*t.get)(), "12.5") << t.key;
  }
  dialog->UseConvex(false);
  dialog->ScaleValues(false);
  EXPECT_FALSE(Item(*dialog, "USECONVEX").Ticked || Item(*dialog, "SCALEVALUES").Ticked);
  EXPECT_FALSE(dialog->UseConvex() || dialog->ScaleValues());

  struct Report {
    bool (frmMain::*get)() const;
    const char* key;
  };
  for (const Report& r :
       {Report{&frmMain::DrawCharts, "DRAWCHARTS"}, Report{&frmMain::CalculateAverages, "AVERAGES"},
        Report{&frmMain::CalculateWeightedAverages, "WEIGHTEDAVERAGES"},
        Report{&frmMain::CalculateMinimums, "MINIMUMS"}, Report{&frmMain::CalculateMaximums, "MAXIMUMS"},
        Report{&frmMain::CalculateClusterWeight, "CLUSTERWEIGHTS"}, Report{&frmMain::SetColors, "SETCOLORS"},
        Report{&frmMain::SetAutofilter, "AUTOFILTER"}, Report{&frmMain::SortByClusters, "SORTCLUSTERS"}}) {
    // At this moment the other report items are still ticked or ticked again, so a getter tied to
    // a wrong key would return true here and be caught.
    Item(*dialog, r.key).Ticked = false;
    EXPECT_FALSE((dialog.get()->*r.get)()) << r.key;
    Item(*dialog, r.key).Ticked = true;
    EXPECT_TRUE((dialog.get()->*r.get)()) << r.key;
  }

  // Only a ticked "to multiple columns" gives 0, whatever "to one column" shows.
  struct Split {
    // Both ticks are set from code, which does not untick the partner as a user's click does; that
    // is how the pair true, true can come about.
    bool multiple, one;
    std::int32_t option;
  };
  for (const Split& s :
       {Split{true, false, 0}, Split{true, true, 0}, Split{false, false, 1}, Split{false, true, 1}}) {
    Item(*dialog, "SPLITMULTIPLE").Ticked = s.multiple;
    Item(*dialog, "SPLITONE").Ticked = s.one;
    EXPECT_EQ(dialog->getOutputOption(), s.option);
    // The two properties must agree in every combination. With both ticked, for example, the
    // option is 0 and SplitToOneColumn is false.
    EXPECT_EQ(dialog->SplitToOneColumn(), s.option == 1);
  }

  // A code shows its entry's caption; one without an entry leaves the caption and is returned.
  dialog->ActivationFunction(2);
  EXPECT_EQ(pa::CStr(Item(*dialog, "ACTIVATIONFUNCTION").Value), "Hyperbolic tangent function");
  // The code keeps the type it was set with. A number set here is a Long and is later saved as a
  // REG_DWORD, while a choice from the list carries a text code and is saved as a REG_SZ.
  EXPECT_EQ(Item(*dialog, "ACTIVATIONFUNCTION").Code.Type(), pa::VarType::Long);
  for (std::int32_t code : {0, 5}) {
    dialog->ActivationFunction(code);
    EXPECT_EQ(pa::CStr(Item(*dialog, "ACTIVATIONFUNCTION").Value), "Hyperbolic tangent function");
    EXPECT_EQ(dialog->ActivationFunction(), code);
  }
}

TEST_F(FrmMainTest, TypedNumbersAreCheckedAndStoredAsNumbers) {
  // A row is one edit typed by the user; for a refused edit the stored field stays empty and is
  // not looked at.
  struct Case {
    const char* key;
    const char* typed;
    bool accepted;
    Variant stored;  // after an accepted edit
  };
  // The three whole-number items round halves to the even neighbour, so 2.5 is stored as 2 and 3.5
  // as 4. They refuse 1 and accept 2. The two fractional items keep a Double and refuse values too
  // close to 0 or to 1, as well as 1 itself.
  const Case cases[] = {
      {"EPOCHS", "1", false, {}},
      {"EPOCHS", "2", true, std::int32_t{2}},
      {"EPOCHS", "2.5", true, std::int32_t{2}},
      {"EPOCHS", "99999", false, {}},
      {"CLUSTERS", "1", false, {}},
      {"CLUSTERS", "2", true, std::int32_t{2}},
      {"CLUSTERS", "2.5", true, std::int32_t{2}},
      {"CLUSTERS", "3.5", true, std::int32_t{4}},
      {"STARTLEARNINGRADIUS", "1", false, {}},
      {"STARTLEARNINGRADIUS", "2", true, std::int32_t{2}},
      {"STARTLEARNINGRADIUS", "2.5", true, std::int32_t{2}},
      {"STARTLEARNINGRADIUS", "x", false, {}},
      {"LEARNINGRATE", "1", false, {}},
      {"LEARNINGRATE", "0.5", true, 0.5},
      {"LEARNINGRATE", "0.00001", false, {}},
      {"INITIALWEIGHTS", "0.99999", false, {}},
      {"INITIALWEIGHTS", "0.25", true, 0.25},
  };
  for (const Case& c : cases) {
    // A new dialog for each row, so that every edit starts from the default and not from the row
    // before.
    auto dialog = NewDialog();
    const std::string before = pa::CStr(Item(*dialog, c.key).Value);
    // The driver is shared by all rows and goes on counting, so only the difference across one
    // Show says anything.
    const int beeps = script_.Beeps();
    // The steps have to be queued before Show, because Show does not return until CLOSE has hidden
    // the dialog.
    script_.EditItem("suiOptions", c.key, c.typed).ClickItem("suiButtons", "CLOSE");
    dialog->Show(pu::vbModal);
    const Variant& value = Item(*dialog, c.key).Value;
    if (c.accepted) {
      // The type is compared apart from the text, since a Long 2 and a typed "2" would read the
      // same through CStr.
      EXPECT_EQ(value.Type(), c.stored.Type()) << c.key << " " << c.typed;
      EXPECT_EQ(pa::CStr(value), pa::CStr(c.stored)) << c.key << " " << c.typed;
      EXPECT_EQ(script_.Beeps(), beeps) << c.key << " " << c.typed;
    } else {
      // A refused edit puts the former value back and beeps once; it opens no message box that the
      // script would have to answer.
      EXPECT_EQ(pa::CStr(value), before) << c.key << " " << c.typed;
      EXPECT_EQ(script_.Beeps(), beeps + 1) << c.key << " " << c.typed;
    }
  }
  // The ranges are never checked.
  auto dialog = NewDialog();
  // "1" is no cell reference, but the dialog takes it as typed.
  script_.EditItem("suiOptions", "INPUTS", "1").ClickItem("suiButtons", "CLOSE");
  dialog->Show(pu::vbModal);
  EXPECT_EQ(dialog->Inputs(), "1");
}

TEST_F(FrmMainTest, ClusterizeSavesEverythingAndAnswersClassify) {
  // Without a host to read ranges from, the clustering is refused after the save.
  script_.EditItem("suiOptions", "CLUSTERS", "4").ClickItem("suiButtons", "CLASSIFY").Answer(pu::vbOK);
  // The dialog itself was answered with CLASSIFY; the classifier turns that into INVALIDDATA after
  // the message box, for which the script holds the final vbOK.
  EXPECT_EQ(classifier_->ShowMainForm(), "INVALIDDATA");
  // The order is the order of saving, and the indexes used further down (9, 10, 13 and 23) count
  // along this list. Edits and ticks are saved as texts, even CLUSTERS, whose accepted edit is a
  // Long, while the headings and the split are saved as numbers.
  const std::vector<std::string> values = {"INPUTS REG_SZ \"\"",
                                           "OUTPUTS REG_SZ \"\"",
                                           "CLUSTERS REG_SZ \"4\"",
                                           "LEARNINGRATE REG_SZ \"0.5\"",
                                           "EPOCHS REG_SZ \"100\"",
                                           "INITIALWEIGHTS REG_SZ \"0.3\"",
                                           "STARTLEARNINGRADIUS REG_SZ \"3\"",
                                           "USECONVEX REG_SZ \"1\"",
                                           "SCALEVALUES REG_SZ \"1\"",
                                           "ACTIVATIONFUNCTION REG_SZ \"3\"",
                                           "DATAGROUP REG_DWORD 1",
                                           "NNPARAMSGROUP REG_DWORD 1",
                                           "OUTPUTGROUP REG_DWORD 1",
                                           "OUTSPLIT REG_DWORD 1",
                                           "AUTOFILTER REG_SZ \"1\"",
                                           "DRAWCHARTS REG_SZ \"1\"",
                                           "AVERAGES REG_SZ \"1\"",
                                           "WEIGHTEDAVERAGES REG_SZ \"1\"",
                                           "MINIMUMS REG_SZ \"1\"",
                                           "MAXIMUMS REG_SZ \"1\"",
                                           "CLUSTERWEIGHTS REG_SZ \"1\"",
                                           "SETCOLORS REG_SZ \"1\"",
                                           "SORTCLUSTERS REG_SZ \"1\"",
                                           "TABLETORANGE REG_SZ \"1\""};
  EXPECT_EQ(Dump("values"), values);
  // The window is saved in twips under its own section, here with the centred place of the design
  // because nothing moved it.
  EXPECT_EQ(Dump("window"), (std::vector<std::string>{"left REG_DWORD 5407", "top REG_DWORD 4732",
                                                      "width REG_DWORD 4545", "height REG_DWORD 2055"}));

  // A choice from the list stores its entry's code (a text); a code set as a number is stored
  // as a number. Headings, ticks and the split follow the user.
  script_.ChooseEntry("suiOptions", "ACTIVATIONFUNCTION", "Log-Sigmoid Function")
      .ClickItem("suiOptions", "DATAGROUP")
      .ClickItem("suiOptions", "SPLITMULTIPLE")
      .ClickItem("suiOptions", "TABLETORANGE")
      .ClickItem("suiButtons", "CLASSIFY")
      .Answer(pu::vbOK);
  EXPECT_EQ(classifier_->ShowMainForm(), "INVALIDDATA");
  std::vector<std::string> chosen = Dump("values");
  // An assertion that stops the test, because the fixed indexes below would run past the end of a
  // shorter list.
  ASSERT_EQ(chosen.size(), values.size());
  EXPECT_EQ(chosen[9], "ACTIVATIONFUNCTION REG_SZ \"4\"");
  // The heading was open, so one click folds it, and 0 is saved for it.
  EXPECT_EQ(chosen[10], "DATAGROUP REG_DWORD 0");
  EXPECT_EQ(chosen[13], "OUTSPLIT REG_DWORD 0");
  EXPECT_EQ(chosen[23], "TABLETORANGE REG_SZ \"0\"");

  // This dialog loads what the two runs above saved, and then gets its code as a number instead of
  // by a choice from the list.
  auto dialog = NewDialog();
  dialog->ActivationFunction(2);
  // No answer is queued after the click: shown without the classifier, the dialog saves and hides,
  // and no clustering follows that could put up a message.
  script_.ClickItem("suiButtons", "CLASSIFY");
  dialog->Show(pu::vbModal);
  // The value changes from REG_SZ to REG_DWORD but keeps its place, so it is still found at index
  // 9.
  EXPECT_EQ(Dump("values")[9], "ACTIVATIONFUNCTION REG_DWORD 2");
}

TEST_F(FrmMainTest, CloseKeepsTheEditsInTheHiddenDialogAndSavesTheWindowOnly) {
  auto dialog = NewDialog();
  // DEFAULTS comes after the edit on purpose: the link does not reset the number of clusters, so
  // the 5 has to survive it.
  script_.EditItem("suiOptions", "CLUSTERS", "5")
      .ClickItem("suiOptions", "DEFAULTS")
      .ClickItem("suiButtons", "CLOSE");
  dialog->Show(pu::vbModal);
  EXPECT_EQ(dialog->Answer(), "CLOSE");
  EXPECT_TRUE(Dump("values").empty());
  // Left, top, width and height. CLOSE saves these four although it leaves the values section
  // empty.
  EXPECT_EQ(Dump("window").size(), 4u);
  EXPECT_EQ(dialog->Clusters(), "5");

  // A later Clusterize in the same dialog saves them.
  script_.ClickItem("suiButtons", "CLASSIFY");
  // CLOSE only hid the dialog, so this Show goes on with the same items and the typed 5 instead of
  // reading the settings again.
  dialog->Show(pu::vbModal);
  EXPECT_EQ(dialog->Answer(), "CLASSIFY");
  // With at(), an empty list throws an exception here rather than being read out of bounds.
  EXPECT_EQ(Dump("values").at(2), "CLUSTERS REG_SZ \"5\"");
}

TEST_F(FrmMainTest, BrowseHidesWithoutSavingAndKeepsEveryValue) {
  // Browsing ends the modal Show with the item's key as the answer, so that the owner can let the
  // user pick a range and then show the dialog again.
  script_.EditItem("suiOptions", "CLUSTERS", "6")
      .ClickItem("suiOptions", "DRAWCHARTS")
      .ChooseEntry("suiOptions", "ACTIVATIONFUNCTION", "Threshold function")
      .BrowseItem("suiOptions", "INPUTS");
  EXPECT_EQ(classifier_->ShowMainForm(), "INPUTS");
  // Unlike CLOSE, a browse does not save the window's place either.
  EXPECT_TRUE(Dump("values").empty() && Dump("window").empty());
  // The owner hands the picked range to the hidden dialog, which still holds the unsaved edits.
  classifier_->CellInputs("Data!B2:C41");

  script_.BrowseItem("suiOptions", "OUTPUTS");
  EXPECT_EQ(classifier_->ShowMainForm(), "OUTPUTS");
  classifier_->CellOutputs("Data!D2");

  // Shown again, the dialog holds what was typed and what the owner set.
  script_.Do("look", [](pu::Form& form) {
    auto& dialog = static_cast<frmMain&>(form);
    EXPECT_EQ(dialog.Clusters(), "6");
    EXPECT_FALSE(dialog.DrawCharts());
    // The entry "Threshold function" chosen in the first round has the code 1.
    EXPECT_EQ(dialog.ActivationFunction(), 1);
    EXPECT_EQ(dialog.Inputs(), "Data!B2:C41");
    EXPECT_EQ(dialog.Outputs(), "Data!D2");
  });
  script_.ClickItem("suiButtons", "CLOSE");
  EXPECT_EQ(classifier_->ShowMainForm(), "CLOSE");
  // The checks in the "look" step run only if the driver reaches it, so a queue with nothing left
  // is the proof that they were made.
  EXPECT_EQ(script_.Pending(), 0u);
}

TEST_F(FrmMainTest, AFrameCloseAnswersCloseAndTheNextShowLoadsAfresh) {
  // 7 differs from the default 3 and from the edited 5, so the value read at the end tells which
  // of the three sources it came from.
  Store("values", "CLUSTERS", Variant("7"));
  auto dialog = NewDialog();
  script_.EditItem("suiOptions", "CLUSTERS", "5").EditItem("suiOptions", "INPUTS", "A1:B9").CloseByFrame();
  dialog->Show(pu::vbModal);
  EXPECT_FALSE(dialog->IsLoaded());
  // Reading the answer must not load the dialog again, which is why IsLoaded is checked on both
  // sides of it. The value properties do load it.
  EXPECT_EQ(dialog->Answer(), "CLOSE");
  EXPECT_FALSE(dialog->IsLoaded());
  // The frame's close button skips the save of the window's place that the CLOSE button makes.
  EXPECT_TRUE(Dump("window").empty());
  // The next use loads it from the settings: the edits are gone.
  EXPECT_EQ(dialog->Clusters(), "7");
  EXPECT_EQ(dialog->Inputs(), "");

  script_.CloseByFrame();
  EXPECT_EQ(classifier_->ShowMainForm(), "CLOSE");
  // The classifier's dialog was unloaded by the frame close above; this set loads it afresh, and
  // the next frame close drops "X1" along with it. INPUTS was not stored, so the last read gives
  // an empty text.
  classifier_->CellInputs("X1");
  script_.CloseByFrame();
  EXPECT_EQ(classifier_->ShowMainForm(), "CLOSE");
  EXPECT_EQ(classifier_->CellInputs(), "");
}

TEST_F(FrmMainTest, StoredValuesOutOfRangeAreReplacedAtLoad) {
  // One bad value of each kind: a text number too high for EPOCHS, a number too low for CLUSTERS,
  // and a text that is no number for LEARNINGRATE. Each gives way to its own default and leaves
  // the others as they are.
  Store("values", "EPOCHS", Variant("99999"));
  Store("values", "CLUSTERS", Variant(std::int32_t{0}));
  Store("values", "LEARNINGRATE", Variant("x"));
  Store("values", "INITIALWEIGHTS", Variant("0.2"));
  Store("values", "STARTLEARNINGRADIUS", Variant("2.5"));
  Store("values", "INPUTS", Variant("anything at all"));
  Store("values", "USECONVEX", Variant("0"));
  Store("values", "MINIMUMS", Variant("0"));
  Store("values", "ACTIVATIONFUNCTION", Variant(std::int32_t{4}));
  Store("values", "OUTSPLIT", Variant(std::int32_t{0}));
  Store("values", "DATAGROUP", Variant(std::int16_t{0}));
  // A 2 folds the heading just as 0 does, so a heading is not opened by any number other than 0.
  Store("values", "NNPARAMSGROUP", Variant(std::int16_t{2}));
  // Left and height are stored without top and width, to show that each of the four is read on its
  // own.
  Store("window", "left", Variant(std::int32_t{100}));
  Store("window", "height", Variant(std::int32_t{3000}));
  auto dialog = NewDialog();
  EXPECT_EQ(dialog->Epochs(), "100");
  EXPECT_EQ(dialog->Clusters(), "3");
  EXPECT_EQ(dialog->LearningRate(), "0.5");
  EXPECT_EQ(dialog->InitialWeights(), "0.2");
  // Loading checks the range but does not round: the stored 2.5 stays, whereas the same text typed
  // by the user becomes 2.
  EXPECT_EQ(dialog->StartLearningRadius(), "2.5");
  EXPECT_EQ(dialog->Inputs(), "anything at all");
  EXPECT_FALSE(dialog->UseConvex());
  EXPECT_FALSE(dialog->CalculateMinimums());
  // MAXIMUMS was not stored, so it keeps its default beside the stored MINIMUMS.
  EXPECT_TRUE(dialog->CalculateMaximums());
  EXPECT_EQ(dialog->ActivationFunction(), 4);
  EXPECT_EQ(pa::CStr(Item(*dialog, "ACTIVATIONFUNCTION").Value), "Log-Sigmoid Function");
  EXPECT_EQ(dialog->getOutputOption(), 0);
  EXPECT_FALSE(Item(*dialog, "DATAGROUP").Expanded);
  EXPECT_FALSE(Item(*dialog, "NNPARAMSGROUP").Expanded);
  EXPECT_TRUE(Item(*dialog, "OUTPUTGROUP").Expanded);
  EXPECT_FLOAT_EQ(dialog->Left(), 100);
  // The top still comes from the design height. Centring the stored height of 3000 would give
  // (11520 - 3000) / 2 = 4260 instead.
  EXPECT_FLOAT_EQ(dialog->Top(), 4732);
  EXPECT_FLOAT_EQ(dialog->Height(), 3000);
  // The replacements reach the registry only at the next Clusterize.
  EXPECT_EQ(Dump("values").at(0), "EPOCHS REG_SZ \"99999\"");

  // A code without an entry keeps the default caption; a split other than 0 and 1 the design.
  Store("values", "ACTIVATIONFUNCTION", Variant(std::int32_t{0}));
  Store("values", "OUTSPLIT", Variant(std::int32_t{7}));
  auto other = NewDialog();
  // The code is kept although no entry matches it, so here the caption shown and the code returned
  // belong to different entries.
  EXPECT_EQ(other->ActivationFunction(), 0);
  EXPECT_EQ(pa::CStr(Item(*other, "ACTIVATIONFUNCTION").Value), "Zero-based Log-Sigmoid Function");
  EXPECT_EQ(other->getOutputOption(), 1);
}

TEST_F(FrmMainTest, AStoredBooleanThatIsNoNumberIsReportedAndReadsFalse) {
  Store("values", "SCALEVALUES", Variant("x"));
  // Queued before the dialog is made, because the message comes up modally while the settings load
  // and needs its answer waiting.
  script_.ClickItem("suiButtons", "IGNORE");
  auto dialog = NewDialog();
  EXPECT_FALSE(dialog->ScaleValues());
  // The load goes on after IGNORE, and the remaining settings get their usual values.
  EXPECT_TRUE(dialog->UseConvex());
  // One bad value gives one message. The assertion also guards the History()[0] below.
  ASSERT_EQ(script_.History().size(), 1u);
  EXPECT_EQ(script_.History()[0].form, "frmErrorMessage");
  // The message has to name the routine that failed; the rest of its wording is left open.
  EXPECT_NE(script_.History()[0].Text("txtErrorMessage").find("CtvnClass3.frmMain.GetBooleanSetting"),
            std::string::npos);
}

TEST_F(FrmMainTest, OptionButtonsAndTheDefaultsLink) {
  auto dialog = NewDialog();
  // The two split items act as option buttons: a click ticks one and unticks the other, and a
  // second click on the ticked one leaves it ticked, unlike the check items. Every item the
  // DEFAULTS link resets is moved off its default first, along with some that it must leave alone.
  script_.ClickItem("suiOptions", "SPLITONE")
      .Do("one column",
          [](pu::Form& form) {
            auto& d = static_cast<frmMain&>(form);
            EXPECT_TRUE(d.suiOptions.Item("SPLITONE").Ticked);
            EXPECT_FALSE(d.suiOptions.Item("SPLITMULTIPLE").Ticked);
          })
      .ClickItem("suiOptions", "SPLITMULTIPLE")
      .ClickItem("suiOptions", "SPLITMULTIPLE")
      .EditItem("suiOptions", "LEARNINGRATE", "0.7")
      .EditItem("suiOptions", "EPOCHS", "50")
      .EditItem("suiOptions", "INITIALWEIGHTS", "0.2")
      .EditItem("suiOptions", "STARTLEARNINGRADIUS", "5")
      .EditItem("suiOptions", "CLUSTERS", "7")
      .EditItem("suiOptions", "OUTPUTS", "Data!D2")
      .ClickItem("suiOptions", "USECONVEX")
      .ClickItem("suiOptions", "SCALEVALUES")
      .ClickItem("suiOptions", "AUTOFILTER")
      .ChooseEntry("suiOptions", "ACTIVATIONFUNCTION", "Hyperbolic tangent function")
      .Do("chosen", [](pu::Form& form) { EXPECT_EQ(static_cast<frmMain&>(form).ActivationFunction(), 2); })
      .ClickItem("suiOptions", "DEFAULTS")
      .ClickItem("suiButtons", "CLOSE");
  dialog->Show(pu::vbModal);
  // The split is outside the reach of DEFAULTS, and so are the clusters, the ranges and the report
  // ticks checked further down.
  EXPECT_EQ(dialog->getOutputOption(), 0);
  EXPECT_FALSE(dialog->SplitToOneColumn());
  EXPECT_EQ(dialog->LearningRate(), "0.5");
  EXPECT_EQ(dialog->Epochs(), "100");
  EXPECT_EQ(dialog->InitialWeights(), "0.3");
  EXPECT_EQ(dialog->StartLearningRadius(), "3");
  EXPECT_TRUE(dialog->UseConvex() && dialog->ScaleValues());
  EXPECT_EQ(dialog->ActivationFunction(), 3);
  EXPECT_EQ(pa::CStr(Item(*dialog, "ACTIVATIONFUNCTION").Value), "Zero-based Log-Sigmoid Function");
  EXPECT_EQ(dialog->Clusters(), "7");
  EXPECT_EQ(dialog->Outputs(), "Data!D2");
  EXPECT_FALSE(dialog->SetAutofilter());
  // DEFAULTS changes the items in the dialog and not the registry.
  EXPECT_TRUE(Dump("values").empty());
}

TEST_F(FrmMainTest, TheValueFieldsFollowTheWindowsWidth) {
  struct Case {
    // Stored as the window's width before the dialog loads. An item's width is the window's less a
    // fixed share: for LEARNINGRATE 6000 - 630 = 5370 and 1000 - 630 = 370. For INPUTS 1000 - 1485
    // is negative, so it stays at 3060, which is the design's 4545 - 1485.
    float width;
    // LEARNINGRATE, INITIALWEIGHTS, STARTLEARNINGRADIUS, ACTIVATIONFUNCTION, INPUTS, USECONVEX
    float widths[6];
  };
  // In the order of Case::widths; the loop below pairs the two arrays by index.
  const char* keys[] = {"LEARNINGRATE",       "INITIALWEIGHTS", "STARTLEARNINGRADIUS",
                        "ACTIVATIONFUNCTION", "INPUTS",         "USECONVEX"};
  // A narrow window: the widths that would come out negative are skipped and keep the design's.
  for (const Case& c :
       {Case{6000, {5370, 5040, 5505, 5400, 4515, 3900}}, Case{1000, {370, 40, 505, 400, 3060, 2445}}}) {
    Store("window", "width", Variant(static_cast<std::int32_t>(c.width)));
    auto dialog = NewDialog();
    EXPECT_FLOAT_EQ(dialog->Width(), c.width);
    EXPECT_FLOAT_EQ(dialog->suiOptions.Width(), c.width);
    for (int i = 0; i < 6; ++i)
      EXPECT_FLOAT_EQ(Item(*dialog, keys[i]).Width(), c.widths[i]) << c.width << " " << keys[i];
  }
}

TEST_F(FrmMainTest, UnloadfrmMainLetsTheDialogGo) {
  classifier_->CellInputs("Data!B2:C3");
  EXPECT_EQ(classifier_->CellInputs(), "Data!B2:C3");
  classifier_->UnloadfrmMain();
  try {
    // After the release a plain property passes the automation error on with its own number.
    classifier_->CellInputs();
    ADD_FAILURE() << "CellInputs after UnloadfrmMain";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), pa::errnum::ObjectNotSet);
  }
  try {
    // ShowMainForm goes through the error handler instead: the caller gets the component's number
    // and the routine as the source, and the original error survives only as text within the
    // description.
    classifier_->ShowMainForm();
    ADD_FAILURE() << "ShowMainForm after UnloadfrmMain";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), static_cast<std::int32_t>(0x80040000u) + 100);
    EXPECT_EQ(e.Description(),
              "Classifier3 component failure: Object variable or With block variable not set");
    EXPECT_EQ(e.Source(), "CtvnClass3.Classifier3.ShowMainForm");
  }
}

}  // namespace
}  // namespace ctvncls
