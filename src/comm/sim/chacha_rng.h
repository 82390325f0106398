#pragma once
// ChaCha with 12 rounds as a seedable random generator: 64-bit block counter and 64-bit
// stream number, both starting at 0. Blocks are made four at a time and handed out as 32-bit
// words in keystream order; no word is ever skipped.

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim {

class ChaChaRng {
public:
    using Seed = std::array<std::uint8_t, 32>;
    using Block = std::array<std::uint32_t, 16>;

    explicit ChaChaRng(const Seed& seed);

    std::uint32_t next_u32();
    // Two consecutive words, the first as the low half; may straddle two groups of blocks.
    std::uint64_t next_u64();

    // One keystream block of ChaCha12 for the given key words, counter and stream.
    static Block block(const std::array<std::uint32_t, 8>& key, std::uint64_t counter, std::uint64_t stream);

private:
    static constexpr std::size_t blocks_per_refill = 4;
    static constexpr std::size_t words_per_refill = blocks_per_refill * 16;

    void refill();

    std::array<std::uint32_t, 8> key_{};
    std::uint64_t counter_ = 0;
    std::array<std::uint32_t, words_per_refill> words_{};
    std::size_t next_word_ = words_per_refill;
};

}  // namespace sim
