// Network files: what a save writes, what a load takes back, and the files a load refuses.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ctvnet/neural_network.h"
#include "ctvnptr/frm_main.h"
#include "platform/system/files.h"
#include "predictor_test_support.h"

namespace ctvnptr {
namespace {

namespace pa = platform::automation;
using pa::Variant;
using testing::ErrorOf;
using testing::Matrix;
using testing::PredictorTest;

// Binary mode keeps each \r\n as it stands on disk, so the tests can compare exact bytes and cut
// at fixed offsets. A file that cannot be opened gives an empty string, not an error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Needs an existing network, as the pointer is used unchecked. A failed export marks the test as
// failed but still returns the text, so the caller runs on.
std::string NetworkText(Predictor3& p) {
  std::string text;
  EXPECT_EQ(p.Network()->ExportSynapses(&text), 0);
  return text;
}

// Two inputs ranging 0..10 and 5..7, one output ranging 100..200.
void TwoInputs(Predictor3& p) {
  // The third row lies inside both columns' ranges, so it adds a pattern without moving a minimum
  // or maximum.
  p.inputs(
      Matrix({{Variant(0.0), Variant(5.0)}, {Variant(10.0), Variant(7.0)}, {Variant(4.0), Variant(6.5)}}));
  p.outputs(Matrix({{Variant(100.0)}, {Variant(200.0)}, {Variant(150.0)}}));
}

// The state is read after f has ended, whether it returned or raised. Errors come back as numbers
// through ErrorOf, 0 meaning none; an exception other than pa::Error passes through.
std::int32_t StateAfter(Predictor3& p, const std::function<void()>& f, std::int32_t* error = nullptr) {
  const std::int32_t e = ErrorOf(f);
  if (error) *error = e;
  return p.State();
}

TEST_F(PredictorTest, SaveWritesTheScalingLinesBeforeTheNetworkText) {
  Predictor3 p;
  TwoInputs(p);
  p.MaxEpochCount(2);
  p.CreateNetwork();
  p.TrainNetwork();
  const std::string file = File("two.Ctvn");
  p.SaveNetwork(file);
  EXPECT_EQ(p.State(), SAVED_NETWORK);
  // Four scaling lines come first: input minima, input maxima, output minima, output maxima, with
  // tabs between columns. The engine's exported text follows byte for byte.
  EXPECT_EQ(Slurp(file), "0\t5\r\n10\t7\r\n100\r\n200\r\n" + NetworkText(p));
  // rfind with position 0 can match at the start alone, so this is a prefix test.
  EXPECT_EQ(NetworkText(p).rfind("layers:", 0), 0u);
}

TEST_F(PredictorTest, SavedNetworkLoadsIntoANewObject) {
  Predictor3 p;
  // Values picked to strain the text form: a fraction without end, more digits than a save keeps,
  // and a very small number; the outputs add a very large one.
  p.inputs(Matrix({{Variant(0.125), Variant(1.0 / 3)}, {Variant(12345.678901234567), Variant(-2e-7)}}));
  p.outputs(Matrix({{Variant(1e20)}, {Variant(-7.5)}}));
  // Set in the dialog and before CreateNetwork, because creation takes the activation type from
  // there.
  p.Dialog()->ActivationFunction(FUNC_TANH);
  p.CreateNetwork();
  p.MaxEpochCount(3);
  p.TrainNetwork();
  const std::string file = File("saved.Ctvn");
  p.SaveNetwork(file);

  Predictor3 q;
  q.LoadNetwork(file);
  EXPECT_EQ(q.State(), LOADED_NETWORK);
  EXPECT_EQ(q.ActivationFunction(), FUNC_TANH);
  // The load has to bring the dialog into line too, both its type and the wording shown in its
  // settings list; otherwise the next CreateNetwork would read a stale choice.
  EXPECT_EQ(q.Dialog()->ActivationFunction(), FUNC_TANH);
  EXPECT_EQ(pa::CStr(q.Dialog()->suiNN.Item("TFTYPE").Value), "Hyperbolic tangent function");
  // The count belongs to the object's own training runs, so p's epochs do not travel with the
  // file.
  EXPECT_EQ(q.LastTrainingEpochsCount(), 0);
  EXPECT_EQ(NetworkText(q), NetworkText(p));
  for (int layer = 0; layer < 2; ++layer) {
    std::int32_t width = 0;
    p.Network()->GetRowWidthEx(layer, &width);
    std::int32_t width_q = 0;
    q.Network()->GetRowWidthEx(layer, &width_q);
    EXPECT_EQ(width_q, width);
  }
  double w = 0, w_q = 0;
  p.Network()->GetSynapse(1, 0, 2, &w);
  q.Network()->GetSynapse(1, 0, 2, &w_q);
  // Weights pass through rounded text: 5e-7 is half a unit in the sixth decimal place.
  EXPECT_NEAR(w_q, w, 5e-7);
  // Ranges to 15 significant digits, from index 1.
  const Predictor3::ColumnRange* ranges[] = {&q.NetMinInputs(), &q.NetMaxInputs(), &q.NetMinOutputs(),
                                             &q.NetMaxOutputs()};
  const Predictor3::ColumnRange* expected[] = {&p.NetMinInputs(), &p.NetMaxInputs(), &p.NetMinOutputs(),
                                               &p.NetMaxOutputs()};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ranges[i]->lower, 1);
    ASSERT_EQ(ranges[i]->values.size(), expected[i]->values.size());
    for (std::size_t k = 0; k < ranges[i]->values.size(); ++k) {
      const double e = expected[i]->values[k];
      // The tolerance is relative, since the values span many magnitudes: 1e20 may be off by 1e6,
      // but -2e-7 by no more than 2e-21.
      EXPECT_NEAR(ranges[i]->values[k], e, std::abs(e) * 1e-14) << i << " " << k;
    }
  }
}

