// The prediction dialog, driven by a scripted user: its first use, the checks on typed numbers,
// the activation list, what a hide stores in the registry and what the next dialog restores.
#include "ctvnptr/frm_main.h"

#include "platform/system/registry.h"
#include "platform/ui/screen.h"
#include "predictor_test_support.h"

namespace ctvnptr {
namespace {

namespace pa = platform::automation;
namespace ps = platform::system;
using pa::Variant;
using testing::PredictorTest;

using DialogTest = PredictorTest;

// Every value of a section of the dialog's settings: "name=REG_SZ text" or "name=REG_DWORD n".
std::string Section(const std::string& section) {
  // Lists the values in the order of the registry's enumeration, so expected texts depend on that
  // order too. A key that does not exist gives "(none)", while an existing but empty one gives an
  // empty text.
  ps::HKEY key = 0;
  if (ps::RegOpenKeyEx(ps::HKEY_CURRENT_USER, "Software\\Corvane\\CtvnPtr3\\" + section, 0, ps::KEY_READ,
                       &key) != ps::ERROR_SUCCESS)
    return "(none)";
  std::string dump;
  // The index runs until the enumeration fails, which is how the end of the list shows itself.
  for (ps::DWORD i = 0;; ++i) {
    std::string name;
    if (ps::RegEnumValue(key, i, &name, nullptr, nullptr, nullptr) != ps::ERROR_SUCCESS) break;
    ps::RegValue value;
    ps::RegReadValue(key, name, &value);
    if (!dump.empty()) dump += "; ";
    // Anything other than a DWORD is printed as REG_SZ, so a third type would not stand out in the
    // dump.
    dump += name + (value.type == ps::REG_DWORD ? "=REG_DWORD " + std::to_string(value.Dword())
                                                : "=REG_SZ " + value.Text());
  }
  ps::RegCloseKey(key);
  return dump;
}

// Goes through CStr so that numbers and texts can be compared with the same kind of literal.
std::string Shown(frmMain& d, const char* key) { return pa::CStr(d.suiNN.Item(key).Value); }

// Reads the dialog before it has been shown: the defaults must be in place as soon as Dialog()
// returns.
TEST_F(DialogTest, FirstUseShowsTheDefaultsCentred) {
  Predictor3 p;
  frmMain& d = *p.Dialog();
  EXPECT_EQ(d.Caption(), "Cortivo Predictor");
  const std::pair<const char*, const char*> values[] = {{"INITWEIGHTS", "0.3"},
                                                        {"LEARNINGRATE", "0.3"},
                                                        {"MOMENTUM", "0.6"},
                                                        {"WEIGHTDELTA", "0.0001"},
                                                        {"EPOCHS", "10000"},
                                                        {"NEURONSCOUNT", "0"},
                                                        {"INPUTS", ""},
                                                        {"OUTPUTS", ""},
                                                        {"TFTYPE", "Zero-based Log-sigmoid function"}};
  for (auto [key, text] : values) EXPECT_EQ(Shown(d, key), text) << key;
  EXPECT_EQ(d.ActivationFunction(), 3);
  EXPECT_TRUE(d.ScaleValues());
  EXPECT_TRUE(d.suiNN.Item("SHOWPROCESS").Ticked);
  EXPECT_TRUE(d.suiNN.Item("OPTIONS").Expanded);
  EXPECT_EQ(d.PredictInputs(), "");
  // Half of what the screen leaves over: (15360 - 4650) / 2 = 5355 and (11520 - 5940) / 2 = 2790,
  // the numbers that the hide test finds in the registry.
  EXPECT_EQ(d.Left(), (15360 - 4650) / 2);
  EXPECT_EQ(d.Top(), (11520 - 5940) / 2);
  EXPECT_EQ(d.Width(), 4650);
  EXPECT_EQ(d.Height(), 5940);
  EXPECT_FALSE(d.suiNNButtons.Item("CLOSE").Visible);
  EXPECT_EQ(d.suiNNButtons.DisplayText(), "New; Start training; Save; Load");
  EXPECT_EQ(d.suiPredictButtons.DisplayText(), "Predict; Close");
  script_.CloseByFrame();
  EXPECT_EQ(p.ShowMainForm(), "CLOSE");
  // Closing by the frame hides the dialog but keeps it loaded, so its values can still be read.
  EXPECT_TRUE(d.IsLoaded());
  EXPECT_FALSE(d.IsShown());
}

// The rows share one dialog, and a refused entry is expected to show the value that stood before
// it: 0 epochs after 1 shows 1, and 1000000 after 999999 shows 999999. Changing the order of the
// rows can therefore change what is right.
TEST_F(DialogTest, TypedNumbersAreCheckedWithInclusiveBounds) {
  Predictor3 p;
  frmMain& d = *p.Dialog();
  struct Case {
    const char* key;
    const char* typed;
    const char* shown;  // afterwards
  };
  const Case cases[] = {
      {"EPOCHS", "1", "1"},
      {"EPOCHS", "0", "1"},
      {"EPOCHS", "999999", "999999"},
      {"EPOCHS", "1000000", "999999"},
      {"MOMENTUM", "0", "0"},
      {"WEIGHTDELTA", "0.0000001", "0.0001"},
      {"WEIGHTDELTA", "", "0.0001"},
      {"INITWEIGHTS", "0.999999", "0.999999"},
      {"INITWEIGHTS", "1", "0.999999"},
      {"LEARNINGRATE", "abc", "0.3"},
      {"NEURONSCOUNT", "0", "0"},
      {"NEURONSCOUNT", "-1", "0"},
  };
  for (const Case& c : cases) {
    // The case is captured by copy, because the loop variable is gone by the time the queued check
    // runs.
    script_.EditItem("suiNN", c.key, c.typed).Do("check", [&, c](platform::ui::Form&) {
      EXPECT_EQ(Shown(d, c.key), c.shown) << c.key << " " << c.typed;
    });
  }
  script_.CloseByFrame();
  EXPECT_EQ(p.ShowMainForm(), "CLOSE");
  EXPECT_EQ(script_.Pending(), 0u);
  // Correcting an entry is silent.
  EXPECT_EQ(script_.Beeps(), 0);
}

TEST_F(DialogTest, ActivationChoice) {
  Predictor3 p;
  frmMain& d = *p.Dialog();
  for (std::int32_t bad : {0, 6, -1}) {
    // Choosing another function first makes sure that the default seen below comes from the bad
    // code and not from the pass before.
    d.ActivationFunction(FUNC_TANH);
    d.ActivationFunction(bad);
    EXPECT_EQ(Shown(d, "TFTYPE"), "Zero-based Log-sigmoid function") << bad;
    EXPECT_EQ(d.ActivationFunction(), 3) << bad;
  }
  d.ActivationFunction(FUNC_EXP11);
  EXPECT_EQ(Shown(d, "TFTYPE"), "Bipolar sigmoid function");
  script_.ChooseEntry("suiNN", "TFTYPE", "Log-sigmoid function").CloseByFrame();
  p.ShowMainForm();
  EXPECT_EQ(d.ActivationFunction(), FUNC_EXP);
  // A caption matching no entry keeps the code.
  d.suiNN.Item("TFTYPE").Value = "Something else";
  // Takes the code from the caption shown; with no matching entry the earlier choice must survive.
  d.UpdateActivationCode();
  EXPECT_EQ(d.ActivationFunction(), FUNC_EXP);
}

// A browse click hides the dialog and ends ShowMainForm with a word for the field. That hide has
// to store the window and both lists, even though the user has not closed anything.
TEST_F(DialogTest, HideStoresTheWindowAndTheOptions) {
  Predictor3 p;
  script_.EditItem("suiNN", "EPOCHS", "250")
      .ChooseEntry("suiNN", "TFTYPE", "Hyperbolic tangent function")
      .ClickItem("suiNN", "OPTIONS")  // collapsed
      .EditItem("suiPredict", "OUTPUTS", "Data!C2")
      .BrowseItem("suiNN", "INPUTS");
  EXPECT_EQ(p.ShowMainForm(), "TRAININGINPUTS");
  // Left and top are those of the centred window, since nothing has moved it.
  EXPECT_EQ(Section("window"),
            "left=REG_DWORD 5355; top=REG_DWORD 2790; width=REG_DWORD 4650; height=REG_DWORD 5940");
  // OPTIONS is a DWORD that tells whether the group is expanded, here 0 after the click. The other
  // entries are stored as text, the ticks among them as 1.
  EXPECT_EQ(
      Section("nnvalues"),
      "OPTIONS=REG_DWORD 0; INITWEIGHTS=REG_SZ 0.3; LEARNINGRATE=REG_SZ 0.3; MOMENTUM=REG_SZ 0.6; "
      "WEIGHTDELTA=REG_SZ 0.0001; EPOCHS=REG_SZ 250; TFTYPE=REG_SZ Hyperbolic tangent function; "
      "INPUTS=REG_SZ ; OUTPUTS=REG_SZ ; NEURONSCOUNT=REG_SZ 0; SHOWPROCESS=REG_SZ 1; SCALEVALUES=REG_SZ 1");
  EXPECT_EQ(Section("prvalues"), "INPUTS=REG_SZ ; OUTPUTS=REG_SZ Data!C2");

  // Two browse clicks in a row: each its own word, the values kept.
  script_.BrowseItem("suiPredict", "OUTPUTS");
  EXPECT_EQ(p.ShowMainForm(), "PREDICTIONOUTPUTS");
  // The same dialog is shown again, so the edits from the first showing must still be in it.
  EXPECT_EQ(Shown(*p.Dialog(), "EPOCHS"), "250");
  EXPECT_EQ(p.CellPredictOutputs(), "Data!C2");
}

TEST_F(DialogTest, TheNextDialogRestoresWhatWasStored) {
  {
    // The first predictor lives in its own block and unloads its dialog, so the second one can get
    // these values from the registry alone.
    Predictor3 p;
    script_.ClickItem("suiNN", "SCALEVALUES").EditItem("suiNN", "MOMENTUM", "0.25").CloseByFrame();
    p.ShowMainForm();
    p.UnloadfrmMain();
  }
  // Another program stored a value out of bounds: shown and handed on as it is.
  ps::HKEY key = 0;
  ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "Software\\Corvane\\CtvnPtr3\\nnvalues", 0x3F, &key),
            ps::ERROR_SUCCESS);
  // Writing straight to the registry bypasses the check on typed numbers, which refuses 0 for this
  // field.
  ps::RegWriteString(key, "EPOCHS", "0");
  ps::RegCloseKey(key);
  ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "Software\\Corvane\\CtvnPtr3\\window", 0x3F, &key);
  ps::RegWriteDword(key, "left", 100);
  ps::RegCloseKey(key);

  // Created after the registry has been changed, so that its dialog starts from the edited values.
  Predictor3 q;
  frmMain& d = *q.Dialog();
  EXPECT_FALSE(d.ScaleValues());
  EXPECT_EQ(Shown(d, "MOMENTUM"), "0.25");
  EXPECT_EQ(Shown(d, "EPOCHS"), "0");
  EXPECT_EQ(d.Left(), 100);
  testing::Linear(q, 3);
  q.CreateNetwork();
  // The stored 0 goes through the dialog into the predictor without being corrected, together with
  // the scaling and momentum of the first dialog.
  EXPECT_EQ(q.MaxEpochCount(), 0);
  EXPECT_FALSE(q.AutoScaleValues());
  EXPECT_DOUBLE_EQ(q.Momentum(), 0.25);
  // "Set default values" puts the defaults back, the stored values stay until the next hide.
  script_.ClickItem("suiNN", "SETDEFAULT").CloseByFrame();
  q.ShowMainForm();
  // The click replaces the restored 0 by the default and ticks scaling again.
  EXPECT_EQ(Shown(d, "EPOCHS"), "10000");
  EXPECT_TRUE(d.ScaleValues());
}

// The close arrives from inside the training loop. Training must end at that epoch, keep what it
// has learned and store the settings, and ShowMainForm must still return CLOSE.
TEST_F(DialogTest, CloseBoxDuringTrainingAbortsSavesAndCloses) {
  Predictor3 p;
  testing::Linear(p, 10);
  p.CreateNetwork();
  p.Error(0);
  p.MaxEpochCount(50);
  frmMain& d = *p.Dialog();
  script_.Do("start training", [&](platform::ui::Form&) {
    ps::SetDoEventsHook([&] {
      // The hook removes itself first, so later event pumps do not send a second close.
      ps::SetDoEventsHook({});
      d.CloseByFrame();
    });
    p.TrainNetwork();
  });
  EXPECT_EQ(p.ShowMainForm(), "CLOSE");
  // One epoch out of the 50 allowed shows that the close ended the training, not the limit.
  EXPECT_EQ(p.LastTrainingEpochsCount(), 1);
  EXPECT_EQ(p.State(), TRAINED_NETWORK);
  EXPECT_TRUE(d.IsLoaded());
  EXPECT_NE(Section("window"), "(none)");
}

}  // namespace
}  // namespace ctvnptr
