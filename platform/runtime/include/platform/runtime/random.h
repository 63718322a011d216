// The automation runtime's random-number generator: a 24-bit linear congruential generator,
// so that a seeded sequence repeats exactly.
#pragma once

#include <cstdint>
#include <string>

namespace platform::runtime {

// The next number in [0, 1). A negative argument reseeds from its bits first, so the same
// negative number always gives the same value; 0 repeats the last number; a positive number
// (or none) steps the generator.
float Rnd(float number = 1.0f);
// Mixes the number's bits into the seed.
void Randomize(double number);
// Seeds from the current `Timer`.
void Randomize();

// The generator's state, for tests that need a known start.
std::uint32_t RndSeed();
void SetRndSeed(std::uint32_t seed);

// A new random GUID in registry form: "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", upper case.
std::string CreateGuidString();

}  // namespace platform::runtime