TEST_F(PredictorTest, FilesWrittenUnderEitherDecimalSignLoadUnderTheOther) {
  const std::string file = File("locale.Ctvn");
  {
    // The German settings hold until the end of this block, so the save below writes decimal
    // commas and the load after the block runs without them.
    platform::runtime::ScopedRegional german(platform::runtime::RegionalSettings::German());
    Predictor3 p;
    p.inputs(Matrix({{Variant(0.5)}, {Variant(2.25)}}));
    p.outputs(Matrix({{Variant(-1.5)}, {Variant(3.75)}}));
    p.CreateNetwork();
    p.SaveNetwork(file);
  }
  // The four scaling lines take 5 + 6 + 6 + 6 = 23 characters, line breaks included.
  EXPECT_EQ(Slurp(file).substr(0, 23), "0,5\r\n2,25\r\n-1,5\r\n3,75\r\n");
  Predictor3 q;
  q.LoadNetwork(file);
  EXPECT_EQ(q.State(), LOADED_NETWORK);
  // Exact comparison works because 2.25 and -1.5 have exact binary forms.
  EXPECT_EQ(q.NetMaxInputs().values, (std::vector<double>{2.25}));
  EXPECT_EQ(q.NetMinOutputs().values, (std::vector<double>{-1.5}));
  // Overwrites the German file under the default settings, which sets up the opposite direction
  // for the block below.
  q.SaveNetwork(file);
  {
    platform::runtime::ScopedRegional german(platform::runtime::RegionalSettings::German());
    Predictor3 r;
    r.LoadNetwork(file);
    EXPECT_EQ(r.State(), LOADED_NETWORK);
    EXPECT_EQ(r.NetMinInputs().values, (std::vector<double>{0.5}));
    EXPECT_EQ(r.NetMaxOutputs().values, (std::vector<double>{3.75}));
  }
}

