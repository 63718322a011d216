// Runs whose results were recorded once and must not move: the cluster of every point and every
// input weight of the map, bit for bit, on the demo's matrix (samples/clusters.xlsx.txt) and on
// a 10,000 × 8 matrix. A faster run must give exactly these results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ctvncls/classifier3.h"
#include "ctvnet/neural_network.h"
#include "marketbook/built_servers.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/interface.h"
#include "platform/automation/safearray.h"
#include "platform/system/servers.h"

namespace ctvncls {
namespace {

namespace pa = platform::automation;
using pa::SafeArray;
using pa::Variant;

// The demo's points: Data!B2:C41 of the sample workbook.
Variant DemoMatrix() {
  std::ifstream in(std::string(CTVNCLS_SAMPLES) + "/clusters.xlsx.txt");
  const std::regex cell(R"(^([BC])(\d+) .*= (\S+)$)");
  std::map<int, std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, cell)) continue;
    const int row = std::stoi(m[2]);
    if (row < 2 || row > 41) continue;
    auto& values = rows[row];
    values.resize(2);
    values[m[1] == "B" ? 0 : 1] = std::stod(m[3]);
  }
  SafeArray a(pa::VarType::Variant, {{2, 41}, {1, 2}});
  for (const auto& [row, values] : rows)
    for (int c = 0; c < 2; ++c) a.Set(row, c + 1, Variant(values[static_cast<std::size_t>(c)]));
  return Variant(std::move(a));
}

// samples × columns of overlapping waves, indexed from 1.
Variant Waves(std::int32_t samples, std::int32_t columns) {
  SafeArray a(pa::VarType::Variant, {{1, samples}, {1, columns}});
  for (std::int32_t r = 0; r < samples; ++r)
    for (std::int32_t c = 0; c < columns; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * columns + c;
      a.Set(r + 1, c + 1, Variant(10.0 * std::sin(0.37 * i + 0.11 * (i % 7)) + (i % 5)));
    }
  return Variant(std::move(a));
}

struct Case {
  const char* name;
  Variant (*matrix)();
  std::int32_t clusters;
  std::int32_t epochs;
  std::int32_t activation;
  bool convex;
  bool auto_scale;
};

const Case kCases[] = {
    {"demo-2", DemoMatrix, 2, 100, ACTIVATE_FUNC_EXP05, true, true},
    {"demo-3-tanh", DemoMatrix, 3, 100, ACTIVATE_FUNC_TANH, true, true},
    {"demo-3-plain", DemoMatrix, 3, 100, ACTIVATE_FUNC_EXP05, false, false},
    {"waves-20", [] { return Waves(10000, 8); }, 20, 20, ACTIVATE_FUNC_EXP05, true, true},
    {"waves-5-plain", [] { return Waves(10000, 8); }, 5, 10, ACTIVATE_FUNC_EXP05, false, true},
};

// What a run leaves: one base-36 digit per point's cluster, and each neuron's input weights as
// exact hexadecimal numbers (the bias weights are random and take no part in a map).
struct Result {
  std::string clusters;
  std::vector<std::string> weights;
};

std::string Exact(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// The recorded results, by case: "case NAME", then "clusters DIGITS" lines, then "weights ..."
// lines, one per neuron.
std::map<std::string, Result> Recorded() {
  std::ifstream in(std::string(CTVNCLS_FIXTURES) + "/recorded_runs.txt");
  std::map<std::string, Result> recorded;
  Result* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key, value;
    words >> key;
    if (key == "case") {
      words >> value;
      current = &recorded[value];
    } else if (key == "clusters" && current) {
      words >> value;
      current->clusters += value;
    } else if (key == "weights" && current) {
      current->weights.push_back(line.substr(8));
    }
  }
  return recorded;
}

class RecordedRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::system::RegisterServer(marketbook::BuiltServer("Ctvnet6"));
    // The classifier's engine object comes through here, so the test can read its weights.
    pa::ClassRegistry::Instance().Register("", ctvnet::CLSID_NeuralNetwork, [this] {
      engine_ = platform::system::CreateRegisteredObject(ctvnet::CLSID_NeuralNetwork);
      return engine_;
    });
  }
  void TearDown() override { pa::ClassRegistry::Instance().Unregister(ctvnet::CLSID_NeuralNetwork); }

  Result RunCase(const Case& c) {
    Classifier3 classifier;
    classifier.Clusters(c.clusters);
    classifier.EpochCount(c.epochs);
    classifier.ActivationFunction(c.activation);
    classifier.UseConvexCombination(c.convex);
    classifier.AutoScaleInputs(c.auto_scale);
    classifier.Inputs(c.matrix());
    classifier.Run();
    EXPECT_FALSE(classifier.RunFailed()) << c.name;
    Result result;
    const Variant outputs = classifier.Outputs();
    for (const Variant& v : outputs.Array().Elements())
      result.clusters += "0123456789abcdefghijklmnopqrstuvwxyz"[pa::CLng(v)];
    auto* engine = pa::InterfaceOf<ctvnet::INeuralNetwork>(engine_.get());
    std::int32_t neurons = 0, inputs = 0;
    engine->GetNumberOfOutputs(&neurons);
    engine->GetNumberOfInputs(&inputs);
    for (std::int32_t j = 0; j < neurons; ++j) {
      std::string line;
      for (std::int32_t i = 0; i < inputs; ++i) {
        double w = 0;
        engine->GetSynapse(0, j, i, &w);
        line += (i ? " " : "") + Exact(w);
      }
      result.weights.push_back(line);
    }
    return result;
  }

  pa::Ref<pa::Object> engine_;
};

TEST_F(RecordedRunsTest, ClustersAndWeightsAsRecorded) {
  const auto recorded = Recorded();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto found = recorded.find(c.name);
    ASSERT_NE(found, recorded.end());
    const Result r = RunCase(c);
    EXPECT_EQ(r.clusters, found->second.clusters);
    EXPECT_EQ(r.weights, found->second.weights);
  }
}

}  // namespace
}  // namespace ctvncls
