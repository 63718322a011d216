/*
 * Keeps one 24-bit pseudo-random sequence for the process and, apart from it, builds GUID text
 * from a 64-bit Mersenne Twister. Rnd and both Randomize overloads work on the shared g_seed, and
 * each write to it leaves at most 24 bits, so dividing by 2^24 gives a value from 0 up to but not
 * including 1. Reseeding the sequence does not affect the GUIDs.
 */
#include "platform/runtime/random.h"

#include <array>
#include <bit>
#include <cstdio>
#include <random>

#include "platform/runtime/dates.h"

namespace platform::runtime {

namespace {

constexpr std::uint32_t kMask = 0xFFFFFF;
std::uint32_t g_seed = 0x50000;

float Current() { return static_cast<float>(g_seed) / 16777216.0f; }

void Step() { g_seed = (g_seed * 0x43FD43FDu + 0xC39EC3u) & kMask; }

}  // namespace

float Rnd(float number) {
  if (number < 0) {
    const auto bits = std::bit_cast<std::uint32_t>(number);
    // The same negative number restarts the same sequence: -1.0f is 0xBF800000, plus 0xBF, masked
    // to 0x8000BF.
    g_seed = (bits + (bits >> 24)) & kMask;
  } else if (number == 0) {
    return Current();
  }
  Step();
  return Current();
}

void Randomize(double number) {
  auto high = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(number) >> 32);
  // Folds the upper half of the double into 16 bits and lifts them to bits 8 to 23; the seed's low
  // byte survives, so the result also depends on the earlier seed.
  high = ((high & 0xFFFF) ^ (high >> 16)) << 8;
  g_seed = (g_seed & 0xFF) | (high & 0xFFFF00);
}

void Randomize() { Randomize(Timer()); }

std::uint32_t RndSeed() { return g_seed; }

void SetRndSeed(std::uint32_t seed) { g_seed = seed & kMask; }

std::string CreateGuidString() {
  static std::mt19937_64 engine = [] {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seq);
  }();

  std::array<unsigned char, 16> b{};
  for (std::size_t i = 0; i < b.size(); i += 8) {
    const std::uint64_t r = engine();
    for (std::size_t k = 0; k < 8; ++k) b[i + k] = static_cast<unsigned char>(r >> (8 * k));
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4: random
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant

  char text[39];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

}  // namespace platform::runtime
