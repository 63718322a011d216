// Predictor3's data, scaling, network lifecycle and outputs, over the engine's loadable server.
#include <cmath>

#include "common/error_handler.h"
#include "ctvnet/neural_network.h"
#include "ctvnptr/frm_main.h"
#include "platform/automation/dispatch.h"
#include "predictor_test_support.h"

namespace ctvnptr {
namespace {

namespace pa = platform::automation;
using pa::Variant;
using testing::ErrorOf;
using testing::Matrix;
using testing::PredictorTest;
using testing::Vector;

TEST_F(PredictorTest, NewObjectDefaults) {
  Predictor3 p;
  EXPECT_EQ(p.State(), NO_NETWORK);
  EXPECT_DOUBLE_EQ(p.Momentum(), 0.6);
  EXPECT_DOUBLE_EQ(p.LearningRate(), 0.3);
  EXPECT_DOUBLE_EQ(p.Error(), 0.001);
  EXPECT_TRUE(p.AutoScaleValues());
  EXPECT_EQ(p.MaxEpochCount(), 100000);
  EXPECT_EQ(p.InitWeight(), 0);
  EXPECT_EQ(p.ActivationFunction(), FUNC_DEFAULT);
  // Both column counts start at 1 even without data, while the pattern count starts at 0.
  EXPECT_EQ(p.InputsCount(), 1);
  EXPECT_EQ(p.OutputsCount(), 1);
  EXPECT_EQ(p.PatternsCount(), 0);
  EXPECT_EQ(p.Network(), nullptr);
  // The library-wide handler comes into being with the first object, so it must exist here.
  ASSERT_NE(ErrHandler(), nullptr);
  EXPECT_EQ(ErrHandler()->SupportMail(), kSupportMail);
  EXPECT_TRUE(p.Dialog()->IsLoaded());  // the first state report loaded it
}

TEST_F(PredictorTest, ScaleValueAndTargetRanges) {
  struct Case {
    double v, a, b, c, d, expected;
  };
  // Maps v linearly from a..b to c..d without clamping: 15 on 0..10 gives 0.1 + 1.5 × 0.8 = 1.3.
  // An empty source range (2..2) or a NaN bound gives the low end c instead of a division by zero
  // or a NaN.
  for (const Case& k :
       {Case{5, 0, 10, -0.4, 0.4, 0}, Case{15, 0, 10, 0.1, 0.9, 1.3}, Case{3, 2, 2, 0.1, 0.9, 0.1},
        Case{3, 0, 10, 0.5, 0.5, 0.5}, Case{15, 10, 20, 0.1, 0.9, 0.5}, Case{3, NAN, 1, 0.2, 0.9, 0.2}})
    EXPECT_NEAR(Predictor3::ScaleValue(k.v, k.a, k.b, k.c, k.d), k.expected, 1e-12) << k.v << " " << k.a;
  // 1e308 / 1e-10 is beyond a double; the result is reported as an overflow error, not returned as
  // infinity.
  EXPECT_EQ(ErrorOf([] { Predictor3::ScaleValue(1e308, 0, 1e-10, 0, 10); }), pa::errnum::Overflow);
  // Types 0 to 2 and 3 to 5 go through the same three ranges. The unknown types 7 and -1 give 0..0
  // rather than an error.
  const std::pair<std::int32_t, TargetRange> ranges[] = {{0, {-0.4, 0.4}}, {1, {0.1, 0.9}}, {2, {-0.9, 0.9}},
                                                         {3, {-0.4, 0.4}}, {4, {0.1, 0.9}}, {5, {-0.9, 0.9}},
                                                         {7, {0, 0}},      {-1, {0, 0}}};
  for (auto [type, range] : ranges) {
    EXPECT_EQ(TargetRangeOf(type).low, range.low) << type;
    EXPECT_EQ(TargetRangeOf(type).high, range.high) << type;
  }
}

TEST_F(PredictorTest, ColumnRangesFollowTheInputs) {
  Predictor3 p;
  // The text "3" converts to a number and counts as one. The second column is constant, so its
  // minimum and maximum coincide.
  p.inputs(
      Matrix({{Variant(1.0), Variant(-2.0)}, {Variant(5.0), Variant(-2.0)}, {Variant("3"), Variant(-2.0)}}));
  EXPECT_EQ(p.getMaxInputValue(1), 5);
  EXPECT_EQ(p.getMaxInputValue(2), -2);
  EXPECT_EQ(p.getMinInputValue(1), 1);
  EXPECT_EQ(p.getMinInputValue(2), -2);
  EXPECT_EQ(p.InputsCount(), 2);
  EXPECT_EQ(p.PatternsCount(), 3);
  // Outside the column bounds, and for outputs never assigned.
  for (const auto& f : {std::function<void()>([&] { p.getMaxInputValue(0); }),
                        std::function<void()>([&] { p.getMinInputValue(3); }),
                        std::function<void()>([&] { p.getMaxOutputValue(1); }),
                        std::function<void()>([&] { p.getMinOutputValue(1); })})
    EXPECT_EQ(ErrorOf(f), pa::errnum::SubscriptOutOfRange);
  // A scalar changes nothing.
  p.inputs(Variant(7.0));
  // The earlier matrix is still in force: its maximum and its two columns are unchanged.
  EXPECT_EQ(p.getMaxInputValue(1), 5);
  EXPECT_EQ(p.InputsCount(), 2);
  // A cell that is no number: stored, then 13.
  EXPECT_EQ(ErrorOf([&] { p.inputs(Matrix({{Variant("abc")}})); }), pa::errnum::TypeMismatch);
  // The count is that of the refused one-column matrix, which shows that the data were replaced
  // before the ranges failed.
  EXPECT_EQ(p.InputsCount(), 1);
  // A one-dimensional array: stored, then 9.
  EXPECT_EQ(ErrorOf([&] { p.outputs(Vector({1, 2})); }), pa::errnum::SubscriptOutOfRange);
}

TEST_F(PredictorTest, ConstantColumnUnderTanhScalesToTheLowEnd) {
  Predictor3 p;
  p.Dialog()->ActivationFunction(FUNC_TANH);
  // Fixes the hidden layer at two neurons, the number the weight loop below relies on.
  p.Dialog()->suiNN.Item("NEURONSCOUNT").Value = std::int32_t{2};
  p.inputs(
      Matrix({{Variant(1.0), Variant(-2.0)}, {Variant(5.0), Variant(-2.0)}, {Variant(3.0), Variant(-2.0)}}));
  p.outputs(Matrix({{Variant(0.0)}, {Variant(1.0)}, {Variant(2.0)}}));
  p.CreateNetwork();
  EXPECT_EQ(p.ActivationFunction(), FUNC_TANH);
  // Every weight 0 but the second input's: the output shows the second column's scaled value.
  auto* engine = p.Network();
  // Each hidden neuron has three weights for two inputs. Input k sits at index k, so s == 2 picks
  // the second input and index 0 belongs to no input.
  for (int n = 0; n < 2; ++n)
    for (int s = 0; s <= 2; ++s) {
      bool ok = false;
      engine->SetSynapse(s == 2 ? 1.0 : 0.0, 0, n, s, &ok);
    }
  p.AutoScaleValues(true);
  // Runs the first input over both ends of its range, while the constant column must scale to the
  // same value each time.
  for (double x1 : {1.0, 5.0}) {
    // Called for its side effect: it leaves the scaled inputs in the engine, where they are read
    // back below.
    p.GetOutputValues(Vector({x1, -2}));
    pa::SafeArray inputs;
    ASSERT_EQ(engine->GetInputValues(&inputs), 0);
    // The second input is one past the lower bound. With minimum equal to maximum it becomes -0.9,
    // the low end of the tanh range.
    EXPECT_NEAR(pa::CDbl(inputs.Get(inputs.LBound(1) + 1)), -0.9, 1e-12);
  }
}

TEST_F(PredictorTest, CreateNetworkSizesAndReadsTheDialog) {
  Predictor3 p;
  std::vector<std::int32_t> states;
  // args[0] carries the new state. Collecting starts before the network exists, so the list is
  // cleared again ahead of the deletion check.
  p.Events().Advise([&](const pa::EventInfo& e, std::vector<Variant>& args) {
    if (e.id == kOnStateChanged) states.push_back(pa::CLng(args[0]));
  });
  p.inputs(Matrix({{Variant(1.0), Variant(2.0), Variant(3.0)}, {Variant(2.0), Variant(3.0), Variant(5.0)}}));
  p.outputs(Matrix({{Variant(1.0), Variant(0.0)}, {Variant(0.0), Variant(1.0)}}));
  frmMain& d = *p.Dialog();
  // The dialog holds its settings as text; creation converts them to numbers.
  d.suiNN.Item("LEARNINGRATE").Value = "0.25";
  d.suiNN.Item("MOMENTUM").Value = "0.5";
  d.suiNN.Item("EPOCHS").Value = "12";
  p.LearningRate(0.9);  // the dialog's values win at creation
  p.CreateNetwork();
  std::int32_t layers = 0, inputs = 0, outputs = 0, hidden = 0;
  p.Network()->GetNumberOfLayers(&layers);
  p.Network()->GetNumberOfInputs(&inputs);
  p.Network()->GetNumberOfOutputs(&outputs);
  p.Network()->GetRowWidthEx(0, &hidden);
  EXPECT_EQ(layers, 2);
  EXPECT_EQ(inputs, 3);
  EXPECT_EQ(outputs, 2);
  EXPECT_EQ(p.State(), NEW_NETWORK);
  // The initial weight here and the error limit below were not set in this test. They come from
  // the dialog and replace the object's own defaults of 0 and 0.001.
  EXPECT_DOUBLE_EQ(p.InitWeight(), 0.3);
  EXPECT_EQ(p.ActivationFunction(), FUNC_EXP05);
  EXPECT_DOUBLE_EQ(p.Error(), 0.0001);
  EXPECT_EQ(p.MaxEpochCount(), 12);
  EXPECT_DOUBLE_EQ(p.LearningRate(), 0.25);
  EXPECT_DOUBLE_EQ(p.Momentum(), 0.5);
  // The network ranges are the data's from creation on.
  EXPECT_EQ(p.NetMaxInputs().values, (std::vector<double>{2, 3, 5}));
  EXPECT_EQ(p.NetMinOutputs().values, (std::vector<double>{0, 0}));

  // Drops the reports made by the creation, so that what follows comes from the deletions alone.
  states.clear();
  p.DeleteNetwork();
  p.DeleteNetwork();
  // Two calls, one report: deleting when there is no network stays silent.
  EXPECT_EQ(states, (std::vector<std::int32_t>{NO_NETWORK}));
  EXPECT_EQ(p.Network(), nullptr);
}

TEST_F(PredictorTest, HiddenLayerOfAutomaticSize) {
  Predictor3 p;
  p.inputs(Matrix({{Variant(1.0), Variant(2.0), Variant(3.0)}}));
  p.CreateNetwork();
  // 2 × 3 + 2 hidden neurons.
  std::string text;
  p.Network()->ExportSynapses(&text);
  // The first line reads as 2 layers, 3 inputs, 8 hidden neurons and 1 output. No outputs were
  // assigned, so their count is the default of 1.
  EXPECT_EQ(text.substr(0, text.find('\r')), "layers: 2 3 8 1");
}

TEST_F(PredictorTest, GetOutputValuesChecks) {
  Predictor3 p;
  testing::Linear(p, 3);
  // The data are there but the network is not, which is reported as a missing object.
  EXPECT_EQ(ErrorOf([&] { p.GetOutputValues(Vector({1})); }), pa::errnum::ObjectNotSet);
  p.CreateNetwork();
  // An empty vector has the bounds 1..0, so reading the first input fails on its subscript. The
  // two-dimensional array below ends in the same error, a plain number in a type mismatch.
  EXPECT_EQ(ErrorOf([&] { p.GetOutputValues(Vector({})); }), pa::errnum::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { p.GetOutputValues(Matrix({{Variant(1.0)}})); }), pa::errnum::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { p.GetOutputValues(Variant(1.0)); }), pa::errnum::TypeMismatch);
  // Without scaling: the engine's output as it is, from index 0.
  p.AutoScaleValues(false);
  // The input vector starts at index 7 on purpose: its lower bound need not be 0 or 1, and the
  // result starts at 0 regardless.
  const Variant raw = p.GetOutputValues(Vector({0.5}, 7));
  pa::SafeArray engine_out;
  p.Network()->GetOutputValues(&engine_out);
  EXPECT_EQ(raw.Array().LBound(1), 0);
  // Equal to the last bit, because no scaling comes between the engine's output and the returned
  // value.
  EXPECT_EQ(pa::CDbl(raw.Array().Get(0)), pa::CDbl(engine_out.Get(0)));
}

