#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ctvnet/network.h"

namespace ctvnet {
namespace {

std::int32_t CodeOf(auto&& f) {
  try {
    f();
  } catch (const EngineError& e) {
    return e.Code();
  }
  return 0;
}

const std::string kExample =
    "layers: 1 2 1\r\n"
    "funcs: 4\r\n"
    "layer 0: 2 1\r\n"
    "neuron 0: 3\r\n"
    "syn 0: 0.250000\r\n"
    "syn 1: -0.125000\r\n"
    "syn 2: 0.500000\r\n";

std::unique_ptr<Network> ExampleNetwork() {
  const std::int32_t c[] = {1};
  auto net = Network::CreateFromSizes(1, 2, c, -1.0, 4);
  net->SetSynapse(0.25, 0, 0, 0);
  net->SetSynapse(-0.125, 0, 0, 1);
  net->SetSynapse(0.5, 0, 0, 2);
  return net;
}

TEST(NetworkTextTest, ExportWritesTheExampleByteForByte) {
  auto net = ExampleNetwork();
  const std::string* text = net->ExportText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, kExample);
}

TEST(NetworkTextTest, WeightsHaveSixDecimals) {
  struct Row {
    double weight;
    const char* text;
  };
  const Row rows[] = {
      {0.25, "0.250000"},     {-1.5, "-1.500000"},    {0.0000001, "0.000000"}, {123456789.0, "123456789.000000"},
      {-0.0000004, "-0.000000"}, {0.9999996, "1.000000"}, {1e20, "100000000000000000000.000000"},
  };
  for (const Row& r : rows) {
    auto net = ExampleNetwork();
    net->SetSynapse(r.weight, 0, 0, 1);
    const std::string line = std::string("syn 1: ") + r.text + "\r\n";
    EXPECT_NE(net->ExportText()->find(line), std::string::npos) << r.text;
  }
}

TEST(NetworkTextTest, RoundTripKeepsSizesTypeAndWeights) {
  RandomSource random(77);
  const std::int32_t c[] = {5, 3, 2};
  auto net = Network::CreateFromSizes(3, 4, c, 3.0, 5, &random);
  net->SetSigmoidFuncsEx(2, 1);  // type −1 travels too
  const std::string text = *net->ExportText();
  auto copy = Network::CreateFromDefinition(text, &random);
  EXPECT_EQ(copy->LayerCount(), 3);
  EXPECT_EQ(copy->InputCount(), 4);
  EXPECT_EQ(copy->OutputCount(), 2);
  EXPECT_EQ(copy->Type(), -1);
  EXPECT_EQ(copy->Error(), 0);
  for (std::int32_t k = 0; k < 3; ++k)
    for (std::int32_t j = 0; j < c[k]; ++j)
      for (std::int32_t i = 0; i <= copy->GetLayer(k).InputCount(); ++i)
        EXPECT_NEAR(copy->GetSynapse(k, j, i), net->GetSynapse(k, j, i), 5e-7);
  EXPECT_EQ(*copy->ExportText(), text);

  // Import into a network of the same shape.
  auto other = Network::CreateFromSizes(3, 4, c, 1.0, 0, &random);
  EXPECT_TRUE(other->ImportText(text));
  EXPECT_EQ(other->GetSynapse(2, 1, 3), copy->GetSynapse(2, 1, 3));
  EXPECT_EQ(other->Type(), 0);  // an import changes no function
}

TEST(NetworkTextTest, NonFiniteWeightsRoundTrip) {
  auto net = ExampleNetwork();
  net->SetSynapse(std::numeric_limits<double>::infinity(), 0, 0, 0);
  net->SetSynapse(-std::numeric_limits<double>::infinity(), 0, 0, 1);
  net->SetSynapse(std::numeric_limits<double>::quiet_NaN(), 0, 0, 2);
  const std::string text = *net->ExportText();
  EXPECT_NE(text.find("syn 0: inf\r\nsyn 1: -inf\r\nsyn 2: nan\r\n"), std::string::npos) << text;
  auto copy = Network::CreateFromDefinition(text);
  EXPECT_EQ(copy->GetSynapse(0, 0, 0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(copy->GetSynapse(0, 0, 1), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(copy->GetSynapse(0, 0, 2)));
}

TEST(NetworkTextTest, ReaderQuirks) {
  struct Row {
    const char* name;
    std::string text;
    bool result;
    double w0, w1, w2;  // the weights after the import into a zero network
  };
  const std::string head = "layers: 1 2 1\r\nfuncs: 4\r\nlayer 0: 2 1\r\nneuron 0: 3\r\n";
  const Row rows[] = {
      {"complete", kExample, true, 0.25, -0.125, 0.5},
      {"last line without line end", head + "syn 0: 1\r\nsyn 1: 2\r\nsyn 2: 3", true, 1, 2, 3},
      {"one more line end", kExample + "\r\n", false, 0.25, -0.125, 0.5},
      {"anything after the last line", kExample + "x", false, 0.25, -0.125, 0.5},
      {"first weight line not matching", head + "garbage\nsyn 1: 2\nsyn 2: 3\n", true, 0, 2, 3},
      {"later weight line not matching", head + "syn 0: 1\ngarbage\nsyn 2: 3\n", false, 1, 0, 0},
      {"wrong weight index", head + "syn 0: 1\nsyn 2: 2\n", false, 1, 0, 0},
      {"text ends early", head + "syn 0: 1\n", true, 1, 0, 0},
      {"other notations", head + "syn 0: +1.5e1\nsyn 1:-2\nsyn 2: 0x1p-2\n", true, 15, -2, 0.25},
      {"LF only and layer line without blank", "layers: 1\nfuncs: 0\nlayer 0:2 1\nneuron 0: 3\nsyn 0: 1\nsyn 1: 2\nsyn 2: 3\n", true, 1, 2, 3},
      {"layer line led by a blank", "layers: 1\nfuncs: 0\n layer 0: 2 1\nneuron 0: 3\nsyn 0: 1\n", false, 0, 0, 0},
      {"wrong layer count", "layers: 2 2 1 1\r\nfuncs: 4\r\n", false, 0, 0, 0},
      {"wrong neuron weight count", "layers: 1\nx\nlayer 0: 2 1\nneuron 0: 2\n", false, 0, 0, 0},
      {"one character", "l", true, 0, 0, 0},
      {"empty", "", true, 0, 0, 0},
      {"ends at a NUL", std::string("layers: 1\nfuncs: 0\nlayer 0: 2 1\nneuron 0: 3\nsyn 0: 1\0\nsyn 1: 5\n", 56), true, 1, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::int32_t c[] = {1};
    auto net = Network::CreateFromSizes(1, 2, c, -1.0, 4);
    EXPECT_EQ(net->ImportText(r.text), r.result);
    EXPECT_EQ(net->GetSynapse(0, 0, 0), r.w0);
    EXPECT_EQ(net->GetSynapse(0, 0, 1), r.w1);
    EXPECT_EQ(net->GetSynapse(0, 0, 2), r.w2);
  }
}

TEST(NetworkTextTest, TextWithoutTypeLineKeepsRandomWeights) {
  RandomSource a(5), b(5);
  const std::string text = "layers: 1 2 1\r\nlayer 0: 2 1\r\nneuron 0: 3\r\nsyn 0: 0.1\r\nsyn 1: 0.2\r\nsyn 2: 0.3\r\n";
  auto net = Network::CreateFromDefinition(text, &a);
  EXPECT_EQ(net->Type(), 0);
  const std::int32_t c[] = {1};
  auto same_draws = Network::CreateFromSizes(1, 2, c, 1.0, 0, &b);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(net->GetSynapse(0, 0, i), same_draws->GetSynapse(0, 0, i));
  EXPECT_NE(net->GetSynapse(0, 0, 0), 0.1);
}

TEST(NetworkTextTest, CreationLimits) {
  auto layers_line = [](int layers, int inputs, int count) {
    std::string s = "layers: " + std::to_string(layers) + " " + std::to_string(inputs);
    for (int k = 0; k < layers; ++k) s += " " + std::to_string(count);
    return s + "\r\n";
  };
  struct Row {
    const char* name;
    std::string text;
    std::int32_t code;
  };
  const Row rows[] = {
      {"too short", "lay", errcode::InvalidParameter},
      {"no header", "funcs: 4\r\nlayer 0: 2 1\r\n", errcode::InvalidParameter},
      {"1001 layers", layers_line(1001, 2, 1), errcode::InvalidParameter},
      {"100001 inputs", layers_line(1, 100001, 1), errcode::InvalidParameter},
      {"0 inputs", layers_line(1, 0, 1), errcode::InvalidParameter},
      {"count 0", layers_line(2, 2, 0), errcode::InvalidParameter},
      {"count 100001", layers_line(1, 2, 100001), errcode::InvalidParameter},
      {"too few blanks", "layers: 1 2\r\nfuncs: 4\r\n", errcode::InvalidParameter},
      {"missing count", "layers: 3 2 1 1\r\nfuncs: 4\r\n", errcode::InvalidParameter},
      {"beyond the weight limit", layers_line(3, 100000, 100000), errcode::InvalidParameter},
      {"ends on its first line", "layers: 1 2 1", errcode::InvalidParameter},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(CodeOf([&] { Network::CreateFromDefinition(r.text); }), r.code);
  }

  auto big = Network::CreateFromDefinition(layers_line(1000, 100000, 1));
  EXPECT_EQ(big->LayerCount(), 1000);
  EXPECT_EQ(big->InputCount(), 100000);
  EXPECT_EQ(big->Type(), 0);
}

TEST(NetworkTextTest, TypeLineIsOptionalAndRead) {
  auto net = Network::CreateFromDefinition("layers: 2 3 4 2\r\nfuncs: 2\r\n");
  EXPECT_EQ(net->Type(), 2);
  EXPECT_EQ(net->GetLayer(1).InputCount(), 4);
  EXPECT_EQ(net->OutputCount(), 2);
  auto negative = Network::CreateFromDefinition("layers: 1 1 1\nfuncs: -1\n");
  EXPECT_EQ(negative->Type(), -1);
}

}  // namespace
}  // namespace ctvnet
