/*
 * Covers the text form of a network: ExportText writes it, CreateFromDefinition builds a network
 * from it, and ImportText loads its weights into an existing one. A one-neuron example serves as
 * the fixed reference for the layout, and larger networks are sent through a round trip. Further
 * tests pin down number parsing, the way an import stops part way, and the size limits of the
 * header line. Creation answers bad text with an exception, whereas an import returns false for a
 * layout that does not match and throws for a weight that is not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ctvnet/network.h"

namespace ctvnet {
namespace {

// Gives the code of a thrown EngineError, or 0 if the call returns, so refusals can be compared as
// plain numbers.
std::int32_t CodeOf(auto&& f) {
  try {
    f();
  } catch (const EngineError& e) {
    return e.Code();
  }
  return 0;
}

// The first line holds the layer count, the input count and one neuron count per layer. Neuron 0
// has 3 weights because the bias follows the two input weights. The CR LF line ends are part of
// the expected bytes.
const std::string kExample =
    "layers: 1 2 1\r\n"
    "funcs: 4\r\n"
    "layer 0: 2 1\r\n"
    "neuron 0: 3\r\n"
    "syn 0: 0.250000\r\n"
    "syn 1: -0.125000\r\n"
    "syn 2: 0.500000\r\n";

// The bound −1 keeps the start weights at 0 without random draws. The three weights are binary
// fractions that six decimals write exactly, so a reading of kExample can be compared with ==.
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
  // Rounding is to the nearest sixth decimal: 0.9999996 becomes 1.000000, and −0.0000004 becomes
  // zero but keeps its minus sign. Large values are written out in full, never with an exponent.
  const Row rows[] = {
      {0.25, "0.250000"},
      {-1.5, "-1.500000"},
      {0.0000001, "0.000000"},
      {123456789.0, "123456789.000000"},
      {-0.0000004, "-0.000000"},
      {0.9999996, "1.000000"},
      {1e20, "100000000000000000000.000000"},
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
  // Bound 3 gives weights of both signs, and sizes that differ from layer to layer would show a
  // mix-up of counts. Six decimals lose at most half a unit of the last place, hence the tolerance
  // 5e-7 below.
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
  // Exporting the copy must reproduce the text, so rounding happens once and does not build up
  // over repeated round trips.
  EXPECT_EQ(*copy->ExportText(), text);

  // Import into a network of the same shape.
  auto other = Network::CreateFromSizes(3, 4, c, 1.0, 0, &random);
  EXPECT_TRUE(other->ImportText(text));
  EXPECT_EQ(other->GetSynapse(2, 1, 3), copy->GetSynapse(2, 1, 3));
  EXPECT_EQ(other->Type(), 0);  // an import changes no function
}

// The example text up to its first weight, which a test appends with the rest cut.
std::string UpToFirstWeight() { return kExample.substr(0, kExample.find("0.250000")); }

// Weights that training drove beyond the double's range are written as they are, but no text
// with such a weight is read back: creation and import refuse it with "bad inputs", and the
// import changes no weight.
TEST(NetworkTextTest, NonFiniteWeightsAreWrittenButRefusedOnReading) {
  auto net = ExampleNetwork();
  net->SetSigmoidFuncs(1);  // step: derivative 1, output 0 or 1
  // The weight change grows with rate times input, 1e300 · 1e300, which overflows to infinity with
  // the sign of the input. The bias has input 1 and stays finite.
  net->SetNju(1e300);
  const double x[] = {1e300, -1e300};
  // A step output is 0 or 1, so a target of 2 leaves an error whichever side the neuron falls on.
  const double t[] = {2.0};
  net->LearnBack(x, t);
  EXPECT_EQ(net->MaximumWeightDelta(), std::numeric_limits<double>::infinity());
  const std::string infinite = *net->ExportText();
  EXPECT_NE(infinite.find("syn 0: inf\r\nsyn 1: -inf\r\n"), std::string::npos) << infinite;
  net->LearnBack(x, t);  // 0 · ∞ in the momentum term
  EXPECT_TRUE(std::isnan(net->MaximumWeightDelta()));
  // A NaN change must not count as converged, even against an infinite limit; otherwise a training
  // loop would stop as if it had succeeded.
  EXPECT_FALSE(net->DeltasMinimumReached(std::numeric_limits<double>::infinity()));
  const std::string not_a_number = *net->ExportText();
  EXPECT_NE(not_a_number.find("nan\r\n"), std::string::npos) << not_a_number;

  // The last two texts put the bad value in the first weight: one spelled nan, the other a decimal
  // that overflows on reading.
  for (const std::string& text :
       {infinite, not_a_number, UpToFirstWeight() + "nan\r\n", UpToFirstWeight() + "1e309\r\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CodeOf([&] { Network::CreateFromDefinition(text); }), errcode::BadInputs);
    auto other = ExampleNetwork();
    EXPECT_EQ(CodeOf([&] { other->ImportText(text); }), errcode::BadInputs);
    EXPECT_EQ(other->Error(), errcode::BadInputs);
    EXPECT_EQ(*other->ExportText(), kExample);
  }
}

// A weight reads as the C library's strtod reads it, beyond the double's range too: what lies
// below the smallest subnormal rounds to a zero of its sign, what lies above the largest double
// is infinite and so refused.
TEST(NetworkTextTest, WeightsReadAsStrtodReadsThem) {
  // This is 1e-324, less than half the smallest subnormal (about 4.9e-324), so it rounds to zero.
  // With a final 5 in place of the 1 it rounds up to that subnormal.
  const std::string tiny_digits = "0." + std::string(323, '0') + "1";
  const std::string huge_digits = "1" + std::string(400, '0');
  // The values sit on both sides of the rounding limits. 0x1p-1075 is exactly half the smallest
  // subnormal and goes to the even neighbour, zero. 400 zeros with e-395 make 1e5, so digits and
  // exponent must be combined before the range is judged. Incomplete forms such as 0x or 1e read
  // as the part that is valid, 0 and 1.
  const std::string texts[] = {
      "-" + tiny_digits,
      tiny_digits,
      tiny_digits.substr(0, 300) + "5",
      "0." + std::string(323, '0') + "5",
      "2.4e-324",
      "2.5e-324",
      "4.9e-324",
      "1e-310",
      "-1e-400",
      "1e-99999999999999999999",
      "0.0000001e-320",
      huge_digits + "e-100",
      huge_digits + "e-395",
      "0x1p-1074",
      "0x1p-1075",
      "-0x1.8p-1075",
      "0x0.0000000000001p-1022",
      "0x1p-99999",
      "1.7976931348623158e308",
      "0x1.fffffffffffffp1023",
      "0x",
      "-0x",
      "0x.",
      "0xg",
      "0x.p1",
      "1e",
      "1e+",
      "-.5",
      "5.",
      // beyond the largest double: infinite
      "1e309",
      huge_digits,
      huge_digits + "e-10",
      "-0.001e312",
      "1.7976931348623159e308",
      "0x1p1024",
      "1e99999999999999999999",
  };
  for (const std::string& number : texts) {
    SCOPED_TRACE(number);
    const double expected = std::strtod(number.c_str(), nullptr);
    const std::string text = UpToFirstWeight() + number + "\r\n";
    auto net = ExampleNetwork();
    if (!std::isfinite(expected)) {
      EXPECT_EQ(CodeOf([&] { net->ImportText(text); }), errcode::BadInputs);
      continue;
    }
    // The text ends after its first weight, which an import accepts as success.
    ASSERT_TRUE(net->ImportText(text));
    const double read = net->GetSynapse(0, 0, 0);
    EXPECT_EQ(read, expected);
    // Zero and minus zero compare equal, so the sign needs its own check.
    EXPECT_EQ(std::signbit(read), std::signbit(expected));
  }
}

TEST(NetworkTextTest, ReaderQuirks) {
  struct Row {
    const char* name;
    std::string text;
    bool result;
    double w0, w1, w2;  // the weights after the import into a zero network
  };
  const std::string head = "layers: 1 2 1\r\nfuncs: 4\r\nlayer 0: 2 1\r\nneuron 0: 3\r\n";
  // An import returns true when the text simply stops early and false when a later line does not
  // fit or something follows the last one. Weights read before the stop stay in the network. A
  // first weight line that does not match is passed over, leaving that weight as it was. The NUL
  // row gives a length because a string built from a plain literal would end at the NUL.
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
      {"LF only and layer line without blank",
       "layers: 1\nfuncs: 0\nlayer 0:2 1\nneuron 0: 3\nsyn 0: 1\nsyn 1: 2\nsyn 2: 3\n", true, 1, 2, 3},
      {"layer line led by a blank", "layers: 1\nfuncs: 0\n layer 0: 2 1\nneuron 0: 3\nsyn 0: 1\n", false, 0,
       0, 0},
      {"wrong layer count", "layers: 2 2 1 1\r\nfuncs: 4\r\n", false, 0, 0, 0},
      {"wrong neuron weight count", "layers: 1\nx\nlayer 0: 2 1\nneuron 0: 2\n", false, 0, 0, 0},
      {"one character", "l", true, 0, 0, 0},
      {"empty", "", true, 0, 0, 0},
      {"ends at a NUL",
       std::string("layers: 1\nfuncs: 0\nlayer 0: 2 1\nneuron 0: 3\nsyn 0: 1\0\nsyn 1: 5\n", 56), true, 1, 0,
       0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::int32_t c[] = {1};
    // Starting from zero weights makes each weight that the import did not reach show up as 0.
    auto net = Network::CreateFromSizes(1, 2, c, -1.0, 4);
    EXPECT_EQ(net->ImportText(r.text), r.result);
    EXPECT_EQ(net->GetSynapse(0, 0, 0), r.w0);
    EXPECT_EQ(net->GetSynapse(0, 0, 1), r.w1);
    EXPECT_EQ(net->GetSynapse(0, 0, 2), r.w2);
  }
}

TEST(NetworkTextTest, TextWithoutTypeLineKeepsRandomWeights) {
  // Equal seeds let the second network repeat the draws of the first. The equality below shows
  // that without a funcs line the weights in the text are not used and the random ones of bound
  // 1.0 remain.
  RandomSource a(5), b(5);
  const std::string text =
      "layers: 1 2 1\r\nlayer 0: 2 1\r\nneuron 0: 3\r\nsyn 0: 0.1\r\nsyn 1: 0.2\r\nsyn 2: 0.3\r\n";
  auto net = Network::CreateFromDefinition(text, &a);
  EXPECT_EQ(net->Type(), 0);
  const std::int32_t c[] = {1};
  auto same_draws = Network::CreateFromSizes(1, 2, c, 1.0, 0, &b);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(net->GetSynapse(0, 0, i), same_draws->GetSynapse(0, 0, i));
  EXPECT_NE(net->GetSynapse(0, 0, 0), 0.1);
}

TEST(NetworkTextTest, CreationLimits) {
  // Repeats one count for every layer, so layers_line(2, 2, 0) gives "layers: 2 2 0 0" with a line
  // end.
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
  // Each limit is tried one step beyond its largest value. The weight limit is separate: the
  // counts of 100000 are allowed singly, but two such layers in a row need about 10^10 weights.
  // The last row fails only for its missing line end.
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

  // Both limits are met exactly here. It stays small in weights, 100001 for the first neuron and
  // 999 · 2 for the others, 101999 in all.
  auto big = Network::CreateFromDefinition(layers_line(1000, 100000, 1));
  EXPECT_EQ(big->LayerCount(), 1000);
  EXPECT_EQ(big->InputCount(), 100000);
  EXPECT_EQ(big->Type(), 0);
}

TEST(NetworkTextTest, TypeLineIsOptionalAndRead) {
  // Two layers, three inputs, then 4 and 2 neurons, so the second layer has 4 inputs. A header and
  // a type line are enough to create a network.
  auto net = Network::CreateFromDefinition("layers: 2 3 4 2\r\nfuncs: 2\r\n");
  EXPECT_EQ(net->Type(), 2);
  EXPECT_EQ(net->GetLayer(1).InputCount(), 4);
  EXPECT_EQ(net->OutputCount(), 2);
  auto negative = Network::CreateFromDefinition("layers: 1 1 1\nfuncs: -1\n");
  EXPECT_EQ(negative->Type(), -1);
}

}  // namespace
}  // namespace ctvnet