TEST_F(PredictorTest, CellPropertiesIgnoreErrors) {
  Predictor3 p;
  p.CellInputs("Data!A2:A21");
  p.CellOutputs("Data!B2:B21");
  p.CellPredictInputs("Data!A23:A27");
  p.CellPredictOutputs("Data!C23:C27");
  EXPECT_EQ(p.CellInputs(), "Data!A2:A21");
  EXPECT_EQ(p.CellOutputs(), "Data!B2:B21");
  EXPECT_EQ(p.CellPredictInputs(), "Data!A23:A27");
  EXPECT_EQ(p.CellPredictOutputs(), "Data!C23:C27");
  // The cell addresses live in the dialog; the object's properties pass them on.
  EXPECT_EQ(p.Dialog()->inputs(), "Data!A2:A21");
  p.UnloadfrmMain();
  // A second unload has no effect and raises nothing.
  p.UnloadfrmMain();
  EXPECT_EQ(p.Dialog(), nullptr);
  // With the dialog gone, the assignment is lost without an error and reading gives an empty
  // string.
  p.CellInputs("x");
  EXPECT_EQ(p.CellInputs(), "");
  EXPECT_EQ(p.CellPredictOutputs(), "");
  // Unlike the cell properties, creating a network and showing the form cannot do without the
  // dialog, and they raise an error.
  EXPECT_EQ(ErrorOf([&] { p.CreateNetwork(); }), pa::errnum::ObjectNotSet);
  EXPECT_EQ(ErrorOf([&] { p.ShowMainForm(); }), pa::errnum::ObjectNotSet);
}

