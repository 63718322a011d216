// Classifier3 over the engine's loadable server: properties, the epoch schedule, the run with
// its events, and what a failing run does.
#include "ctvncls/classifier3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "marketbook/built_servers.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/system/servers.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"

namespace ctvncls {
namespace {

namespace pa = platform::automation;
using pa::SafeArray;
using pa::Variant;

// Exercises Classifier3 through its public members: the values after creation, refused arguments,
// the shape of the outputs, the epoch schedule, whole runs with event handlers, and lookup by
// member name. The fixture registers the engine's server and clears the shared error state before
// each test, and a scripted driver answers dialogs in place of a user. Matrix and TwoBlobs build
// the inputs, and OutputsOf reads the cluster numbers back. ErrorOf reduces a call to its
// automation error number, or 0 when nothing was thrown, while exceptions of other types pass
// through.
std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const pa::Error& e) {
    return e.Number();
  }
  return 0;
}

// rows × columns with the first index from `lower`.
Variant Matrix(const std::vector<std::vector<double>>& rows, std::int32_t lower = 1) {
  const auto n = static_cast<std::int32_t>(rows.size());
  // The width comes from the first row, so the list must not be empty and the other rows must be
  // at least as long. Columns are numbered from 1 whatever `lower` is.
  const auto c = static_cast<std::int32_t>(rows.at(0).size());
  SafeArray m(pa::VarType::Variant, {{lower, lower + n - 1}, {1, c}});
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < c; ++j) m.Set(lower + i, j + 1, Variant(rows[i][j]));
  return Variant(std::move(m));
}

// Two tight groups around (1,1) and (9,9), interleaved.
Variant TwoBlobs(int per_blob) {
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < per_blob; ++i) {
    // d cycles through -0.1, -0.05, 0, 0.05 and 0.1. Even row indexes lie near 1 and odd ones near
    // 9, which the tests rely on when they compare rows by i % 2.
    const double d = 0.05 * (i % 5) - 0.1;
    rows.push_back({1 + d, 1 - d});
    rows.push_back({9 - d, 9 + d});
  }
  return Matrix(rows);
}

std::vector<std::int32_t> OutputsOf(const Classifier3& c) {
  // Held in a local so that the array walked by the loop outlives the whole loop.
  const Variant out = c.Outputs();
  std::vector<std::int32_t> values;
  for (const Variant& v : out.Array().Elements()) values.push_back(pa::CLng(v));
  return values;
}

class Classifier3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::system::RegisterServer(marketbook::BuiltServer("Ctvnet6"));
    pa::Err().Clear();
  }
  // Declared before the scoped driver, which refers to it, so it is built first and destroyed
  // last.
  platform::ui::ScriptedDriver script_;
  platform::ui::ScopedModalDriver use_script_{script_};
};

TEST_F(Classifier3Test, DefaultsAfterCreation) {
  Classifier3 c;
  EXPECT_EQ(c.Clusters(), 3);
  EXPECT_DOUBLE_EQ(c.InitialWeights(), 0.3);
  EXPECT_DOUBLE_EQ(c.LearningRadius(), 3.0);
  EXPECT_DOUBLE_EQ(c.LearningRate(), 0.5);
  EXPECT_EQ(c.EpochCount(), 100);
  EXPECT_TRUE(c.UseConvexCombination());
  EXPECT_TRUE(c.AutoScaleInputs());
  EXPECT_EQ(c.ActivationFunction(), ACTIVATE_FUNC_EXP05);
  EXPECT_TRUE(c.Inputs().IsEmpty());
  // Before any inputs are given the outputs are an empty array, not an empty value, and asking for
  // the sample count is a type mismatch.
  EXPECT_EQ(c.Outputs().Array().Count(), 0u);
  EXPECT_EQ(ErrorOf([&] { c.GetSamplesCount(); }), pa::errnum::TypeMismatch);
  EXPECT_EQ(ErrHandler().SupportMail(), kSupportMail);
}

