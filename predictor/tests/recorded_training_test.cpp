// Trainings whose course was recorded once and must not move: epoch by epoch the weight change
// the epoch ends with, every weight of the network and the values the dialog's chart draws for
// the patterns, bit for bit; then the network's predictions for a few rows. Each network starts
// from the same weights, so the course repeats. A faster training must give exactly these.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ctvnet/neural_network.h"
#include "ctvnptr/frm_main.h"
#include "platform/automation/convert.h"
#include "platform/ui/chart_control.h"
#include "predictor_test_support.h"

namespace ctvnptr::testing {
namespace {

struct Case {
  const char* name;
  std::int32_t inputs, hidden, outputs, patterns, epochs, activation;
  bool scale;
};

const Case kCases[] = {
    {"5-12-1", 5, 12, 1, 60, 6, FUNC_DEFAULT, true},
    {"10-22-1-tanh", 10, 22, 1, 150, 4, FUNC_TANH, true},
    {"3-6-2-logistic-unscaled", 3, 6, 2, 40, 5, FUNC_EXP, false},
};

double Input(std::int32_t r, std::int32_t c, bool scale) {
  const double v = 10 * std::sin(0.37 * r + 0.11 * c) + c;
  return scale ? v : v / 20.0;
}
double Target(std::int32_t r, std::int32_t k) { return 0.5 + 0.4 * std::cos(0.05 * r + k); }

std::string Exact(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// FNV-1a over the values' bits.
std::string Hash(const std::vector<double>& values) {
  std::uint64_t h = 1469598103934665603ull;
  for (double v : values) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 8; ++b) h = (h ^ ((bits >> (8 * b)) & 0xFF)) * 1099511628211ull;
  }
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// A case's course: one line per epoch, then one line of predictions.
std::vector<std::string> Course(const Case& c) {
  Predictor3 p;
  frmMain& dialog = *p.Dialog();
  dialog.suiNN.Item("NEURONSCOUNT").Value = c.hidden;
  dialog.SelectActivationFunction(c.activation);
  dialog.ScaleValues(c.scale);
  std::vector<std::vector<pa::Variant>> x, y;
  for (std::int32_t r = 1; r <= c.patterns; ++r) {
    x.emplace_back();
    y.emplace_back();
    for (std::int32_t i = 1; i <= c.inputs; ++i) x.back().push_back(pa::Variant(Input(r, i, c.scale)));
    for (std::int32_t k = 0; k < c.outputs; ++k) y.back().push_back(pa::Variant(Target(r, k)));
  }
  p.inputs(Matrix(x));
  p.outputs(Matrix(y));
  p.CreateNetwork();
  p.MaxEpochCount(c.epochs);
  p.Error(0);
  // The same start every time: weight n of the network is a fixed function of n.
  ctvnet::INeuralNetwork& engine = *p.Network();
  const std::int32_t sizes[2][2] = {{c.inputs, c.hidden}, {c.hidden, c.outputs}};
  const auto weights = [&] {
    std::vector<double> all;
    for (std::int32_t layer = 0; layer < 2; ++layer)
      for (std::int32_t j = 0; j < sizes[layer][1]; ++j)
        for (std::int32_t i = 0; i <= sizes[layer][0]; ++i) {
          double w = 0;
          EXPECT_EQ(engine.GetSynapse(layer, j, i, &w), pa::S_OK);
          all.push_back(w);
        }
    return all;
  };
  std::int32_t n = 0;
  for (std::int32_t layer = 0; layer < 2; ++layer)
    for (std::int32_t j = 0; j < sizes[layer][1]; ++j)
      for (std::int32_t i = 0; i <= sizes[layer][0]; ++i) {
        bool done = false;
        engine.SetSynapse(0.3 * std::sin(1.7 * ++n), layer, j, i, &done);
        EXPECT_TRUE(done);
      }
  std::vector<std::string> course;
  p.Events().Advise([&](const pa::EventInfo& event, std::vector<pa::Variant>& args) {
    if (event.name != "OnEpochEnd") return;
    // The dialog has drawn its chart by now: it listened first.
    std::vector<double> chart;
    const auto& group = dialog.Chart.ChartGroups(1);
    for (int point = 1; point <= group.PointsCount(); ++point) chart.push_back(group.Y(2, point));
    EXPECT_EQ(chart.size(), static_cast<std::size_t>(c.patterns));
    course.push_back("epoch " + std::to_string(pa::CLng(args[0])) + " " + Exact(pa::CDbl(args[1])) +
                     " weights " + Hash(weights()) + " chart " + Hash(chart));
  });
  p.TrainNetwork();
  std::string predictions = "predict";
  for (std::int32_t r : {1, c.patterns / 2, c.patterns + 7}) {
    pa::SafeArray v = pa::SafeArray::Vector(1, c.inputs);
    for (std::int32_t i = 1; i <= c.inputs; ++i) v.Set(i, pa::Variant(Input(r, i, c.scale)));
    const pa::Variant out = p.GetOutputValues(pa::Variant(std::move(v)));
    for (const pa::Variant& o : out.Array().Elements()) predictions += " " + Exact(pa::CDbl(o));
  }
  course.push_back(predictions);
  p.UnloadfrmMain();
  return course;
}

// "case NAME" and the lines of its course.
std::map<std::string, std::vector<std::string>> Recorded() {
  std::ifstream in(std::string(CTVNPTR_FIXTURES) + "/recorded_training.txt");
  std::map<std::string, std::vector<std::string>> recorded;
  std::vector<std::string>* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("case ", 0) == 0) {
      current = &recorded[line.substr(5)];
    } else if (current && !line.empty() && line[0] != '#') {
      current->push_back(line);
    }
  }
  return recorded;
}

TEST_F(PredictorTest, TrainingsRunAsRecorded) {
  const auto recorded = Recorded();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto found = recorded.find(c.name);
    ASSERT_NE(found, recorded.end());
    EXPECT_EQ(Course(c), found->second);
  }
}

}  // namespace
}  // namespace ctvnptr::testing
