// The training loop: event sequences, stop rules, calls made from the message pump, failures,
// and a fit of a straight line.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ctvnet/neural_network.h"
#include "ctvnptr/frm_main.h"
#include "platform/automation/error_info.h"
#include "platform/system/event_log.h"
#include "platform/ui/chart_control.h"
#include "predictor_test_support.h"

namespace ctvnptr {
namespace {

namespace pa = platform::automation;
using pa::Variant;
using testing::ErrorOf;
using testing::Matrix;
using testing::PredictorTest;
using testing::Vector;

// The events as text: "S5" for a state, "B1" for an epoch's start, "E1" for its end.
struct EventLog {
  std::vector<std::string> seen;
  std::vector<double> deltas;
  void Attach(Predictor3& p) {
    p.Events().Advise([this](const pa::EventInfo& e, std::vector<Variant>& args) {
      if (e.id == kOnStateChanged) seen.push_back("S" + std::to_string(pa::CLng(args[0])));
      if (e.id == kOnEpochStart) seen.push_back("B" + std::to_string(pa::CLng(args[0])));
      if (e.id == kOnEpochEnd) {
        seen.push_back("E" + std::to_string(pa::CLng(args[0])));
        deltas.push_back(pa::CDbl(args[1]));
      }
    });
  }
};

// A new network for y = 2x + 1 that never reaches the weight-change limit on its own.
void Prepare(Predictor3& p, int rows = 20) {
  testing::Linear(p, rows);
  p.CreateNetwork();
  p.Error(0);
}

using Strings = std::vector<std::string>;

TEST_F(PredictorTest, EventSequenceForThreeEpochsAndForNone) {
  Predictor3 p;
  Prepare(p);
  EventLog log;
  log.Attach(p);
  p.MaxEpochCount(3);
  p.TrainNetwork();
  EXPECT_EQ(log.seen, (Strings{"S5", "B1", "E1", "B2", "E2", "B3", "E3", "S4"}));
  EXPECT_EQ(p.LastTrainingEpochsCount(), 3);
  ASSERT_EQ(log.deltas.size(), 3u);
  EXPECT_EQ(p.LastWeightsDelta(), log.deltas[2]);
  EXPECT_GT(p.LastWeightsDelta(), 0);
  EXPECT_EQ(p.State(), TRAINED_NETWORK);

  log.seen.clear();
  p.MaxEpochCount(0);
  p.TrainNetwork();
  EXPECT_EQ(log.seen, (Strings{"S5", "S4"}));
  EXPECT_EQ(p.LastTrainingEpochsCount(), 3);  // the latest call that ran an epoch
}

TEST_F(PredictorTest, NoNetworkNoTraining) {
  Predictor3 p;
  testing::Linear(p);
  EventLog log;
  log.Attach(p);
  p.TrainNetwork();
  EXPECT_TRUE(log.seen.empty());
  EXPECT_EQ(p.State(), NO_NETWORK);
}

TEST_F(PredictorTest, LargeErrorStopsAfterTheFirstEpoch) {
  Predictor3 p;
  Prepare(p);
  p.Error(1e9);
  p.TrainNetwork();
  EXPECT_EQ(p.LastTrainingEpochsCount(), 1);
}

// Training that ends before its epochs says in the event log which rule ended it and the error
// it reached; a training that runs its epochs says nothing.
TEST_F(PredictorTest, AnEarlyStopSaysWhichRuleEndedIt) {
  struct Sink : platform::system::EventLogSink {
    std::vector<std::string> entries;
    void Write(platform::system::EventType, std::string_view source, std::string_view text) override {
      entries.push_back(std::string(source) + ": " + std::string(text));
    }
  };
  const struct {
    const char* rule;
    double minimum;
    bool cancel;
    std::string said;  // empty: no entry
  } cases[] = {
      {"the epoch limit", 0, false, ""},
      {"the weight-change limit", 1e9, false,
       "CtvnPtr.Predictor3: Training stopped after 1 of 5 epochs: the error "},
      {"Cancel", 0, true,
       "CtvnPtr.Predictor3: Training stopped after 2 of 5 epochs: it was cancelled; the error was "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const auto sink = std::make_shared<Sink>();
    platform::system::SetEventLogSink(sink);
    Predictor3 p;
    Prepare(p);
    p.Error(c.minimum);
    p.MaxEpochCount(5);
    if (c.cancel)
      p.Events().Advise([&](const pa::EventInfo& e, std::vector<Variant>& args) {
        if (e.id == kOnEpochEnd && pa::CLng(args[0]) == 2) p.AbortTraining();
      });
    p.TrainNetwork();
    platform::system::SetEventLogSink(nullptr);
    if (c.said.empty()) {
      EXPECT_TRUE(sink->entries.empty()) << sink->entries.front();
      continue;
    }
    ASSERT_EQ(sink->entries.size(), 1u);
    EXPECT_EQ(sink->entries[0].rfind(c.said, 0), 0u) << sink->entries[0];
    if (!c.cancel)
      EXPECT_NE(sink->entries[0].find("fell below the minimum weight delta 1e+09."), std::string::npos);
  }
}

TEST_F(PredictorTest, AbortFromTheEpochEndOrFromTheMessagePump) {
  for (bool from_pump : {false, true}) {
    Predictor3 p;
    Prepare(p);
    p.MaxEpochCount(10);
    std::vector<double> max_before;  // the ranges are copied when training ends
    p.Events().Advise([&](const pa::EventInfo& e, std::vector<Variant>& args) {
      if (e.id != kOnEpochEnd || pa::CLng(args[0]) != 2) return;
      if (!from_pump) {
        p.AbortTraining();
        return;
      }
      // A command posted now arrives at the pump after this epoch.
      const auto window = platform::system::CreateHiddenWindow([&](auto, auto, auto, auto) {
        p.AbortTraining();
        return 0;
      });
      platform::system::PostMessage(window, platform::system::WM_USER, 0, 0);
    });
    // The data change after creation: training leaves the ranges it trained with.
    testing::Linear(p, 10);
    p.TrainNetwork();
    EXPECT_EQ(p.LastTrainingEpochsCount(), 2) << from_pump;
    EXPECT_EQ(p.State(), TRAINED_NETWORK);
    EXPECT_EQ(p.NetMaxInputs().values, (std::vector<double>{10}));
    EXPECT_EQ(p.NetMaxOutputs().values, (std::vector<double>{21}));
  }
}

TEST_F(PredictorTest, AnAbortBeforeTrainingIsForgotten) {
  Predictor3 p;
  Prepare(p);
  p.MaxEpochCount(3);
  p.AbortTraining();
  p.TrainNetwork();
  EXPECT_EQ(p.LastTrainingEpochsCount(), 3);
}

TEST_F(PredictorTest, TextValueFailsAfterTheFirstEpochStartAndTheStateComesBack) {
  Predictor3 p;
  Prepare(p, 3);
  p.MaxEpochCount(5);
  // Stored as it is; the column ranges refuse it, the loop converts it again.
  EXPECT_EQ(ErrorOf([&] {
              p.inputs(Matrix({{Variant(1.0)}, {Variant("abc")}, {Variant(3.0)}}));
            }),
            pa::errnum::TypeMismatch);
  EventLog log;
  log.Attach(p);
  EXPECT_EQ(ErrorOf([&] { p.TrainNetwork(); }), pa::errnum::TypeMismatch);
  EXPECT_EQ(log.seen, (Strings{"S5", "B1", "S1"}));
  EXPECT_EQ(p.State(), NEW_NETWORK);
  EXPECT_EQ(p.LastTrainingEpochsCount(), 0);
}

// A row that fails to convert ends the epoch there: the rows before it have been learned.
TEST_F(PredictorTest, RowsBeforeAFailingRowAreLearned) {
  for (int bad : {1, 3}) {
    SCOPED_TRACE(bad);
    Predictor3 p;
    Prepare(p, 3);
    p.MaxEpochCount(5);
    const auto weights = [&] {
      std::vector<double> all;
      for (std::int32_t layer = 0; layer < 2; ++layer)
        for (std::int32_t j = 0;; ++j) {
          double w = 0;
          if (p.Network()->GetSynapse(layer, j, 0, &w) != pa::S_OK) break;
          for (std::int32_t i = 0; p.Network()->GetSynapse(layer, j, i, &w) == pa::S_OK; ++i)
            all.push_back(w);
        }
      pa::ClearErrorInfo();
      return all;
    };
    const std::vector<double> before = weights();
    std::vector<std::vector<Variant>> rows{{Variant(1.0)}, {Variant(2.0)}, {Variant(3.0)}};
    rows[bad - 1][0] = Variant("abc");
    ErrorOf([&] { p.inputs(Matrix(rows)); });
    EXPECT_EQ(ErrorOf([&] { p.TrainNetwork(); }), pa::errnum::TypeMismatch);
    EXPECT_EQ(weights() != before, bad > 1);
  }
}

// The chart's second series is the network's answer for each training row, as GetOutputValues
// gives it, before training (the rows read for the chart) and after it (the rows training kept).
TEST_F(PredictorTest, TheChartShowsWhatGetOutputValuesGives) {
  Predictor3 p;
  Prepare(p, 7);
  p.MaxEpochCount(2);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) p.TrainNetwork();
    const auto& group = p.Dialog()->Chart.ChartGroups(1);
    ASSERT_EQ(group.PointsCount(), 7);
    for (int row = 1; row <= 7; ++row) {
      const Variant out = p.GetOutputValues(Vector({static_cast<double>(row)}));
      EXPECT_EQ(group.Y(2, row), pa::CDbl(out.Array().Get(0)));
    }
  }
}

TEST_F(PredictorTest, FewerTargetRowsFailWithSubscriptError) {
  Predictor3 p;
  Prepare(p, 3);
  p.outputs(Matrix({{Variant(1.0)}}));
  EXPECT_EQ(ErrorOf([&] { p.TrainNetwork(); }), pa::errnum::SubscriptOutOfRange);
  EXPECT_EQ(p.State(), NEW_NETWORK);
}

TEST_F(PredictorTest, DeleteFromThePumpEndsTrainingWithMissingObject) {
  Predictor3 p;
  Prepare(p);
  p.MaxEpochCount(10);
  int pumps = 0;
  platform::system::SetDoEventsHook([&] {
    if (++pumps == 2) p.DeleteNetwork();
  });
  EventLog log;
  log.Attach(p);
  EXPECT_EQ(ErrorOf([&] { p.TrainNetwork(); }), pa::errnum::ObjectNotSet);
  EXPECT_EQ(p.State(), NO_NETWORK);
  EXPECT_EQ(log.seen, (Strings{"S5", "B1", "E1", "B2", "E2", "S0", "B3"}));
  EXPECT_EQ(p.LastTrainingEpochsCount(), 2);
}

TEST_F(PredictorTest, LoadFromThePumpLeavesTheLoadedNetworkUntouched) {
  Predictor3 p;
  Prepare(p);
  const std::string file = File("saved.Ctvn");
  p.SaveNetwork(file);
  p.MaxEpochCount(10);
  std::string loaded_text;
  platform::system::SetDoEventsHook([&] {
    if (!loaded_text.empty()) return;
    p.LoadNetwork(file);
    p.Network()->ExportSynapses(&loaded_text);
  });
  EXPECT_EQ(ErrorOf([&] { p.TrainNetwork(); }), pa::errnum::ObjectNotSet);
  EXPECT_EQ(p.State(), LOADED_NETWORK);
  std::string now;
  p.Network()->ExportSynapses(&now);
  EXPECT_EQ(now, loaded_text);
}

TEST_F(PredictorTest, LogisticTargetsScaleIntoTheirRange) {
  Predictor3 p;
  p.Dialog()->ActivationFunction(FUNC_EXP);
  p.inputs(Matrix({{Variant(10.0)}, {Variant(15.0)}, {Variant(20.0)}}));
  p.outputs(Matrix({{Variant(10.0)}, {Variant(15.0)}, {Variant(20.0)}}));
  p.CreateNetwork();
  p.MaxEpochCount(1);
  std::vector<double> seen;
  // The engine's input vector after each pattern is the scaled pattern.
  p.Events().Advise([&](const pa::EventInfo& e, std::vector<Variant>&) {
    if (e.id != kOnEpochEnd) return;
    pa::SafeArray in;
    p.Network()->GetInputValues(&in);
    seen.push_back(pa::CDbl(in.Get(in.LBound(1))));
  });
  p.TrainNetwork();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NEAR(seen[0], 0.9, 1e-12);  // the last pattern, 20
  EXPECT_NEAR(Predictor3::ScaleValue(15, 10, 20, 0.1, 0.9), 0.5, 1e-12);
}

TEST_F(PredictorTest, StraightLineIsPredictedWithinOnePercent) {
  // y = 2x + 1 on x = 1 .. 20: every prediction within 1 % of the outputs' span (3 .. 41).
  Predictor3 p;
  testing::Linear(p, 20);
  p.Dialog()->ActivationFunction(FUNC_TANH);
  p.Dialog()->suiNN.Item("LEARNINGRATE").Value = 0.9;
  p.CreateNetwork();
  p.MaxEpochCount(5000);
  p.Error(0);
  p.TrainNetwork();
  for (int x = 1; x <= 20; ++x) {
    const Variant out = p.GetOutputValues(Vector({static_cast<double>(x)}));
    EXPECT_NEAR(pa::CDbl(out.Array().Get(0)), 2 * x + 1, 0.38) << x;
  }
}

}  // namespace
}  // namespace ctvnptr
