#pragma once
// The random draws of the simulator, each made from the generator's words in a fixed way so
// that a configuration always yields the same values.

#include <cstdint>

#include "comm/sim/chacha_rng.h"

namespace sim {

// The 64-bit float 2π used by every waveform.
inline constexpr double two_pi = 6.283185307179586;

// [0, 1) from the top 53 bits of a 64-bit draw.
double unit53(ChaChaRng& rng);
// [0, 1) from the top 52 bits of a 64-bit draw as the mantissa of a float in [1, 2), minus 1.
double unit52(ChaChaRng& rng);
// [lo, hi); only for lo < hi with a finite difference.
double uniform_real(ChaChaRng& rng, double lo, double hi);
// [0, n) without modulo bias; only for n >= 1.
std::uint64_t uniform_index(ChaChaRng& rng, std::uint64_t n);
// The top bit of a word.
bool coin(ChaChaRng& rng);
// Box-Muller from two unit53 draws.
double standard_normal(ChaChaRng& rng);

}  // namespace sim
