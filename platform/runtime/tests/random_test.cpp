/*
 * Checks the random number generator behind Rnd and the making of GUID strings. Rnd, SetRndSeed
 * and Randomize work on one shared seed that outlives a test, so the generator tests set it before
 * they compare draws. Repeatability is shown by bringing the seed back to a known state and
 * drawing again.
 */
#include "platform/runtime/random.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/dates.h"
#include "test_support.h"

namespace platform::runtime {
namespace {

using testing::ScopedFakeClock;

constexpr std::uint32_t kInitialSeed = 0x50000;

// Steps the shared generator `count` times, so a later draw continues where this one stopped.
std::vector<float> Draw(int count) {
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(Rnd());
  return values;
}

TEST(Random, InitialSeedGivesTheRuntimesSequence) {
  SetRndSeed(kInitialSeed);
  const float expected[] = {0.7055475f, 0.533424f, 0.5795186f, 0.2895625f, 0.301948f};
  for (float e : expected) EXPECT_NEAR(Rnd(), e, 5e-8f);
}

// The result of a negative argument depends on that argument alone: three draws in between do not
// change what Rnd(-1) gives.
TEST(Random, NegativeArgumentReseeds) {
  SetRndSeed(kInitialSeed);
  Rnd();
  const float first = Rnd(-1);
  Draw(3);
  EXPECT_EQ(Rnd(-1), first);
  EXPECT_NEAR(first, 0.224007f, 5e-7f);
  EXPECT_NE(Rnd(-2), first);

  Rnd(-3);
  const auto sequence = Draw(10);
  Rnd(-3);
  EXPECT_EQ(Draw(10), sequence);
}

// The recorded sequence serves as the reference. After two calls with 0 the next plain call must
// give sequence[1], which proves that they did not step.
TEST(Random, ZeroRepeatsTheLastNumberWithoutStepping) {
  SetRndSeed(kInitialSeed);
  const auto sequence = Draw(3);
  SetRndSeed(kInitialSeed);
  EXPECT_EQ(Rnd(), sequence[0]);
  EXPECT_EQ(Rnd(0), sequence[0]);
  EXPECT_EQ(Rnd(0.0f), sequence[0]);
  EXPECT_EQ(Rnd(), sequence[1]);
  EXPECT_EQ(Rnd(5), sequence[2]);  // any positive number steps
}

TEST(Random, ValuesStayInTheUnitInterval) {
  for (std::uint32_t seed : {0u, 1u, kInitialSeed, 0xFFFFFFu}) {
    SetRndSeed(seed);
    for (int i = 0; i < 5000; ++i) {
      const float v = Rnd();
      ASSERT_GE(v, 0.0f);
      ASSERT_LT(v, 1.0f);
    }
  }
  SetRndSeed(0xFFFFFFFFu);
  EXPECT_LE(RndSeed(), 0xFFFFFFu);  // the state is 24 bits
}

TEST(Random, RandomizeMixesIntoTheSeedRepeatably) {
  SetRndSeed(0x123456);
  Randomize(42.0);
  EXPECT_EQ(RndSeed() & 0xFF, 0x56u);  // the low byte is kept
  const std::uint32_t after42 = RndSeed();

  SetRndSeed(0x123456);
  Randomize(43.0);
  EXPECT_NE(RndSeed(), after42);

  // The classic way to repeat a sequence: reseed with a negative number, then Randomize.
  Rnd(-1);
  Randomize(7.0);
  const auto sequence = Draw(5);
  Rnd(-1);
  Randomize(7.0);
  EXPECT_EQ(Draw(5), sequence);
}

TEST(Random, RandomizeWithoutNumberUsesTimer) {
  // Holds the time still, so that Timer() here and the parameterless Randomize() below see the
  // same moment.
  ScopedFakeClock clock(39430.5 + 0.123);
  SetRndSeed(kInitialSeed);
  Randomize(Timer());
  const std::uint32_t expected = RndSeed();
  SetRndSeed(kInitialSeed);
  Randomize();
  EXPECT_EQ(RndSeed(), expected);
}

TEST(Random, GuidsAreVersion4InRegistryForm) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string guid = CreateGuidString();
    ASSERT_EQ(guid.size(), 38u) << guid;
    EXPECT_EQ(guid.front(), '{');
    EXPECT_EQ(guid.back(), '}');
    // 32 hex digits, 4 hyphens and 2 braces make the 38 characters; indexes 0 and 37 are the
    // braces.
    for (std::size_t k = 1; k < 37; ++k) {
      if (k == 9 || k == 14 || k == 19 || k == 24) {
        EXPECT_EQ(guid[k], '-') << guid;
      } else {
        const char c = guid[k];
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << guid;
      }
    }
    EXPECT_EQ(guid[15], '4') << guid;
    // The first digit of the fourth group carries the variant in its top bits, binary 10, which
    // leaves 8, 9, A or B.
    EXPECT_NE(std::string("89AB").find(guid[20]), std::string::npos) << guid;
    EXPECT_TRUE(seen.insert(guid).second) << "repeated " << guid;
  }
}

}  // namespace
}  // namespace platform::runtime