TEST_F(Classifier3Test, UnitIntervalSettersRefuseAndKeep) {
  Classifier3 c;
  // The upper bound 1 itself is refused, as are a negative number and text that is no number. The
  // lower bound 0 is accepted further down.
  for (const Variant& bad : {Variant(1.0), Variant(-0.1), Variant("abc")}) {
    try {
      c.LearningRate(bad);
      ADD_FAILURE() << "accepted";
    } catch (const pa::Error& e) {
      EXPECT_EQ(e.Number(), -2147203703);
      EXPECT_EQ(e.Description(), "Invalid argument");
      EXPECT_EQ(e.Source(), "CtvnClass3.Classifier3");
    }
    EXPECT_EQ(ErrorOf([&] { c.InitialWeights(bad); }), eErr_InvalidArgument);
  }
  EXPECT_DOUBLE_EQ(c.LearningRate(), 0.5);
  EXPECT_DOUBLE_EQ(c.InitialWeights(), 0.3);
  c.LearningRate(Variant(0.0));
  c.InitialWeights(Variant(0.0));
  EXPECT_EQ(c.LearningRate(), 0.0);
  EXPECT_EQ(c.InitialWeights(), 0.0);
}

TEST_F(Classifier3Test, InputsShapeOutputsAndColumnBounds) {
  Classifier3 c;
  EXPECT_EQ(ErrorOf([&] { c.Inputs(Variant(5.0)); }), eErr_InvalidArgument);
  // Samples start at index 0 here, and the outputs must take over those bounds, 0 to 2. The column
  // numbers of getMinValue and getMaxValue count from 0, although the matrix columns start at 1.
  c.Inputs(Matrix({{1, 10}, {3, 5}, {2, 7}}, 0));
  const Variant out = c.Outputs();
  EXPECT_EQ(out.Array().LBound(1), 0);
  EXPECT_EQ(out.Array().UBound(1), 2);
  EXPECT_EQ(OutputsOf(c), (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(c.GetSamplesCount(), 3);
  EXPECT_EQ(c.GetColumnsCount(), 2);
  EXPECT_EQ(c.getMinValue(0), 1);
  EXPECT_EQ(c.getMaxValue(0), 3);
  EXPECT_EQ(c.getMinValue(1), 5);
  EXPECT_EQ(c.getMaxValue(1), 10);
  EXPECT_EQ(ErrorOf([&] { c.getMaxValue(2); }), eErr_InvalidArgument);
  EXPECT_EQ(ErrorOf([&] { c.getMinValue(-1); }), eErr_InvalidArgument);
  // A refused value keeps the stored matrix.
  EXPECT_EQ(ErrorOf([&] { c.Inputs(Variant("x")); }), eErr_InvalidArgument);
  EXPECT_EQ(c.GetSamplesCount(), 3);
}

TEST_F(Classifier3Test, EpochScheduleAndScaling) {
  Classifier3 c;
  // The pairs use the default radius of 3 and 100 epochs. Epochs 79 and 80 sit on either side of
  // the last step, from 1 down to 0.
  const std::pair<int, int> radii[] = {{1, 2}, {20, 2}, {40, 2}, {60, 1}, {79, 1}, {80, 0}};
  for (auto [epoch, radius] : radii) EXPECT_EQ(c.GetEpochRadius(epoch), radius) << epoch;
  EXPECT_EQ(c.GetEpochLearningRate(100), 0.0);
  // Halfway through the 100 epochs the default rate of 0.5 has dropped to half, and at epoch 100
  // it is 0.
  EXPECT_DOUBLE_EQ(c.GetEpochLearningRate(50), 0.25);
  EXPECT_EQ(Classifier3::ScaleValue(5, 0, 10, 0, 1), 0.5);
  // A value outside the source range comes back unchanged. The next lines show that a target range
  // of no width gives its bound, and a source range of no width gives the lower target bound.
  EXPECT_EQ(Classifier3::ScaleValue(11, 0, 10, 0, 1), 11);
  EXPECT_EQ(Classifier3::ScaleValue(5, 0, 10, 1, 1), 1);
  EXPECT_EQ(Classifier3::ScaleValue(5, 5, 5, 0, 1), 0);
  EXPECT_EQ(Classifier3::ScaleValue(5, 5, 5, 0.001, 0.999), 0.001);  // a constant column
}

TEST_F(Classifier3Test, TwoBlobsGiveTwoClustersConvexOnAndOff) {
  for (bool convex : {true, false}) {
    Classifier3 c;
    c.Clusters(2);
    c.UseConvexCombination(convex);
    c.Inputs(TwoBlobs(20));
    c.Run();
    EXPECT_FALSE(c.RunFailed());
    const auto out = OutputsOf(c);
    ASSERT_EQ(out.size(), 40u);
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Each row is compared with the first row of its own group. Which group is called 1 is left
      // open; the two only have to differ.
      EXPECT_EQ(out[i], out[i % 2]) << "row " << i << " convex " << convex;
      EXPECT_TRUE(out[i] == 1 || out[i] == 2);
    }
    EXPECT_NE(out[0], out[1]) << "convex " << convex;
  }
}

TEST_F(Classifier3Test, EventsStopAndMoveTheLoop) {
  Classifier3 c;
  c.Inputs(TwoBlobs(3));
  c.EpochCount(10);
  std::vector<std::int32_t> seen;
  c.Events().Advise([&](const pa::EventInfo& event, std::vector<Variant>& args) {
    EXPECT_EQ(event.name, "NextEpoch");
    EXPECT_EQ(event.id, 1);
    const auto epoch = pa::CLng(args[0]);
    seen.push_back(epoch);
    if (epoch == 2) args[0] = Variant(std::int32_t{6});  // on from 7
    if (epoch == 8) c.StopLearning();                    // 9 trains, no event
  });
  c.Run();
  // Writing 6 into the argument at epoch 2 skips epochs 3 to 6, so no event is seen for them.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 7, 8}));
  for (auto v : OutputsOf(c)) EXPECT_TRUE(v >= 1 && v <= 3);

  seen.clear();
  // Without epochs there are no events, yet each sample must still be assigned to a cluster.
  c.EpochCount(0);
  c.Run();
  EXPECT_TRUE(seen.empty());
  for (auto v : OutputsOf(c)) EXPECT_TRUE(v >= 1 && v <= 3);
}

TEST_F(Classifier3Test, LargeRunPastTheIntegerRange) {
  // 50,000 samples: epoch × samples passes 2^31 from epoch 42,950 on.
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 50000; ++i) rows.push_back({static_cast<double>(i % 7), static_cast<double>(i % 3)});
  Classifier3 c;
  c.Inputs(Matrix(rows));
  c.EpochCount(99998);
  c.Events().Advise([&](const pa::EventInfo&, std::vector<Variant>& args) {
    if (pa::CLng(args[0]) == 1) {
      // Jumps almost at once to the critical epochs: the next one, 42,951, times 50,000 samples is
      // 2,147,550,000. The run is stopped there, so the test need not train the epochs between.
      args[0] = Variant(std::int32_t{42950});
    } else {
      c.StopLearning();
    }
  });
  c.Run();
  EXPECT_FALSE(c.RunFailed());
  EXPECT_EQ(script_.History().size(), 0u);
  for (auto v : OutputsOf(c)) ASSERT_TRUE(v >= 1 && v <= c.Clusters());
}

