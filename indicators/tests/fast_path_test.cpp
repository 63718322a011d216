// The plain-number path gives exactly what the element-by-element path gives.
#include "core/fast_path.h"

#include <cstring>
#include <string>
#include <thread>

#include "support.h"

namespace tavex::testing {
namespace {

using SeriesMethod = double (Class1::*)(Variant&, Variant&, std::int32_t&);

struct PathSwitch {
  explicit PathSwitch(bool on) { detail::SetFastPathEnabled(on); }
  ~PathSwitch() { detail::SetFastPathEnabled(true); }
};

struct IsaSwitch {
  explicit IsaSwitch(detail::Isa limit) { detail::SetIsaLimit(limit); }
  ~IsaSwitch() { detail::SetIsaLimit(detail::Isa::Avx512); }
};

// A series with values of very different sizes, so that the order of additions shows.
Variant Series(int n, bool mixed, std::int32_t lower = 1) {
  SafeArray a = SafeArray::Vector(lower, lower + n - 1);
  std::uint64_t s = 88172645463325252ull;
  for (int i = 1; i <= n; ++i) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    const double v = static_cast<double>(s % 1000003) / 7.0 * ((i % 5 == 0) ? 1e9 : 1e-3);
    Variant& e = a.At(lower + i - 1);
    if (mixed && i % 7 == 0)
      e = Variant(static_cast<std::int16_t>(i % 300));
    else if (mixed && i % 11 == 0)
      e = Variant();
    else
      e = Variant(v);
  }
  return Variant(std::move(a));
}

void ExpectIdentical(const Variant& a, const Variant& b, const char* what) {
  const auto ea = a.Array().Elements(), eb = b.Array().Elements();
  ASSERT_EQ(ea.size(), eb.size());
  for (std::size_t i = 0; i < ea.size(); ++i) {
    ASSERT_EQ(ea[i].Type(), eb[i].Type()) << what << " at " << i;
    if (ea[i].Type() == pa::VarType::Double) {
      const double x = ea[i].AsDouble(), y = eb[i].AsDouble();
      ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << what << " at " << i << ": " << x << " vs " << y;
    }
  }
}

TEST(FastPath, BitIdenticalToTheVariantPath) {
  const std::pair<const char*, SeriesMethod> methods[] = {
      {"MvAvgSingle_", &Class1::MvAvgSingle_},
      {"ExpMvAvgSingle_", &Class1::ExpMvAvgSingle_},
      {"StdDevSingle_", &Class1::StdDevSingle_},
  };
  for (bool mixed : {false, true})
    for (std::int32_t lag : {2, 3, 14, 33})
      for (const auto& [name, method] : methods) {
        Variant in = Series(150, mixed);
        Variant fast = Blank(150), slow = Blank(150);
        Class1 c;
        std::int32_t l = lag;
        double codeFast, codeSlow;
        {
          PathSwitch on(true);
          codeFast = (c.*method)(in, fast, l);
        }
        {
          PathSwitch off(false);
          codeSlow = (c.*method)(in, slow, l);
        }
        EXPECT_EQ(codeFast, 0) << name;
        EXPECT_EQ(codeFast, codeSlow) << name;
        ExpectIdentical(fast, slow, name);
      }
}

// Runs `method` on copies of `in` with both paths; the codes and every output must agree.
void ExpectSameAsVariantPath(SeriesMethod method, const char* name, const Variant& in, std::int32_t outCount,
                             std::int32_t outLower, std::int32_t lag, const std::string& what) {
  Variant a = in, b = in;
  Variant fast = Blank(outCount, outLower), slow = Blank(outCount, outLower);
  Class1 c;
  std::int32_t l1 = lag, l2 = lag;
  double codeFast, codeSlow;
  {
    PathSwitch on(true);
    codeFast = (c.*method)(a, fast, l1);
  }
  {
    PathSwitch off(false);
    codeSlow = (c.*method)(b, slow, l2);
  }
  EXPECT_EQ(codeFast, codeSlow) << name << " " << what;
  ExpectIdentical(fast, slow, (std::string(name) + " " + what).c_str());
}

// Every vector width, with lags below, at and above the lane and block sizes, up to the whole
// series, so that the windows near the end fall into each kind of partial block.
TEST(FastPath, EveryVectorWidthMatchesTheVariantPath) {
  const std::pair<const char*, SeriesMethod> methods[] = {
      {"MvAvgSingle_", &Class1::MvAvgSingle_},
      {"StdDevSingle_", &Class1::StdDevSingle_},
  };
  const std::pair<const char*, detail::Isa> widths[] = {
      {"baseline", detail::Isa::Baseline}, {"avx2", detail::Isa::Avx2}, {"avx512", detail::Isa::Avx512}};
  constexpr int n = 203;
  for (const auto& [width, isa] : widths) {
    IsaSwitch limit(isa);
    for (std::int32_t lower : {-3, 0, 1})
      for (bool mixed : {false, true})
        for (std::int32_t lag :
             {2, 5, 8, 9, 13, 14, 15, 17, 23, 24, 25, 27, 28, 29, 55, 56, 57, 63, 64, 65, 100, 140, n})
          for (const auto& [name, method] : methods)
            ExpectSameAsVariantPath(method, name, Series(n, mixed, lower), n, lower, lag,
                                    std::string(width) + " lower " + std::to_string(lower) + " lag " +
                                        std::to_string(lag) + (mixed ? " mixed" : ""));
  }
}

// A long series goes through the buffer in several rounds; something the plain-number path cannot
// take, or an overflow, far into it sends the call back to the element-by-element path after many
// outputs were written already.
TEST(FastPath, LongSeriesAndLateSurprisesMatchTheVariantPath) {
  constexpr int n = 5000;
  struct Case {
    const char* what;
    int at;  // 1-based position of the surprise, 0 for none
    Variant value;
  };
  const Case cases[] = {
      {"plain", 0, Variant()},         {"currency", 4600, Variant::Currency(123456)},
      {"text", 4600, Variant("abc")},  {"numeric text", 2500, Variant("12.5")},
      {"null", 4800, Variant::Null()}, {"overflow", 4200, Variant(1.7e308)},
  };
  for (const Case& k : cases)
    for (std::int32_t lag : {14, 200}) {
      Variant in = Series(n, false);
      if (k.at > 0) {
        in.Array().At(k.at) = k.value;
        if (std::string(k.what) == "overflow") in.Array().At(k.at + 1) = Variant(1.7e308);
      }
      ExpectSameAsVariantPath(&Class1::MvAvgSingle_, "MvAvgSingle_", in, n, 1, lag,
                              std::string(k.what) + " lag " + std::to_string(lag));
      ExpectSameAsVariantPath(&Class1::StdDevSingle_, "StdDevSingle_", in, n, 1, lag,
                              std::string(k.what) + " lag " + std::to_string(lag));
    }
}

// Short periods take their own route from Variants to Variants: through several rounds and a
// move of the buffer, with outputs that own values and plain numbers of other types (which the
// route reads one by one) far into the series, at every vector width.
TEST(FastPath, ShortPeriodsOverManyRoundsMatchTheVariantPath) {
  constexpr int n = 4700;
  const std::pair<const char*, detail::Isa> widths[] = {
      {"baseline", detail::Isa::Baseline}, {"avx2", detail::Isa::Avx2}, {"avx512", detail::Isa::Avx512}};
  for (const auto& [width, isa] : widths) {
    IsaSwitch limit(isa);
    for (std::int32_t lag : {2, 3, 7, 8, 9, 14, 16, 17, 23, 31, 32})
      for (bool surprises : {false, true}) {
        Variant in = Series(n, false);
        Variant fast = Blank(n), slow = Blank(n);
        if (surprises) {
          in.Array().At(3001) = Variant(std::int16_t{-7});
          in.Array().At(3002) = Variant();
          in.Array().At(4650) = Variant(true);
          for (std::int32_t i = 2000; i < 2040; ++i) {
            const Variant owned = (i % 3) ? Variant("old") : Variant(SafeArray::Vector(1, 2));
            fast.Array().At(i) = owned;
            slow.Array().At(i) = owned;
          }
        }
        Class1 c;
        std::int32_t l1 = lag, l2 = lag;
        double codeFast, codeSlow;
        {
          PathSwitch on(true);
          codeFast = c.MvAvgSingle_(in, fast, l1);
        }
        {
          PathSwitch off(false);
          codeSlow = c.MvAvgSingle_(in, slow, l2);
        }
        const std::string what =
            std::string(width) + " lag " + std::to_string(lag) + (surprises ? " surprises" : "");
        EXPECT_EQ(codeFast, 0) << what;
        EXPECT_EQ(codeFast, codeSlow) << what;
        ExpectIdentical(fast, slow, what.c_str());
      }
  }
}

// Outputs that already hold texts or arrays are overwritten without leaks (the sanitizers watch).
TEST(FastPath, OverwritesOutputsThatOwnValues) {
  Variant in = Ramp(40), out = Blank(40);
  for (std::int32_t i = 1; i <= 40; ++i)
    out.Array().At(i) = (i % 2) ? Variant("old text") : Variant(SafeArray::Vector(1, 2));
  Class1 c;
  std::int32_t lag = 4;
  ASSERT_EQ(c.MvAvgSingle_(in, out, lag), 0);
  EXPECT_EQ(Show(At(out, 4)), "Double:2.5");
  EXPECT_EQ(Show(At(out, 40)), "Double:38.5");
  EXPECT_EQ(Show(At(out, 3)), "String:old text");  // before the first full window: untouched
}

TEST(FastPath, OverflowAndShortOutputsBehaveAsTheVariantPath) {
  for (bool on : {true, false}) {
    PathSwitch path(on);
    Class1 c;
    Variant huge = Doubles({1e308, 1e308, 1.0, 2.0}), out = Blank(4);
    std::int32_t lag = 2;
    EXPECT_EQ(c.MvAvgSingle_(huge, out, lag), RunTime(6)) << on;
    EXPECT_TRUE(AllNull(out));
    Variant o2 = Blank(4);
    EXPECT_EQ(c.StdDevSingle_(huge, o2, lag), RunTime(6)) << on;
    Variant in = Ramp(10), shortOut = Blank(8, 0);
    EXPECT_EQ(c.MvAvgSingle_(in, shortOut, lag), RunTime(9)) << on;
    EXPECT_TRUE(AllNull(shortOut));
  }
}

// Long series are split among threads; these lower the limits so that small arrays take that
// route, with `block` windows a block and `threads` threads.
struct ParallelSwitch {
  ParallelSwitch(unsigned threads, std::size_t block) { detail::SetParallelLimits({0, threads, block}); }
  ~ParallelSwitch() { detail::SetParallelLimits(detail::DefaultParallelLimits()); }
};

// MvAvgSingle_ on copies of `in` and `out` by the parallel route, the one-thread plain-number
// route and the element-by-element path: codes and every output must agree.
void ExpectParallelSame(const Variant& in, const Variant& out, std::int32_t lag, unsigned threads,
                        std::size_t block, const std::string& what) {
  Variant inputs[3] = {in, in, in}, outputs[3] = {out, out, out};
  double codes[3];
  for (int route = 0; route < 3; ++route) {
    ParallelSwitch limits(route == 0 ? threads : 1, block);
    PathSwitch path(route < 2);
    Class1 c;
    std::int32_t l = lag;
    codes[route] = c.MvAvgSingle_(inputs[route], outputs[route], l);
  }
  EXPECT_EQ(codes[0], codes[2]) << what;
  EXPECT_EQ(codes[1], codes[2]) << what;
  ExpectIdentical(outputs[0], outputs[2], ("parallel " + what).c_str());
  ExpectIdentical(outputs[1], outputs[2], ("one thread " + what).c_str());
}

// Chunks of odd sizes and blocks that do not divide the series, any lower bound, both kernels
// (short periods and long), at every vector width.
TEST(ParallelRoute, ChunksMatchTheOtherPaths) {
  const std::pair<const char*, detail::Isa> widths[] = {
      {"baseline", detail::Isa::Baseline}, {"avx2", detail::Isa::Avx2}, {"avx512", detail::Isa::Avx512}};
  for (const auto& [width, isa] : widths) {
    IsaSwitch limit(isa);
    for (unsigned threads : {2u, 3u, 8u})
      for (std::size_t block : {37u, 256u})
        for (int n : {601, 1030})
          for (std::int32_t lower : {-3, 0, 1})
            for (std::int32_t lag : {3, 14, 40}) {
              if (block == 256 && n < 1000) continue;  // one block: never split
              ExpectParallelSame(Series(n, false, lower), Blank(n, lower), lag, threads, block,
                                 std::string(width) + " threads " + std::to_string(threads) + " block " +
                                     std::to_string(block) + " n " + std::to_string(n) + " lower " +
                                     std::to_string(lower) + " lag " + std::to_string(lag));
            }
  }
}

// What a worker must leave alone, in the middle of a chunk (other numbers, outputs that own a
// text or an array), and what fails the whole call (text, Null, an overflow): the calling
// thread's handling gives exactly what the other paths give.
TEST(ParallelRoute, ElementsLeftToTheCallingThread) {
  constexpr int n = 900;
  struct Case {
    const char* what;
    bool input;  // the surprise goes into the input, else into the output
    int at;      // 1-based position
    Variant value;
  };
  const Case cases[] = {
      {"integer", true, 450, Variant(std::int16_t{-7})},
      {"empty", true, 451, Variant()},
      {"boolean", true, 700, Variant(true)},
      {"single", true, 333, Variant(2.5f)},
      {"numeric text", true, 450, Variant("12.5")},
      {"text", true, 800, Variant("abc")},
      {"null", true, 300, Variant::Null()},
      {"currency", true, 600, Variant::Currency(123456)},
      {"overflow", true, 500, Variant(1.7e308)},
      {"text output", false, 460, Variant("old")},
      {"array output", false, 461, Variant(SafeArray::Vector(1, 2))},
      {"last output", false, n, Variant("old")},
      {"first window output", false, 14, Variant("old")},
  };
  for (const Case& k : cases)
    for (std::int32_t lag : {14, 40}) {
      Variant in = Series(n, false), out = Blank(n);
      (k.input ? in : out).Array().At(k.at) = k.value;
      if (std::string(k.what) == "overflow") in.Array().At(k.at + 1) = Variant(1.7e308);
      ExpectParallelSame(in, out, lag, 3, 64, std::string(k.what) + " lag " + std::to_string(lag));
    }
}

// Outputs that own values in every block: all go to the calling thread and are released there.
TEST(ParallelRoute, OutputsOwningValuesEverywhere) {
  constexpr int n = 700;
  Variant in = Series(n, false), out = Blank(n);
  for (std::int32_t i = 1; i <= n; i += 9)
    out.Array().At(i) = (i % 2) ? Variant("old") : Variant(SafeArray::Vector(1, 2));
  for (std::int32_t lag : {5, 40}) ExpectParallelSame(in, out, lag, 4, 50, "lag " + std::to_string(lag));
}

// Two callers at once: one of them has the threads, the other computes alone; both right.
TEST(ParallelRoute, ConcurrentCallers) {
  ParallelSwitch limits(4, 32);
  constexpr int n = 2000;
  Variant in = Series(n, false);
  Variant expected = Blank(n);
  {
    PathSwitch off(false);
    Class1 c;
    std::int32_t lag = 14;
    ASSERT_EQ(c.MvAvgSingle_(in, expected, lag), 0);
  }
  Variant outs[2] = {Blank(n), Blank(n)}, ins[2] = {in, in};
  double codes[2] = {-1, -1};
  {
    std::jthread other([&] {
      Class1 c;
      std::int32_t lag = 14;
      codes[1] = c.MvAvgSingle_(ins[1], outs[1], lag);
    });
    Class1 c;
    std::int32_t lag = 14;
    codes[0] = c.MvAvgSingle_(ins[0], outs[0], lag);
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(codes[i], 0);
    ExpectIdentical(outs[i], expected, "concurrent");
  }
}

}  // namespace
}  // namespace tavex::testing
