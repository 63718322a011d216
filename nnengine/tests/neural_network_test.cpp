/*
 * Tests the NeuralNetwork automation object, which wraps a Network and reports failures as an
 * HRESULT plus an error record. Some tests call it late bound through the method table and others
 * call its C++ methods directly, comparing the results with the Network inside. A network must be
 * created before other calls work, and must be deleted before another can be created in the same
 * object. The batch tests run two objects with equal random draws, one by batch and one row by
 * row, and demand identical state. The last test covers class registration, object counting and
 * the module's exported functions.
 */
#include "ctvnet/neural_network.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ctvnet/network.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"

namespace ctvnet {
namespace {

namespace pa = platform::automation;
using pa::DISP_E_EXCEPTION;
using pa::E_FAIL;
using pa::S_OK;
using pa::Variant;
using pa::VarType;

// Element i lands at index lower + i, so three values with lower −4 occupy −4 to −2. Tests use odd
// lower bounds to show that the object goes by position and not by index.
SafeArray Doubles(std::vector<double> v, std::int32_t lower = 0) {
  SafeArray a = SafeArray::Vector(lower, lower + static_cast<std::int32_t>(v.size()) - 1, VarType::Double);
  for (std::size_t i = 0; i < v.size(); ++i) a.Set(lower + static_cast<std::int32_t>(i), v[i]);
  return a;
}

// Row r of values laid out `width` a row, as the array a caller passes for that row alone.
SafeArray DoublesRow(const std::vector<double>& values, std::int32_t r, std::int32_t width) {
  // Row 2 of width 3 covers values 6 to 8. The cast comes before the multiplication so that the
  // product is formed in the wider type; the caller must make sure the row exists.
  const auto from = values.begin() + static_cast<std::ptrdiff_t>(r) * width;
  return Doubles(std::vector<double>(from, from + width));
}

// Gives a zero-based array of Long, the form in which the tests normally pass layer sizes to
// CreateNetworkEx.
SafeArray Longs(std::vector<std::int32_t> v) {
  SafeArray a = SafeArray::Vector(0, static_cast<std::int32_t>(v.size()) - 1, VarType::Long);
  for (std::size_t i = 0; i < v.size(); ++i) a.Set(static_cast<std::int32_t>(i), v[i]);
  return a;
}

// The text a failed call left, "" when it left none.
std::string Reported() {
  const auto info = pa::GetErrorInfo();
  if (!info) return "";
  // Reading a text also checks the rest of the record, so each test that compares a message
  // verifies source, guid and help file as well.
  EXPECT_EQ(info->source, "Ctvnet6.NeuralNetwork.1");
  EXPECT_EQ(info->guid, pa::kNullGuid);
  EXPECT_TRUE(info->helpFile.empty());
  return info->description;
}

// The position in this list matters as much as the name: the table test expects dispatch id
// 0x60010000 plus the index. SetSynapse at index 34 therefore has id 0x60010022, and inserting a
// name in the middle would move the ids of those after it.
const char* const kSlotOrder[] = {
    "CreateNetwork",
    "CreateNetworkEx",
    "GetError",
    "GetNumberOfLayers",
    "GetNumberOfOutputs",
    "GetNumberOfInputs",
    "SetMju",
    "SetMjuEx",
    "SetNju",
    "SetNjuEx",
    "GetOutputWidth",
    "GetRowWidth",
    "GetRowWidthEx",
    "SetOutputWidth",
    "SetRowWidth",
    "SetRowWidthEx",
    "InitSynapsesConvex",
    "InitSynapsesConvexEx",
    "InitSynapses",
    "NormalizeSynapses",
    "NormalizeSynapsesEx",
    "NormalizeInputValues",
    "NormalizeInputValuesEx",
    "GetUseVectorScalar",
    "SetUseVectorScalar",
    "SetUseVectorScalarEx",
    "GetLearnRate",
    "SetLearnRate",
    "SetLearnRateEx",
    "GetLearnRadius",
    "SetLearnRadius",
    "SetLearnRadiusEx",
    "GetOutputValues",
    "ExportSynapses",
    "SetSynapse",
    "SetInputValues",
    "SetInputValuesConvex",
    "SetInputValuesConvexEx",
    "ApplyConvexConbinationFactor",
    "PropagateBP",
    "PropagateSOFM",
    "GetClosestNeuron",
    "DeltasMinimumReachedBP",
    "LearnBack",
    "LearnSOFM",
    "SetSigmoidFuncs",
    "SetSigmoidFuncsEx",
    "ImportSynapses",
    "DeleteNetwork",
    "GetInputValues",
    "GetSynapse",
    "SetSigmoidAlpha",
    "GetMaximumWeightDelta",
};

TEST(NeuralNetworkTableTest, FiftyThreeMethodsInSlotOrder) {
  const auto& info = NeuralNetworkClassInfo();
  EXPECT_EQ(info.ProgId(), "Ctvnet6.NeuralNetwork");
  EXPECT_EQ(info.Clsid(), "{1981245B-7DE1-45D9-94E5-26B4F0A10C06}");
  EXPECT_EQ(info.Iid(), "{7C5986F4-177E-4CCF-BC4E-DF718F6DC7A2}");
  // A fatal check, because the loop below reads 53 entries and must not run past a shorter table.
  ASSERT_EQ(info.Members().size(), 53u);
  for (std::size_t i = 0; i < 53; ++i) {
    EXPECT_EQ(info.Members()[i].name, kSlotOrder[i]);
    EXPECT_EQ(info.Members()[i].id, 0x60010000 + static_cast<std::int32_t>(i));
  }
  // The table lists the four arguments that a late-bound caller passes. The success flag, a fifth
  // parameter of the C++ method, is not among them.
  EXPECT_EQ(info.Members()[34].params.size(), 4u);
  EXPECT_EQ(info.Members()[34].params[3].name, "synapseIndex");
}

// Without a network every method but the creations and DeleteNetwork fails, late bound too.
TEST(NeuralNetworkTableTest, EveryMethodNeedsANetwork) {
  auto nn = pa::MakeRef<NeuralNetwork>();
  // Going through the table itself means that a method added later is tested here without a change
  // to the test.
  for (const auto& m : NeuralNetworkClassInfo().Members()) {
    if (m.name == "CreateNetwork" || m.name == "CreateNetworkEx" || m.name == "DeleteNetwork") continue;
    SCOPED_TRACE(m.name);
    std::vector<Variant> args;
    // Parameters with "Values" in their name get an array and the others a Long 0, so that the
    // arguments fit and the call gets as far as the check for a network.
    for (const auto& p : m.params)
      args.push_back(p.name.find("Values") != std::string::npos ? Variant(Doubles({1.0}))
                                                                : Variant(std::int32_t{0}));
    try {
      // Invoke must throw; the line after it is reached only if it did not.
      pa::Invoke(*nn, m.id, pa::MemberKind::Method, args);
      ADD_FAILURE() << "no error";
    } catch (const pa::Error& e) {
      EXPECT_EQ(e.Number(), DISP_E_EXCEPTION);
      EXPECT_EQ(e.Description(), "Network does not exists");
      EXPECT_EQ(e.Source(), "Ctvnet6.NeuralNetwork.1");
    }
  }
  // Deleting when there is nothing to delete succeeds, so callers may clean up without checking
  // first.
  std::vector<Variant> none;
  EXPECT_NO_THROW(pa::Invoke(*nn, "DeleteNetwork", pa::MemberKind::Method, none));
}

TEST(NeuralNetworkTableTest, LateBoundTraining) {
  auto nn = pa::MakeRef<NeuralNetwork>();
  RandomSource random(3);
  nn->SetRandomSource(&random);
  // The two sizes are a Long and an Integer in one array of Variants, as a script might pass them.
  // They give 3 and 1 neurons on 2 inputs.
  pa::CallByName(*nn, "CreateNetworkEx", pa::MemberKind::Method, std::int32_t{2}, std::int32_t{2},
                 Variant(pa::SafeArray::FromValues({Variant(std::int32_t{3}), Variant(std::int16_t{1})})),
                 1.0, std::int32_t{4});
  EXPECT_EQ(pa::CallByName(*nn, "GetNumberOfOutputs", pa::MemberKind::Method).AsLong(), 1);
  // The inputs start at index 1 and the target at index 0; both are accepted in the same call.
  pa::CallByName(*nn, "LearnBack", pa::MemberKind::Method, Variant(Doubles({1, 0}, 1)),
                 Variant(Doubles({1})));
  // The result is an array of its own, zero-based and of Double, whatever bounds the caller's
  // input arrays had.
  const Variant out = pa::CallByName(*nn, "GetOutputValues", pa::MemberKind::Method);
  ASSERT_TRUE(out.IsArray());
  EXPECT_EQ(out.Array().LBound(), 0);
  EXPECT_EQ(out.Array().UBound(), 0);
  EXPECT_EQ(out.Array().ElementType(), VarType::Double);
  EXPECT_TRUE(pa::CallByName(*nn, "GetMaximumWeightDelta", pa::MemberKind::Method).AsDouble() > 0);
  const Variant text = pa::CallByName(*nn, "ExportSynapses", pa::MemberKind::Method);
  // Searching backwards from position 0 can match only at the start, so this checks a prefix
  // without comparing the random weights.
  EXPECT_EQ(text.AsString().rfind("layers: 2 2 3 1\r\nfuncs: 4\r\n", 0), 0u);
  try {
    // Layer 2 is one past the last of two layers. The caller sees the general exception number,
    // and the description carries the actual cause.
    pa::CallByName(*nn, "GetSynapse", pa::MemberKind::Method, std::int32_t{2}, std::int32_t{0},
                   std::int32_t{0});
    ADD_FAILURE() << "no error";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), DISP_E_EXCEPTION);
    EXPECT_EQ(e.Description(), "Invalid parameter error");
  }
}