TEST_F(Classifier3Test, RunWithoutInputsAbortedShowsOneDialog) {
  Classifier3 c;
  // The answer has to be queued before Run, since the dialog appears during the call. Nothing
  // pending and one entry in the history mean the click was used and no second dialog followed.
  script_.ClickItem("suiButtons", "ABORT");
  c.Run();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_EQ(script_.History().size(), 1u);
  EXPECT_TRUE(c.RunFailed());
  EXPECT_EQ(c.Outputs().Array().Count(), 0u);
}

TEST_F(Classifier3Test, LateBoundMembers) {
  // Held as a plain object, so the checks go through the class information, as a caller without
  // the type would do. A property's assignment form is looked up by its own member kind.
  pa::Ref<pa::Object> object = pa::MakeRef<Classifier3>();
  EXPECT_EQ(object->GetClassInfo()->ProgId(), kClassifier3ProgId);
  EXPECT_EQ(object->GetClassInfo()->Clsid(), kClassifier3Clsid);
  EXPECT_NE(object->GetClassInfo()->Find("ScaleValue", pa::MemberKind::Method), nullptr);
  EXPECT_NE(object->GetClassInfo()->Find("Inputs", pa::MemberKind::PropertyLet), nullptr);
}

}  // namespace
}  // namespace ctvncls