TEST_F(PredictorTest, HandlerAssigningTheStateChangesIt) {
  Predictor3 p;
  // The arguments arrive by reference, and the object takes the state back from args[0] after the
  // event. The replacement keeps the 32-bit integer type. Other states pass through unchanged.
  p.Events().Advise([](const pa::EventInfo& e, std::vector<Variant>& args) {
    if (e.id == kOnStateChanged && pa::CLng(args[0]) == NEW_NETWORK)
      args[0] = Variant(std::int32_t{SAVED_NETWORK});
  });
  testing::Linear(p, 2);
  p.CreateNetwork();
  EXPECT_EQ(p.State(), SAVED_NETWORK);
}

TEST_F(PredictorTest, TheLibraryHandlerLivesWhileAnyObjectDoes) {
  {
    // Held by pointer so that it outlives the inner block: the end of the second object must not
    // take the handler away from the first.
    auto first = std::make_unique<Predictor3>();
    {
      Predictor3 second;
      EXPECT_NE(ErrHandler(), nullptr);
    }
    EXPECT_NE(ErrHandler(), nullptr);  // the first object still lives
  }
  // Holds as long as no other Predictor3 is alive in the process, so an object leaked by another
  // test would make this fail.
  EXPECT_EQ(ErrHandler(), nullptr);
}