// Gives each test an object without a network, a generator of known seed and no leftover error
// record.
class NeuralNetworkTest : public ::testing::Test {
 protected:
  // The error record is kept outside the object, so one left by an earlier test could otherwise be
  // taken for a result of this one. The generator must be set before Create, which draws the
  // weights.
  void SetUp() override {
    pa::ClearErrorInfo();
    nn.SetRandomSource(&random);
  }
  // The ASSERT ends only this helper when creation fails. The calling test goes on and would then
  // work with an object that has no network.
  void Create(const std::vector<std::int32_t>& sizes, std::int32_t inputs, std::int32_t type = 4) {
    const SafeArray a = Longs(sizes);
    ASSERT_EQ(nn.CreateNetworkEx(static_cast<std::int32_t>(sizes.size()), inputs, &a, 1.0, type), S_OK);
  }
  // Declared before nn so that it is destroyed after it, as nn was handed a pointer to it.
  // BatchCallsEqualThePerPatternCalls relies on the seed 42 to repeat these draws.
  RandomSource random{42};
  NeuralNetwork nn;
};

TEST_F(NeuralNetworkTest, CreationFailures) {
  const SafeArray two_d(VarType::Long, {{0, 1}, {0, 1}});
  const SafeArray short_sizes = Longs({3});
  const SafeArray holding_zero = Longs({3, 0});
  const SafeArray text_sizes = SafeArray::FromValues({Variant("three")});
  struct Row {
    const char* name;
    std::function<HRESULT()> call;
    std::string text;
  };
  // Two stages refuse a creation. A size array of the wrong shape, length or content type gives
  // "Invalid parameter error". Values that arrive well formed but cannot make a network give
  // "Memory allocation error", even for a size of 0, for which Network itself reports
  // InvalidParameter.
  const Row rows[] = {
      {"2-D sizes", [&] { return nn.CreateNetworkEx(2, 2, &two_d, 1, 0); }, "Invalid parameter error"},
      {"no sizes", [&] { return nn.CreateNetworkEx(1, 2, nullptr, 1, 0); }, "Invalid parameter error"},
      {"fewer sizes than layers", [&] { return nn.CreateNetworkEx(2, 2, &short_sizes, 1, 0); },
       "Invalid parameter error"},
      {"sizes that are not numbers", [&] { return nn.CreateNetworkEx(1, 2, &text_sizes, 1, 0); },
       "Invalid parameter error"},
      {"a size of 0", [&] { return nn.CreateNetworkEx(2, 2, &holding_zero, 1, 0); },
       "Memory allocation error"},
      {"no inputs", [&] { return nn.CreateNetworkEx(1, 0, &short_sizes, 1, 0); }, "Memory allocation error"},
      {"no layers", [&] { return nn.CreateNetworkEx(0, 2, &short_sizes, 1, 0); }, "Memory allocation error"},
      {"invalid text", [&] { return nn.CreateNetwork("not a network"); }, "Memory allocation error"},
      {"text too large", [&] { return nn.CreateNetwork("layers: 2 100000 100000 10\r\n"); },
       "Memory allocation error"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.call(), DISP_E_EXCEPTION);
    EXPECT_EQ(Reported(), r.text);
    // A failed creation leaves the object empty, so the next row can try again without a delete.
    EXPECT_EQ(nn.GetNetwork(), nullptr);
  }
  const SafeArray longer = Longs({3, 1, 99});
  EXPECT_EQ(nn.CreateNetworkEx(2, 2, &longer, 1, 0), S_OK);  // extra elements are not used
  EXPECT_EQ(nn.GetNetwork()->OutputCount(), 1);
  // A second creation is refused without error information.
  pa::SetErrorInfo(pa::ErrorInfo{});
  // A blank record is put in place just before. Had this call left it there, Reported would find
  // it and its check of the source would fail, so the empty text shows that the refusal removed
  // it.
  EXPECT_EQ(nn.CreateNetworkEx(2, 2, &longer, 1, 0), E_FAIL);
  EXPECT_EQ(Reported(), "");
  EXPECT_EQ(nn.CreateNetwork("layers: 1 1 1\n"), E_FAIL);
  EXPECT_EQ(Reported(), "");
  EXPECT_EQ(nn.DeleteNetwork(), S_OK);
  EXPECT_EQ(nn.DeleteNetwork(), S_OK);
  // Works again once the network is deleted, while the same text was refused above with a network
  // in place.
  EXPECT_EQ(nn.CreateNetwork("layers: 1 1 1\n"), S_OK);
}

