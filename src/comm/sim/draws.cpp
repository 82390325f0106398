#include "comm/sim/draws.h"

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace sim {
namespace {

__extension__ using uint128 = unsigned __int128;

// Widening multiply: (high half, low half) of a × b.
template <class Word, class Wide>
std::pair<Word, Word> wide_multiply(Word a, Word b) {
    const Wide product = static_cast<Wide>(a) * b;
    return {static_cast<Word>(product >> std::numeric_limits<Word>::digits), static_cast<Word>(product)};
}

// The result is the high half of x × n; when the low half leaves room for a carry from the
// next word's contribution, one more word decides whether to round up.
template <class Word, class Wide, class Draw>
Word canon_index(Word n, Draw draw) {
    auto [result, low] = wide_multiply<Word, Wide>(draw(), n);
    if (low > static_cast<Word>(Word{0} - n)) {
        const Word next_high = wide_multiply<Word, Wide>(draw(), n).first;
        if (static_cast<Word>(low + next_high) < low) ++result;
    }
    return result;
}

}  // namespace

double unit53(ChaChaRng& rng) { return static_cast<double>(rng.next_u64() >> 11) * 0x1.0p-53; }

double unit52(ChaChaRng& rng) {
    const std::uint64_t one_bits = 0x3FF0000000000000;
    return std::bit_cast<double>(rng.next_u64() >> 12 | one_bits) - 1.0;
}

double uniform_real(ChaChaRng& rng, double lo, double hi) { return lo + (hi - lo) * unit52(rng); }

std::uint64_t uniform_index(ChaChaRng& rng, std::uint64_t n) {
    if (n <= std::numeric_limits<std::uint32_t>::max()) {
        return canon_index<std::uint32_t, std::uint64_t>(static_cast<std::uint32_t>(n), [&] { return rng.next_u32(); });
    }
    return canon_index<std::uint64_t, uint128>(n, [&] { return rng.next_u64(); });
}

bool coin(ChaChaRng& rng) { return (rng.next_u32() >> 31) != 0; }

double standard_normal(ChaChaRng& rng) {
    const double u1 = unit53(rng);
    const double u2 = unit53(rng);
    return std::sqrt(-2.0 * std::log(1.0 - u1)) * std::cos(two_pi * u2);
}

}  // namespace sim