TEST_F(PredictorTest, SaveRightAfterNewHoldsTheNewDataRanges) {
  Predictor3 p;
  TwoInputs(p);
  p.CreateNetwork();
  p.MaxEpochCount(1);
  p.TrainNetwork();
  // Other data, a new network, saved before any training.
  p.inputs(Matrix({{Variant(1.0)}, {Variant(3.0)}}));
  p.outputs(Matrix({{Variant(-4.0)}, {Variant(8.0)}}));
  // Creation must take over the ranges of the data assigned last. Ranges left from the first
  // network would put "0\t5" on the first line.
  p.CreateNetwork();
  const std::string file = File("new.Ctvn");
  p.SaveNetwork(file);
  // 3 + 3 + 4 + 3 = 13 characters cover the four scaling lines of one input and one output.
  EXPECT_EQ(Slurp(file).substr(0, 13), "1\r\n3\r\n-4\r\n8\r\n");
}

TEST_F(PredictorTest, NothingToSave) {
  Predictor3 p;
  const std::string file = File("none.Ctvn");
  // Without a network the save returns quietly: no error, no file, no change of state.
  p.SaveNetwork(file);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(p.State(), NO_NETWORK);
  // A network without any data: the ranges are missing, and nothing is written.
  p.CreateNetwork();
  // The error has to come before the file is created, or an empty or partial file would stay
  // behind, which the next check rules out.
  EXPECT_EQ(ErrorOf([&] { p.SaveNetwork(file); }), pa::errnum::SubscriptOutOfRange);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(p.State(), NEW_NETWORK);
}

TEST_F(PredictorTest, LoadRefusals) {
  Predictor3 p;
  TwoInputs(p);
  p.CreateNetwork();
  const std::string good = File("good.Ctvn");
  p.SaveNetwork(good);
  const std::string network_text = NetworkText(p);
  const std::string bad = File("bad.Ctvn");
  struct Case {
    const char* what;
    std::string text;
    std::int32_t error;
  };
  // The first failing step decides the number. Text without four complete lines gives
  // InvalidProcedureCall, but an empty first line already fails as a missing subscript. 0x80020009
  // is the automation code for a raised exception, negative as a signed 32-bit number. The last
  // three texts are cut from the good file.
  const Case cases[] = {
      {"three lines, no fourth", "0\t5\r\n10\t7\r\n100\r\n200", pa::errnum::InvalidProcedureCall},
      {"empty scaling line", "\r\n\r\n\r\n", pa::errnum::SubscriptOutOfRange},
      {"no line break at all", "layers: 2 2 6 1", pa::errnum::InvalidProcedureCall},
      {"huge network", "0\r\n1\r\n0\r\n1\r\nlayers: 1000 100000", static_cast<std::int32_t>(0x80020009)},
      // A file cut short, at a line or inside the last weight, is damaged: the weights it lost
      // would be random.
      {"cut in half", Slurp(good).substr(0, Slurp(good).size() / 2), pa::errnum::InputPastEndOfFile},
      {"cut at its last weight line", Slurp(good).substr(0, Slurp(good).rfind("syn ")),
       pa::errnum::InputPastEndOfFile},
      {"cut inside its last weight", Slurp(good).substr(0, Slurp(good).size() - 4),
       pa::errnum::InputPastEndOfFile},
  };
  for (const Case& c : cases) {
    Predictor3 q;
    // Each case starts with a loaded network, so ending in NO_NETWORK proves that a refused load
    // also drops the network held before.
    q.LoadNetwork(good);
    ASSERT_EQ(q.State(), LOADED_NETWORK);
    platform::system::WriteTextFile(bad, c.text);
    std::int32_t error = 0;
    EXPECT_EQ(StateAfter(
                  q, [&] { q.LoadNetwork(bad); }, &error),
              NO_NETWORK)
        << c.what;
    // Filled by the StateAfter call above, so this check has to follow it.
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(q.Network(), nullptr) << c.what;
  }
  // A missing file: 53, also after a network was loaded.
  Predictor3 q;
  q.LoadNetwork(good);
  std::int32_t error = 0;
  EXPECT_EQ(StateAfter(
                q, [&] { q.LoadNetwork(File("missing.Ctvn")); }, &error),
            NO_NETWORK);
  EXPECT_EQ(error, pa::errnum::FileNotFound);
}