TEST_F(NeuralNetworkTest, InputVectorChecks) {
  Create({3, 2}, 3);
  const SafeArray ok_lower_1 = Doubles({1, 2, 3}, 1);
  const SafeArray too_long = Doubles({1, 2, 3, 4});
  const SafeArray two_d(VarType::Double, {{0, 2}, {0, 0}});
  const SafeArray text = SafeArray::FromValues({Variant(1.0), Variant("x"), Variant(2.0)});
  // Double, Long and Boolean elements in one array are each converted to a number.
  const SafeArray mixed = SafeArray::FromValues({Variant(1.0), Variant(std::int32_t{2}), Variant(true)});
  EXPECT_EQ(nn.SetInputValues(&ok_lower_1), S_OK);
  EXPECT_EQ(nn.GetNetwork()->Inputs()[2], 3.0);
  EXPECT_EQ(nn.SetInputValues(&mixed), S_OK);
  EXPECT_EQ(nn.GetNetwork()->Inputs()[2], -1.0);  // True is −1
  // The cast gives the null pointer the same type as the others, which the braced list needs. Null
  // is refused like an array of the wrong shape, not followed.
  for (const SafeArray* bad : {&too_long, &two_d, &text, static_cast<const SafeArray*>(nullptr)}) {
    EXPECT_EQ(nn.SetInputValues(bad), DISP_E_EXCEPTION);
    EXPECT_EQ(Reported(), "Bad inputs error");
    EXPECT_EQ(nn.SetInputValuesConvexEx(bad, 0.5, true), DISP_E_EXCEPTION);
    EXPECT_EQ(Reported(), "Bad inputs error");
  }
  EXPECT_EQ(nn.GetNetwork()->Inputs()[2], -1.0);  // refused calls change nothing

  const SafeArray target = Doubles({1, 0});
  // One target value for two outputs.
  const SafeArray short_target = Doubles({1});
  EXPECT_EQ(nn.LearnBack(&ok_lower_1, &short_target), DISP_E_EXCEPTION);
  EXPECT_EQ(Reported(), "Bad inputs error");
  EXPECT_EQ(nn.LearnBack(nullptr, &target), DISP_E_EXCEPTION);
  EXPECT_EQ(Reported(), "Bad inputs error");
  // Still 0, so neither refused LearnBack changed a weight. The accepted call that follows makes
  // it positive.
  EXPECT_EQ(nn.GetNetwork()->MaximumWeightDelta(), 0.0);
  EXPECT_EQ(nn.LearnBack(&ok_lower_1, &target), S_OK);
  EXPECT_GT(nn.GetNetwork()->MaximumWeightDelta(), 0.0);

  // Convex through the method table equals the Ex form without normalising.
  EXPECT_EQ(nn.SetInputValuesConvex(&ok_lower_1, 0.0), S_OK);
  // With factor 0 the values passed in have no influence, and each of the three inputs becomes
  // 1/√3.
  EXPECT_DOUBLE_EQ(nn.GetNetwork()->Inputs()[0], 1.0 / std::sqrt(3.0));
}

// Numbers that are not finite are refused as inputs, targets, weights and bounds with "bad
// inputs", and the refused call changes nothing.
TEST_F(NeuralNetworkTest, NonFiniteNumbersAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  Create({3, 2}, 3);
  const SafeArray x = Doubles({0.1, 0.2, 0.3});
  const SafeArray target = Doubles({1, 0});
  // One successful learning step comes first, so that the weight change compared later is a real
  // number and not the starting 0.
  ASSERT_EQ(nn.LearnBack(&x, &target), S_OK);
  const SafeArray nan_x = Doubles({0.1, nan, 0.3}), inf_x = Doubles({-inf, 0.2, 0.3});
  const SafeArray nan_target = Doubles({nan, 0}), inf_target = Doubles({1, inf});
  std::string text;
  ASSERT_EQ(nn.ExportSynapses(&text), S_OK);
  std::string nan_text = text;
  // The search ends 7 characters before the number, just past "syn 1: ". Replacing only one
  // character works for either sign: "0.12" becomes "nan .12" and "-0.12" becomes "nan 0.12".
  nan_text.replace(nan_text.find("syn 1: ") + 7, 1, "nan ");
  bool flag = true;
  struct Row {
    const char* name;
    std::function<HRESULT()> call;
  };
  // The rows run on one network without resetting it, so any change made by one refused call would
  // show in the comparison of that row.
  const Row rows[] = {
      {"LearnBack NaN input", [&] { return nn.LearnBack(&nan_x, &target); }},
      {"LearnBack infinite input", [&] { return nn.LearnBack(&inf_x, &target); }},
      {"LearnBack NaN target", [&] { return nn.LearnBack(&x, &nan_target); }},
      {"LearnBack infinite target", [&] { return nn.LearnBack(&x, &inf_target); }},
      {"SetInputValues", [&] { return nn.SetInputValues(&nan_x); }},
      {"SetInputValuesConvex", [&] { return nn.SetInputValuesConvex(&inf_x, 0.5); }},
      {"SetInputValuesConvexEx", [&] { return nn.SetInputValuesConvexEx(&nan_x, 0.5, true); }},
      {"InitSynapses NaN", [&] { return nn.InitSynapses(nan, 0); }},
      {"InitSynapses infinite", [&] { return nn.InitSynapses(inf, 1); }},
      {"InitSynapses minus infinite", [&] { return nn.InitSynapses(-inf, 0); }},
      {"SetSynapse", [&] { return nn.SetSynapse(nan, 0, 0, 0, &flag); }},
      {"ImportSynapses", [&] { return nn.ImportSynapses(nan_text, &flag); }},
  };
  // The change, the inputs and the exported text together are the state that each refused call
  // must leave alone.
  double max_delta = 0;
  ASSERT_EQ(nn.GetMaximumWeightDelta(&max_delta), S_OK);
  const std::vector<double> inputs(nn.GetNetwork()->Inputs().begin(), nn.GetNetwork()->Inputs().end());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Set to true again for each row, so the false expected after the loop can come only from the
    // last one, the import.
    flag = true;
    EXPECT_EQ(r.call(), DISP_E_EXCEPTION);
    EXPECT_EQ(Reported(), "Bad inputs error");
    std::string now;
    nn.ExportSynapses(&now);
    EXPECT_EQ(now, text);
    EXPECT_EQ(std::vector<double>(nn.GetNetwork()->Inputs().begin(), nn.GetNetwork()->Inputs().end()),
              inputs);
    double m = 0;
    EXPECT_EQ(nn.GetMaximumWeightDelta(&m), S_OK);
    EXPECT_EQ(m, max_delta);
  }
  EXPECT_FALSE(flag);
  std::int32_t code = 0;
  // The code of the last failure is still there, although successful getter calls came after it.
  EXPECT_EQ(nn.GetError(&code), S_OK);
  EXPECT_EQ(code, errcode::BadInputs);

  // Creations: a text with a NaN weight and an infinite bound. A NaN or −∞ bound still gives
  // zero weights.
  NeuralNetwork other;
  // A NaN weight gets its own message here, unlike other unusable texts, which CreationFailures
  // expects as "Memory allocation error".
  EXPECT_EQ(other.CreateNetwork(nan_text), DISP_E_EXCEPTION);
  EXPECT_EQ(Reported(), "Bad inputs error");
  const SafeArray sizes = Longs({3, 2});
  EXPECT_EQ(other.CreateNetworkEx(2, 3, &sizes, inf, 4), DISP_E_EXCEPTION);
  EXPECT_EQ(Reported(), "Bad inputs error");
  EXPECT_EQ(other.GetNetwork(), nullptr);
  // Minus infinity is accepted as a bound at creation but refused by InitSynapses above, so the
  // two calls must not share one check.
  for (double bound : {nan, -inf}) {
    ASSERT_EQ(other.CreateNetworkEx(2, 3, &sizes, bound, 4), S_OK);
    EXPECT_EQ(other.GetNetwork()->GetLayer(1).Weights(1)[2], 0.0);
    // The next turn could not create its network with this one still in place.
    other.DeleteNetwork();
  }
}