TEST_F(PredictorTest, LateBoundMembers) {
  pa::Ref<pa::Object> object = pa::MakeRef<Predictor3>();
  const pa::ClassInfo* info = object->GetClassInfo();
  EXPECT_EQ(info->ProgId(), kPredictor3ProgId);
  EXPECT_EQ(info->Clsid(), kPredictor3Clsid);
  // The same numbers as in the direct test of ScaleValue, here looked up by name and passed as
  // variants.
  EXPECT_DOUBLE_EQ(
      pa::CDbl(pa::CallByName(*object, "ScaleValue", pa::MemberKind::Method, 15.0, 0.0, 10.0, 0.1, 0.9)),
      1.3);
  // The kind of call matters: assigning goes through PropertyLet, reading the count below through
  // PropertyGet.
  pa::CallByName(*object, "inputs", pa::MemberKind::PropertyLet, Matrix({{Variant(1.0)}, {Variant(4.0)}}));
  EXPECT_EQ(pa::CLng(pa::CallByName(*object, "PatternsCount", pa::MemberKind::PropertyGet)), 2);
  EXPECT_EQ(pa::CDbl(pa::CallByName(*object, "getMaxInputValue", pa::MemberKind::Method, std::int32_t{1})),
            4);
  pa::CallByName(*object, "UnloadfrmMain", pa::MemberKind::Method);
}

}  // namespace
}  // namespace ctvnptr
