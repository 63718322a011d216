/*
 * Checks the bulk moves between runs of Variants and plain double arrays at several vector widths.
 * Each test body runs inside ForEachWidth, which sets a width limit that outlasts the call.
 * Reading must copy doubles bit for bit and return false when the run holds another kind; writing
 * must turn the elements into Doubles and release what they held. Values supplies the bit
 * patterns, SameBits compares them, and Counted shows whether objects were released.
 */
#include "platform/automation/variant_bulk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/safearray.h"

namespace platform::automation {
namespace {

// Runs the body once for each vector width the bulk moves may pick.
template <class F>
void ForEachWidth(F&& body) {
  for (int bits : {0, 256, 512}) {
    SetBulkVectorLimit(bits);
    body("width " + std::to_string(bits));
  }
  // The limit stays in force after the loop, so it is left at 512 for later tests. A fatal
  // assertion in a body leaves only that lambda, and this line is still reached.
  SetBulkVectorLimit(512);
}

// Values whose bits show any change: signed zero, a NaN payload, a subnormal, the extremes.
std::vector<double> Values(std::size_t n) {
  const double specials[] = {-0.0, std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(), -std::numeric_limits<double>::infinity(),
                             1.0 / 3.0};
  std::vector<double> v(n);
  // Remainders 0 to 4 pick a special value, 5 and 6 a plain number: index 5 gets 5 * -1.25 =
  // -6.25.
  for (std::size_t i = 0; i < n; ++i) v[i] = i % 7 < 5 ? specials[i % 7] : static_cast<double>(i) * -1.25;
  if (n > 6) {
    const std::uint64_t payload = 0x7FF8000000012345ull;
    std::memcpy(&v[6], &payload, sizeof payload);
  }
  return v;
}

// Comparing with == would not do: a NaN is unequal to itself, and -0.0 equals 0.0.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Counted : public Object {
 public:
  explicit Counted(int& alive) : alive_(alive) { ++alive_; }
  ~Counted() override { --alive_; }

 private:
  // Refers to the test's own counter, which must outlive the Variants holding such objects.
  int& alive_;
};

// Every length up to a few vectors, and starts at each place within a cache line, so that the
// vector loops and their tails both run.
TEST(VariantBulk, ReadDoublesCopiesEveryValueExactly) {
  ForEachWidth([](const std::string& width) {
    std::vector<Variant> store(40);
    const std::vector<double> values = Values(store.size());
    for (std::size_t i = 0; i < store.size(); ++i) store[i] = Variant(values[i]);
    for (std::size_t start : {0, 1, 2, 3})
      for (std::size_t n = 0; start + n <= 36; ++n) {
        // The spare last element keeps its 42.0 unless the read runs too far. An empty run, n = 0,
        // must also return true.
        std::vector<double> out(n + 1, 42.0);
        ASSERT_TRUE(ReadDoubles({store.data() + start, n}, out.data())) << width << " n " << n;
        for (std::size_t i = 0; i < n; ++i)
          ASSERT_TRUE(SameBits(out[i], values[start + i])) << width << " at " << i;
        EXPECT_EQ(out[n], 42.0) << width << ": nothing written past the end";
      }
  });
}

TEST(VariantBulk, ReadDoublesRefusesAnythingButDoubles) {
  int alive = 0;
  const Variant others[] = {Variant(),
                            Variant::Null(),
                            Variant(std::int16_t{1}),
                            Variant(std::int32_t{1}),
                            Variant(1.0f),
                            Variant(true),
                            Variant(std::uint8_t{1}),
                            Variant::Date(1.0),
                            Variant::Currency(1),
                            Variant("1"),
                            Variant::ErrorValue(CellError::NA),
                            Variant(SafeArray::Vector(1, 2)),
                            Variant(MakeRef<Counted>(alive))};
  ForEachWidth([&](const std::string& width) {
    for (const Variant& other : others)
      for (std::size_t at : {0, 5, 8, 12, 16}) {
        // One foreign element among 17 must be noticed at the front, inside and in the last place,
        // 16. What out holds after a refusal is not checked.
        std::vector<Variant> store(17, Variant(2.5));
        store[at] = other;
        std::vector<double> out(store.size());
        EXPECT_FALSE(ReadDoubles(store, out.data())) << width << " " << TypeName(other) << " at " << at;
      }
  });
}

TEST(VariantBulk, WriteDoublesMakesDoublesAndReleasesWhatWasHeld) {
  ForEachWidth([](const std::string& width) {
    int alive = 0;
    for (std::size_t start : {0, 1, 3})
      for (std::size_t n : {0, 1, 3, 4, 7, 8, 9, 16, 21}) {
        // The one element beyond the run serves as a guard.
        std::vector<Variant> store(start + n + 1);
        for (std::size_t i = 0; i < store.size(); ++i) {
          switch (i % 5) {
            case 0:
              store[i] = Variant("text");
              break;
            case 1:
              store[i] = Variant(MakeRef<Counted>(alive));
              break;
            case 2:
              store[i] = Variant(SafeArray::Vector(0, 3));
              break;
            case 3:
              store[i] = Variant::Null();
              break;
            default:
              store[i] = Variant(std::int16_t{7});
              break;
          }
        }
        // Some runs hold no heap values at all, so that the vector stores run too.
        if (n % 2 == 1)
          for (std::size_t i = start; i < start + n; ++i) store[i] = Variant(std::int32_t{3});
        const std::vector<double> values = Values(n);
        const std::string last = TypeName(store[start + n]);
        int kept = 0;  // objects outside the written run
        for (std::size_t i = 0; i < store.size(); ++i)
          kept += (i < start || i >= start + n) && store[i].IsObject();
        WriteDoubles({store.data() + start, n}, values.data());
        // With start 3 and n 4 there are 8 elements, with objects at 1 and 6. The run covers 3 to
        // 6, so one object is released and one is kept.
        EXPECT_EQ(alive, kept) << width << " n " << n << ": the objects written over are released";
        for (std::size_t i = 0; i < n; ++i) {
          ASSERT_EQ(store[start + i].Type(), VarType::Double) << width << " n " << n << " at " << i;
          ASSERT_TRUE(SameBits(store[start + i].AsDouble(), values[i])) << width << " n " << n << " at " << i;
        }
        EXPECT_EQ(TypeName(store[start + n]), last) << width << ": nothing written past the end";
        // The written elements behave as any Double: copies, and assignment of a text over them.
        if (n > 0) {
          // Taken before the element is overwritten, and expected to keep its value afterwards.
          Variant copy = store[start];
          store[start] = Variant("again");
          EXPECT_TRUE(SameBits(copy.AsDouble(), values[0]));
        }
      }
  });
}

}  // namespace
}  // namespace platform::automation