TEST_F(NeuralNetworkTest, ResultVectors) {
  Create({2}, 3);
  const SafeArray x = Doubles({0.5, -1, 2}, -4);
  ASSERT_EQ(nn.SetInputValues(&x), S_OK);
  ASSERT_EQ(nn.PropagateBP(), S_OK);
  // Both arrays arrive empty and come back with bounds that fit the network: 0 to 1 for two
  // outputs and 0 to 2 for three inputs.
  SafeArray out(VarType::Double), in(VarType::Double);
  ASSERT_EQ(nn.GetOutputValues(&out), S_OK);
  ASSERT_EQ(nn.GetInputValues(&in), S_OK);
  EXPECT_EQ(out.LBound(), 0);
  EXPECT_EQ(out.UBound(), 1);
  EXPECT_EQ(out.Get(1).AsDouble(), nn.GetNetwork()->Outputs()[1]);
  EXPECT_EQ(in.UBound(), 2);
  // This is the value stored at index −3 of x; its position was kept, not its index.
  EXPECT_EQ(in.Get(1).AsDouble(), -1.0);
  // A missing place for the result is reported as an error and not written through.
  EXPECT_EQ(nn.GetOutputValues(nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(Reported(), "Invalid parameter error");
  std::int32_t n = 0;
  EXPECT_EQ(nn.GetNumberOfInputs(&n), S_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(nn.GetNumberOfLayers(&n), S_OK);
  EXPECT_EQ(n, 1);
}

TEST_F(NeuralNetworkTest, FailureRows) {
  Create({4, 2}, 3, 0);
  bool flag = true;
  double value = 0;
  std::int32_t number = 0;
  struct Row {
    const char* name;
    std::function<HRESULT()> call;
    std::string text;
  };
  // The rows share one network and depend on their order, since a later row starts with the error
  // code and the functions that the earlier ones left.
  const Row rows[] = {
      {"null result", [&] { return nn.GetError(nullptr); }, "Invalid parameter error"},
      {"GetSynapse bad layer", [&] { return nn.GetSynapse(2, 0, 0, &value); }, "Invalid parameter error"},
      // A bad neuron is the layer's error; the network's code (0 after the pass) is reported.
      {"GetSynapse bad neuron",
       [&] {
         // The pass sets the network's code to 0. The bad neuron is then recorded only in the
         // layer, which is why the report says 0.
         nn.PropagateBP();
         return nn.GetSynapse(1, 2, 0, &value);
       },
       "Unspecified error: 0"},
      {"SetSigmoidAlpha on type 0", [&] { return nn.SetSigmoidAlpha(2.0); }, "Sigmoid funcs error"},
      {"SetSigmoidAlpha on type 1",
       [&] {
         // Changes the whole network to type 1 for this row and those after it. Types 0 and 1 both
         // refuse a steepness.
         nn.SetSigmoidFuncs(1);
         return nn.SetSigmoidAlpha(2.0);
       },
       "Sigmoid funcs error"},
      {"SetSynapse bad index", [&] { return nn.SetSynapse(1.0, 0, 0, 4, &flag); }, "Invalid parameter error"},
      {"NormalizeInputValuesEx bad index",
       [&] {
         // Clears the code left by the SetSynapse row, as layer 2 does not exist and this call
         // sets no code of the network's own.
         nn.PropagateBP();
         return nn.NormalizeInputValuesEx(2, &flag);
       },
       "Unspecified error: 0"},
      {"ImportSynapses false", [&] { return nn.ImportSynapses("layers: 7\n", &flag); },
       "Invalid parameter error"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    flag = true;
    EXPECT_EQ(r.call(), DISP_E_EXCEPTION);
    EXPECT_EQ(Reported(), r.text);
  }
  EXPECT_FALSE(flag);  // the import's result was stored false before the report
  EXPECT_EQ(nn.GetError(&number), S_OK);

  // Synapse 4 is the bias of layer 1, the highest valid index there with 4 inputs. The object
  // works normally after all the failures above.
  EXPECT_EQ(nn.SetSynapse(0.5, 1, 1, 4, &flag), S_OK);
  EXPECT_TRUE(flag);
  EXPECT_EQ(nn.GetSynapse(1, 1, 4, &value), S_OK);
  EXPECT_EQ(value, 0.5);
  EXPECT_EQ(nn.NormalizeInputValuesEx(1, &flag), S_OK);
  EXPECT_TRUE(flag);
  EXPECT_EQ(nn.NormalizeInputValues(&flag), S_OK);
  // Nothing has been learned, so the largest weight change is 0 and meets even a limit of 0.
  EXPECT_EQ(nn.DeltasMinimumReachedBP(0.0, &flag), S_OK);
  EXPECT_TRUE(flag);
  EXPECT_EQ(nn.GetClosestNeuron(&number), S_OK);
}

TEST_F(NeuralNetworkTest, MapSettingsThroughTheObject) {
  Create({12}, 2);
  std::int32_t w = 0, prev_radius = 0;
  double prev_rate = 0;
  bool prev = true;
  // The call gives back the width now in force. 4 goes evenly into the 12 neurons and 5 does not;
  // after the call with 5 the width is still 4.
  EXPECT_EQ(nn.SetRowWidth(4, &w), S_OK);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(nn.SetOutputWidth(5, &w), S_OK);
  EXPECT_EQ(w, 4);
  // There is only layer 0. The bad index shows as −1 in the result while the HRESULT is S_OK, so a
  // caller must look at the value as well.
  EXPECT_EQ(nn.SetRowWidthEx(3, 1, &w), S_OK);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(nn.GetOutputWidth(&w), S_OK);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(nn.GetRowWidthEx(0, &w), S_OK);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(nn.SetLearnRate(0.4), S_OK);
  // The Ex setters for rate, radius and scalar mode hand back the earlier value, here the 0.4 set
  // through the call without an index.
  EXPECT_EQ(nn.SetLearnRateEx(0.1, 0, &prev_rate), S_OK);
  EXPECT_EQ(prev_rate, 0.4);
  EXPECT_EQ(nn.SetLearnRadius(2), S_OK);
  EXPECT_EQ(nn.SetLearnRadiusEx(1, 3, &prev_radius), S_OK);
  EXPECT_EQ(prev_radius, -1);
  EXPECT_EQ(nn.SetUseVectorScalarEx(true, 0, &prev), S_OK);
  EXPECT_FALSE(prev);
  EXPECT_EQ(nn.GetUseVectorScalar(0, &prev), S_OK);
  EXPECT_TRUE(prev);

  // Gives every neuron the same input weights, 1/√2, so all are equally near to whatever inputs
  // follow.
  EXPECT_EQ(nn.InitSynapsesConvex(), S_OK);
  const SafeArray x = Doubles({3, 4});
  EXPECT_EQ(nn.SetInputValuesConvexEx(&x, 1.0, true), S_OK);
  EXPECT_EQ(nn.PropagateSOFM(), S_OK);
  // No neuron or error result is expected to be −5, so a call that stores nothing would be
  // noticed.
  std::int32_t winner = -5;
  EXPECT_EQ(nn.GetClosestNeuron(&winner), S_OK);
  EXPECT_EQ(winner, 0);  // every neuron alike: the lowest index wins
  EXPECT_EQ(nn.LearnSOFM(), S_OK);
  EXPECT_EQ(nn.ApplyConvexConbinationFactor(0.5), S_OK);
}

// Whole runs of patterns in one call give what the per-pattern calls give, bit for bit: every
// weight, the largest last change and each row's outputs. A row that fails ends the call after
// the rows before it; arrays that do not hold the rows change nothing.
TEST_F(NeuralNetworkTest, BatchCallsEqualThePerPatternCalls) {
  // An odd number of rows also covers a last row that is left over when rows are taken in pairs.
  const std::int32_t rows = 7, I = 3, O = 2;
  std::vector<double> x, t;
  for (std::int32_t k = 0; k < rows * I; ++k) x.push_back(std::sin(0.7 * k));
  for (std::int32_t k = 0; k < rows * O; ++k) t.push_back(0.5 * std::cos(0.3 * k));
  Create({4, O}, I, 0);
  // The same weights from the same draws.
  RandomSource again{42};
  NeuralNetwork single;
  single.SetRandomSource(&again);
  const SafeArray sizes = Longs({4, O});
  ASSERT_EQ(single.CreateNetworkEx(2, I, &sizes, 1.0, 0), S_OK);
  // With Mju above 0 each change depends on the one before, so a batch that lost the last changes
  // between rows would drift away from the single calls.
  for (NeuralNetwork* o : {&nn, &single}) {
    o->SetNju(0.3);
    o->SetMju(0.6);
  }
  // Collects the weights of both layers, biases included, in one vector. Comparing two such
  // vectors is exact, without tolerance.
  const auto weights = [](NeuralNetwork& o) {
    std::vector<double> all;
    for (std::int32_t layer = 0; layer < 2; ++layer) {
      const Layer& l = o.GetNetwork()->GetLayer(layer);
      for (std::int32_t j = 0; j < l.NeuronCount(); ++j)
        all.insert(all.end(), l.Weights(j).begin(), l.Weights(j).end());
    }
    return all;
  };
  // Per pattern: the arrays a caller would pass, one row at a time.
  const auto learn_rows = [&](NeuralNetwork& o, std::int32_t from, std::int32_t to) {
    // Learns rows from up to but not including to. The ASSERT leaves only this lambda, so a
    // failure shows again in the comparison of weights that follows.
    for (std::int32_t r = from; r < to; ++r) {
      const SafeArray xr = DoublesRow(x, r, I);
      const SafeArray tr = DoublesRow(t, r, O);
      ASSERT_EQ(o.LearnBack(&xr, &tr), S_OK);
    }
  };
  // The two start with different values, so they cannot be equal just because neither call stored
  // anything.
  double delta = -1, single_delta = -2;
  // Several epochs check that the momentum carries over from the end of one batch into the start
  // of the next.
  for (int epoch = 0; epoch < 3; ++epoch) {
    ASSERT_EQ(nn.LearnBackBatch(rows, x, t, &delta), S_OK);
    learn_rows(single, 0, rows);
    ASSERT_EQ(single.GetMaximumWeightDelta(&single_delta), S_OK);
    EXPECT_EQ(delta, single_delta);
    EXPECT_EQ(weights(nn), weights(single));
  }
  std::vector<double> out(static_cast<std::size_t>(rows) * O);
  ASSERT_EQ(nn.PropagateBPBatch(rows, x, out), S_OK);
  for (std::int32_t r = 0; r < rows; ++r) {
    const SafeArray xr = DoublesRow(x, r, I);
    ASSERT_EQ(single.SetInputValues(&xr), S_OK);
    ASSERT_EQ(single.PropagateBP(), S_OK);
    // Outputs lie row after row: output 1 of row 3 is at 3·2 + 1 = 7.
    for (std::int32_t k = 0; k < O; ++k) EXPECT_EQ(out[r * O + k], single.GetNetwork()->Outputs()[k]);
  }
  // No rows: nothing learned, the delta left as it was.
  double kept = 12.5;
  // The result is written only if a row was learned, so a caller must not take the old value for a
  // change of this call.
  EXPECT_EQ(nn.LearnBackBatch(0, {}, {}, &kept), S_OK);
  EXPECT_EQ(kept, 12.5);

  // Refused before any row: arrays of another size, a negative count, no result.
  const std::vector<double> before = weights(nn);
  struct Row {
    const char* name;
    std::function<HRESULT()> call;
    std::string text;
  };
  // 20 values where 7 rows of 3 inputs need 21; the sizes must match exactly.
  const std::vector<double> short_x(x.begin(), x.end() - 1);
  const Row refused[] = {
      {"inputs short", [&] { return nn.LearnBackBatch(rows, short_x, t, &delta); }, "Bad inputs error"},
      {"targets for fewer rows",
       [&] {
         // 12 targets are enough for 6 of the 7 rows. None of the 6 may be learned, since the
         // sizes are checked before the first row.
         return nn.LearnBackBatch(rows, x, {t.data(), t.size() - O}, &delta);
       },
       "Bad inputs error"},
      {"negative rows", [&] { return nn.LearnBackBatch(-1, {}, {}, &delta); }, "Bad inputs error"},
      {"no result", [&] { return nn.LearnBackBatch(rows, x, t, nullptr); }, "Invalid parameter error"},
      {"outputs short",
       [&] {
         return nn.PropagateBPBatch(rows, x, {out.data(), out.size() - 1});
       },
       "Bad inputs error"},
  };
  for (const Row& r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.call(), DISP_E_EXCEPTION);
    EXPECT_EQ(Reported(), r.text);
    EXPECT_EQ(weights(nn), before);
  }

  // A row that is not finite: the rows before it are learned, as pattern by pattern.
  std::vector<double> bad = x;
  // Index 4·3 + 1 = 13 is the second input of row 4. Rows 0 to 3 come before it and are learned.
  bad[4 * I + 1] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(nn.LearnBackBatch(rows, bad, t, &delta), DISP_E_EXCEPTION);
  EXPECT_EQ(Reported(), "Bad inputs error");
  // Brings the other object to the same point by learning just those four rows, so the weights
  // must agree again.
  learn_rows(single, 0, 4);
  EXPECT_EQ(weights(nn), weights(single));
  EXPECT_EQ(nn.PropagateBPBatch(rows, bad, out), DISP_E_EXCEPTION);
  EXPECT_EQ(Reported(), "Bad inputs error");

  NeuralNetwork none;
  // The missing network is reported even for zero rows, which with a network would succeed.
  EXPECT_EQ(none.LearnBackBatch(0, {}, {}, &delta), DISP_E_EXCEPTION);
  EXPECT_EQ(Reported(), "Network does not exists");
  EXPECT_EQ(none.PropagateBPBatch(0, {}, {}), DISP_E_EXCEPTION);
  EXPECT_EQ(Reported(), "Network does not exists");
}

// The forward batch goes through the layers two rows at a time: for every activation type, one
// per network or another in the last layer, layers wider and narrower than the four running
// sums of a dot product, and odd and even counts of rows, each row's outputs are the single
// pass's bit for bit, and the network is left as the last row's single pass leaves it.
TEST_F(NeuralNetworkTest, ForwardBatchEqualsThePerPatternPasses) {
  struct Shape {
    std::int32_t inputs;
    std::vector<std::int32_t> sizes;
  };
  // The first layers have 12, 4 and 6 neurons on 5, 3 and 9 inputs, so dot products of less than
  // four terms and of lengths that are no multiple of four both occur.
  const Shape shapes[] = {{5, {12, 1}}, {3, {4, 2}}, {9, {6, 5, 1}}};
  // Comparing bit patterns is stricter than ==: it tells zero from minus zero.
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  // The last layer has either the type of the others or the one two further on, wrapping round, so
  // type 4 is paired with 0 and type 5 with 1. Of the row counts, 2 and 6 split into pairs and 1
  // and 7 leave one row over.
  for (const Shape& shape : shapes)
    for (std::int32_t type = 0; type <= 5; ++type)
      for (const std::int32_t last_type : {type, (type + 2) % 6})
        for (const std::int32_t rows : {1, 2, 6, 7}) {
          SCOPED_TRACE(::testing::Message() << shape.inputs << " inputs, types " << type << "/" << last_type
                                            << ", " << rows << " rows");
          const auto layers = static_cast<std::int32_t>(shape.sizes.size());
          const SafeArray sizes = Longs(shape.sizes);
          // Equal seeds give both networks the same weights; two separate generators are needed
          // because each creation uses up draws.
          RandomSource draws_a{7}, draws_b{7};
          NeuralNetwork batch, single;
          batch.SetRandomSource(&draws_a);
          single.SetRandomSource(&draws_b);
          for (NeuralNetwork* o : {&batch, &single}) {
            ASSERT_EQ(o->CreateNetworkEx(layers, shape.inputs, &sizes, 3.0, type), S_OK);
            // Also called when the type stays the same, so that both objects go through the same
            // steps in every case.
            ASSERT_EQ(o->SetSigmoidFuncsEx(last_type, layers - 1), S_OK);
          }
          std::vector<double> x;
          // Doubling the sine gives inputs from −2 to 2, beyond the range of a plain sine.
          for (std::int32_t k = 0; k < rows * shape.inputs; ++k) x.push_back(std::sin(1.3 * k) * 2.0);
          const auto n_out = static_cast<std::size_t>(shape.sizes.back());
          std::vector<double> out(static_cast<std::size_t>(rows) * n_out);
          ASSERT_EQ(batch.PropagateBPBatch(rows, x, out), S_OK);
          for (std::int32_t r = 0; r < rows; ++r) {
            const SafeArray xr = DoublesRow(x, r, shape.inputs);
            ASSERT_EQ(single.SetInputValues(&xr), S_OK);
            ASSERT_EQ(single.PropagateBP(), S_OK);
            for (std::size_t k = 0; k < n_out; ++k)
              EXPECT_EQ(bits(out[static_cast<std::size_t>(r) * n_out + k]),
                        bits(single.GetNetwork()->Outputs()[k]))
                  << "row " << r;
          }
          // After the loop the single object holds the pass of the last row. The batch must end
          // with the same net values and outputs, whether that row was the second of a pair or
          // alone.
          for (std::int32_t k = 0; k < layers; ++k) {
            const Layer& a = batch.GetNetwork()->GetLayer(k);
            const Layer& b = single.GetNetwork()->GetLayer(k);
            for (std::int32_t j = 0; j < a.NeuronCount(); ++j) {
              EXPECT_EQ(bits(a.Net(j)), bits(b.Net(j))) << "layer " << k << " neuron " << j;
              EXPECT_EQ(bits(a.Outputs()[static_cast<std::size_t>(j)]),
                        bits(b.Outputs()[static_cast<std::size_t>(j)]));
            }
          }
        }
}

// A map pass over one to three inputs forms two neurons' distances side by side: each is still
// the squared differences added first to last, as worked out here, for odd and even neuron
// counts, and the winner the first nearest one.
TEST_F(NeuralNetworkTest, MapDistancesOfFewInputsAreSummedInOrder) {
  // Turns a distance into its bits, since sums formed in another order often differ only in the
  // last ones.
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (std::int32_t inputs = 1; inputs <= 3; ++inputs)
    for (const std::int32_t neurons : {4, 5}) {
      SCOPED_TRACE(::testing::Message() << inputs << " inputs, " << neurons << " neurons");
      NeuralNetwork map;
      const SafeArray sizes = Longs({neurons});
      ASSERT_EQ(map.CreateNetworkEx(1, inputs, &sizes, 0.3, 3), S_OK);
      std::vector<double> x;
      for (std::int32_t i = 0; i < inputs; ++i) x.push_back(0.1 + 0.7 * std::sin(2.1 * i + 0.4));
      // Computes a weight from its indices, so the expected distances can be worked out again
      // below without reading the weights back.
      const auto weight = [](std::int32_t j, std::int32_t i) { return 0.3 * std::cos(1.7 * j + 0.9 * i); };
      bool set = false;
      // The bias weight is left as drawn. It has no part in the expected sum, so a distance that
      // included it would not match.
      for (std::int32_t j = 0; j < neurons; ++j)
        for (std::int32_t i = 0; i < inputs; ++i) {
          // Neuron 3 as near as neuron 1: the lower index wins.
          ASSERT_EQ(map.SetSynapse(j == 3 ? weight(1, i) : weight(j, i), 0, j, i, &set), S_OK);
          ASSERT_TRUE(set);
        }
      const SafeArray xs = Doubles(x);
      ASSERT_EQ(map.SetInputValues(&xs), S_OK);
      ASSERT_EQ(map.PropagateSOFM(), S_OK);
      const Layer& layer = map.GetNetwork()->GetLayer(0);
      double best = std::numeric_limits<double>::max();
      std::int32_t nearest = -1;
      for (std::int32_t j = 0; j < neurons; ++j) {
        // Floating-point addition depends on its order, so the sum is built from the first input
        // to the last, as the engine has to do it.
        double sum = 0.0;
        for (std::int32_t i = 0; i < inputs; ++i) {
          const double w = j == 3 ? weight(1, i) : weight(j, i);
          sum += (w - x[static_cast<std::size_t>(i)]) * (w - x[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(bits(layer.Distance(j)), bits(sum)) << "neuron " << j;
        // The strict comparison keeps the first of several equal distances, which is the rule for
        // the winner.
        if (sum < best) best = sum, nearest = j;
      }
      std::int32_t winner = -2;
      ASSERT_EQ(map.GetClosestNeuron(&winner), S_OK);
      EXPECT_EQ(winner, nearest);
    }
}

// The map's batches likewise: every weight, the winners, and what the last pass leaves to be
// read (its outputs), also when a refused row ends the call.
TEST_F(NeuralNetworkTest, MapBatchesEqualThePerSampleCalls) {
  const std::int32_t rows = 9, I = 3;
  std::vector<double> x, alfas;
  for (std::int32_t k = 0; k < rows * I; ++k) x.push_back(0.5 + 0.4 * std::sin(1.3 * k));
  // The factors run from 0 for row 0 to 1.6 for row 8 and pass 1 after row 5, so values above 1
  // are covered too.
  for (std::int32_t r = 0; r < rows; ++r) alfas.push_back(0.2 * r);
  std::vector<std::unique_ptr<RandomSource>> draws;  // the same bias weights in every map
  // The generator is owned through a pointer in draws, so its address stays valid when the vector
  // grows. InitSynapsesConvex replaces the input weights but not the biases, which is why equal
  // seeds still matter. A radius of 1 lets neighbours of the winner learn as well.
  const auto make = [&](NeuralNetwork& o) {
    draws.push_back(std::make_unique<RandomSource>(7));
    o.SetRandomSource(draws.back().get());
    const SafeArray sizes = Longs({6});
    ASSERT_EQ(o.CreateNetworkEx(1, I, &sizes, 0.3, 3), S_OK);
    o.InitSynapsesConvex();
    o.SetLearnRate(0.3);
    o.SetLearnRadius(1);
  };
  // Puts weights, outputs and winner into one vector, so a single comparison covers what a caller
  // could read after the last pass. The winner converts to double without loss.
  const auto state = [](NeuralNetwork& o) {
    std::vector<double> all;
    const Layer& l = o.GetNetwork()->GetLayer(0);
    for (std::int32_t j = 0; j < l.NeuronCount(); ++j)
      all.insert(all.end(), l.Weights(j).begin(), l.Weights(j).end());
    SafeArray out(VarType::Double);
    EXPECT_EQ(o.GetOutputValues(&out), S_OK);
    for (const Variant& v : out.Elements()) all.push_back(v.AsDouble());
    std::int32_t winner = -2;
    EXPECT_EQ(o.GetClosestNeuron(&winner), S_OK);
    all.push_back(winner);
    return all;
  };
  // One sample's calls; false where the engine refused its inputs.
  const auto sample = [&](NeuralNetwork& o, const std::vector<double>& values, std::int32_t r, bool convex) {
    const SafeArray xr = DoublesRow(values, r, I);
    const HRESULT hr = convex ? o.SetInputValuesConvexEx(&xr, alfas[static_cast<std::size_t>(r)], false)
                              : o.SetInputValues(&xr);
    if (hr != S_OK) return false;
    EXPECT_EQ(o.PropagateSOFM(), S_OK);
    return true;
  };
  for (const bool convex : {true, false}) {
    SCOPED_TRACE(convex ? "convex" : "plain");
    // An empty span of factors selects the plain inputs; otherwise one factor per row is needed.
    const std::span<const double> a = convex ? std::span<const double>(alfas) : std::span<const double>();
    NeuralNetwork batch, single;
    make(batch);
    make(single);
    for (int epoch = 0; epoch < 2; ++epoch) {
      // The single calls must keep this order for each row: set inputs, pass, learn. The learning
      // step uses the winner found by the pass before it.
      ASSERT_EQ(batch.LearnSOFMBatch(rows, x, a), S_OK);
      for (std::int32_t r = 0; r < rows; ++r) {
        ASSERT_TRUE(sample(single, x, r, convex));
        ASSERT_EQ(single.LearnSOFM(), S_OK);
      }
      EXPECT_EQ(state(batch), state(single));
    }
    // Filled with −7, which is no neuron index, so that entries the batch did not write can be
    // recognised.
    std::vector<std::int32_t> winners(rows, -7);
    ASSERT_EQ(batch.ClosestNeuronsBatch(rows, x, a, winners), S_OK);
    for (std::int32_t r = 0; r < rows; ++r) {
      ASSERT_TRUE(sample(single, x, r, convex));
      std::int32_t w = -2;
      single.GetClosestNeuron(&w);
      EXPECT_EQ(winners[static_cast<std::size_t>(r)], w);
    }
    // Finding the winners must not learn: the weights still agree, and the last row's pass is left
    // to be read in both objects.
    EXPECT_EQ(state(batch), state(single));

    // Row 4 refused: rows 0 to 3 learned, the pass of row 3 left to be read as single calls leave it.
    std::vector<double> bad = x;
    // Index 4·3 + 2 = 14 is the last input of row 4, so two good values come before the bad one in
    // that row.
    bad[4 * I + 2] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(batch.LearnSOFMBatch(rows, bad, a), DISP_E_EXCEPTION);
    EXPECT_EQ(Reported(), "Bad inputs error");
    for (std::int32_t r = 0; r < 4; ++r) {
      ASSERT_TRUE(sample(single, bad, r, convex));
      ASSERT_EQ(single.LearnSOFM(), S_OK);
    }
    // The refused row is also tried on the single object, so both have gone through the same calls
    // when their states are compared.
    EXPECT_FALSE(sample(single, bad, 4, convex));
    EXPECT_EQ(state(batch), state(single));
    // Needed because the earlier successful call filled all nine entries.
    std::fill(winners.begin(), winners.end(), -7);
    EXPECT_EQ(batch.ClosestNeuronsBatch(rows, bad, a, winners), DISP_E_EXCEPTION);
    EXPECT_NE(winners[3], -7);
    EXPECT_EQ(winners[4], -7);  // the refused row and those after it are left as they were
    EXPECT_EQ(winners[8], -7);
  }
  NeuralNetwork map;
  make(map);
  std::vector<std::int32_t> winners(rows);
  // Three factors for nine rows are refused; only an empty span may stand for no factors.
  EXPECT_EQ(map.LearnSOFMBatch(rows, x, std::span<const double>(alfas).first(3)), DISP_E_EXCEPTION);
  EXPECT_EQ(Reported(), "Bad inputs error");
  // Room for eight winners is too little for nine rows, and the call reports an error and does not
  // cut the result short.
  EXPECT_EQ(map.ClosestNeuronsBatch(rows, x, {}, std::span<std::int32_t>(winners).first(8)),
            DISP_E_EXCEPTION);
  EXPECT_EQ(Reported(), "Bad inputs error");
}

TEST_F(NeuralNetworkTest, ExportDeleteCreateRoundTrip) {
  Create({3, 2}, 2, 5);
  std::string text;
  ASSERT_EQ(nn.ExportSynapses(&text), S_OK);
  double before = 0;
  // Synapse 3 is the bias of the last neuron, the last weight in the text, so its return shows
  // that the whole text was read.
  nn.GetSynapse(1, 1, 3, &before);
  // Creation is refused while a network is present, so the old one has to go first.
  ASSERT_EQ(nn.DeleteNetwork(), S_OK);
  ASSERT_EQ(nn.CreateNetwork(text), S_OK);
  std::int32_t n = 0;
  nn.GetNumberOfOutputs(&n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(nn.GetNetwork()->Type(), 5);
  double after = 0;
  nn.GetSynapse(1, 1, 3, &after);
  // Six decimals allow a rounding error of at most 5e-7.
  EXPECT_NEAR(after, before, 5e-7);
  bool ok = false;
  EXPECT_EQ(nn.ImportSynapses(text, &ok), S_OK);
  EXPECT_TRUE(ok);
}

TEST(NeuralNetworkServerTest, RegistryAndModule) {
  // A registry of its own keeps the lookups here apart from the shared one used at the end of the
  // test.
  pa::ClassRegistry registry;
  RegisterCtvnet6(registry);
  // A class can be found by its plain name, by the name with a version number and by its class id.
  // The second is written in lower case because lookups ignore case.
  for (const char* name :
       {"Ctvnet6.NeuralNetwork", "ctvnet6.neuralnetwork.1", "{1981245B-7DE1-45D9-94E5-26B4F0A10C06}"}) {
    auto object = registry.CreateObject(name);
    ASSERT_TRUE(object) << name;
    EXPECT_NE(dynamic_cast<NeuralNetwork*>(object.get()), nullptr);
  }
  EXPECT_EQ(registry.ClsidOf("Ctvnet6.NeuralNetwork").value_or(""), CLSID_NeuralNetwork);

  // The objects made in the loop were released at the end of each turn, so nothing keeps the
  // module loaded.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  {
    // The object has to live in a variable until the end of the block; a temporary would be gone
    // before the check.
    auto object = registry.CreateObject("Ctvnet6.NeuralNetwork");
    EXPECT_EQ(DllCanUnloadNow(), pa::S_FALSE);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  // A lock keeps the module loaded without any object, and each lock needs its own release.
  LockServer(true);
  EXPECT_EQ(DllCanUnloadNow(), pa::S_FALSE);
  LockServer(false);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  std::function<pa::Ref<pa::Object>()> factory;
  EXPECT_EQ(DllGetClassObject("{00000000-0000-0000-0000-000000000001}", &factory),
            pa::CLASS_E_CLASSNOTAVAILABLE);
  // Class ids are compared without regard to case. The factory received here is called next to
  // show that it makes an object.
  EXPECT_EQ(DllGetClassObject("{1981245b-7de1-45d9-94e5-26b4f0a10c06}", &factory), S_OK);
  EXPECT_TRUE(factory());

  NeuralNetwork nn;
  EXPECT_EQ(nn.InterfaceSupportsErrorInfo(IID_INeuralNetwork), S_OK);
  // Error information is promised for the interface id only; the class id, though known to the
  // module, gives S_FALSE.
  EXPECT_EQ(nn.InterfaceSupportsErrorInfo(CLSID_NeuralNetwork), pa::S_FALSE);

  // Registration goes to the shared registry, which outlives this test, so it is taken back below.
  // Unregistering has to remove both the plain and the versioned name.
  EXPECT_EQ(DllRegisterServer(), S_OK);
  EXPECT_TRUE(pa::ClassRegistry::Instance().IsRegistered("Ctvnet6.NeuralNetwork.1"));
  EXPECT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_FALSE(pa::ClassRegistry::Instance().IsRegistered("Ctvnet6.NeuralNetwork"));
  EXPECT_FALSE(pa::ClassRegistry::Instance().IsRegistered("Ctvnet6.NeuralNetwork.1"));
}

}  // namespace
}  // namespace ctvnet