TEST_F(PredictorTest, NonNumericScalingFieldLeavesNoNetworkWithoutError) {
  Predictor3 p;
  TwoInputs(p);
  p.CreateNetwork();
  const std::string file = File("abc.Ctvn");
  p.SaveNetwork(file);
  std::string text = Slurp(file);
  // Replaces the four characters of the second scaling line, the input maxima, and leaves the
  // other lines valid.
  text.replace(text.find("10\t7"), 4, "abc\t7");
  platform::system::WriteTextFile(file, text);
  Predictor3 q;
  std::vector<std::int32_t> states;
  q.Events().Advise([&](const pa::EventInfo& e, std::vector<Variant>& args) {
    if (e.id == kOnStateChanged) states.push_back(pa::CLng(args[0]));
  });
  q.LoadNetwork(file);
  EXPECT_EQ(q.State(), NO_NETWORK);
  EXPECT_EQ(q.Network(), nullptr);
  // One report, although the object had no network before: the load ends without raising an error,
  // so this event and the state are how a caller learns of the failure.
  EXPECT_EQ(states, (std::vector<std::int32_t>{NO_NETWORK}));
  // The first line was read in full before the bad field, and its values stay.
  EXPECT_EQ(q.NetMinInputs().values, (std::vector<double>{0, 5}));
  // Reading stopped at "abc", so the 7 behind it was not taken over either and both maxima remain
  // 0.
  EXPECT_EQ(q.NetMaxInputs().values, (std::vector<double>{0, 0}));
}

TEST_F(PredictorTest, ActivationTypeOfTheFuncsLine) {
  Predictor3 p;
  TwoInputs(p);
  p.Dialog()->ActivationFunction(FUNC_TANH);
  p.CreateNetwork();
  const std::string file = File("funcs.Ctvn");
  p.SaveNetwork(file);
  const std::string text = Slurp(file);
  // Guards the replacement below: without a match, find returns npos and replace would throw.
  ASSERT_NE(text.find("funcs: 2\r\n"), std::string::npos);
  struct Case {
    std::string funcs;
    std::int32_t expected;
  };
  // A negative number and one too large for 32 bits both load as type 3 instead of failing.
  for (const Case& c : {Case{"funcs: 2", 2}, Case{"funcs: -1", 3}, Case{"funcs: 99999999999", 3}}) {
    std::string changed = text;
    changed.replace(changed.find("funcs: 2"), 8, c.funcs);
    platform::system::WriteTextFile(file, changed);
    Predictor3 q;
    // Set beforehand to show that the load replaces the object's own type.
    q.ActivationFunction(FUNC_EXP);
    q.LoadNetwork(file);
    EXPECT_EQ(q.State(), LOADED_NETWORK) << c.funcs;
    EXPECT_EQ(q.ActivationFunction(), c.expected) << c.funcs;
  }
}

TEST_F(PredictorTest, FixtureWrittenUnderAGermanLocaleLoads) {
  Predictor3 p;
  // The fixture has decimal commas but is read under the test's default settings. Its values
  // include exponent forms such as 3E-05 and 1.5E+20.
  p.LoadNetwork(std::string(CTVNPTR_FIXTURES) + "/german.Ctvn");
  EXPECT_EQ(p.State(), LOADED_NETWORK);
  EXPECT_EQ(p.NetMinInputs().values, (std::vector<double>{0.5, -1.25}));
  EXPECT_EQ(p.NetMaxInputs().values, (std::vector<double>{10.75, 3E-05}));
  EXPECT_EQ(p.NetMaxOutputs().values, (std::vector<double>{1.5E+20}));
  EXPECT_EQ(p.ActivationFunction(), FUNC_EXP05);
}

}  // namespace
}  // namespace ctvnptr
