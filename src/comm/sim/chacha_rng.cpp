/*
 * Turns a 32-byte seed into a stream of 32-bit words from ChaCha12. The seed becomes eight
 * little-endian key words, and each refill computes four blocks with stream 0 and consecutive
 * counters into a 64-word buffer. next_u32 hands the words out in order and refills once all are
 * used; next_word_ starts at the end, so the first draw refills.
 */
#include "comm/sim/chacha_rng.h"

#include <bit>

namespace sim {
namespace {

// Each loop pass below does two rounds, a column round and a diagonal round, so 12 rounds take 6
// passes.
constexpr int rounds = 12;
// "expand 32-byte k"
constexpr std::array<std::uint32_t, 4> sigma = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};

void quarter_round(ChaChaRng::Block& x, int a, int b, int c, int d) {
    x[a] += x[b];
    x[d] = std::rotl(x[d] ^ x[a], 16);
    x[c] += x[d];
    x[b] = std::rotl(x[b] ^ x[c], 12);
    x[a] += x[b];
    x[d] = std::rotl(x[d] ^ x[a], 8);
    x[c] += x[d];
    x[b] = std::rotl(x[b] ^ x[c], 7);
}

// Reads bytes at..at+3 as little-endian: {1, 0, 0, 0} gives 1.
std::uint32_t little_endian_word(const ChaChaRng::Seed& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

}  // namespace

ChaChaRng::ChaChaRng(const Seed& seed) {
    for (std::size_t i = 0; i < key_.size(); ++i) key_[i] = little_endian_word(seed, 4 * i);
}

ChaChaRng::Block ChaChaRng::block(const std::array<std::uint32_t, 8>& key, std::uint64_t counter,
                                  std::uint64_t stream) {
    Block input{};
    for (std::size_t i = 0; i < 4; ++i) input[i] = sigma[i];
    for (std::size_t i = 0; i < 8; ++i) input[4 + i] = key[i];
    // The counter fills words 12 (low) and 13 (high); the stream fills words 14 and 15.
    input[12] = static_cast<std::uint32_t>(counter);
    input[13] = static_cast<std::uint32_t>(counter >> 32);
    input[14] = static_cast<std::uint32_t>(stream);
    input[15] = static_cast<std::uint32_t>(stream >> 32);

    Block x = input;
    for (int i = 0; i < rounds; i += 2) {
        quarter_round(x, 0, 4, 8, 12);
        quarter_round(x, 1, 5, 9, 13);
        quarter_round(x, 2, 6, 10, 14);
        quarter_round(x, 3, 7, 11, 15);
        quarter_round(x, 0, 5, 10, 15);
        quarter_round(x, 1, 6, 11, 12);
        quarter_round(x, 2, 7, 8, 13);
        quarter_round(x, 3, 4, 9, 14);
    }
    // The input is added to the mixed state, as ChaCha's block function requires.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] += input[i];
    return x;
}

void ChaChaRng::refill() {
    for (std::size_t b = 0; b < blocks_per_refill; ++b) {
        // counter_ advances once per block, so refills never repeat a block.
        const Block words = block(key_, counter_++, 0);
        for (std::size_t i = 0; i < words.size(); ++i) words_[16 * b + i] = words[i];
    }
    next_word_ = 0;
}

std::uint32_t ChaChaRng::next_u32() {
    if (next_word_ == words_.size()) refill();
    return words_[next_word_++];
}

std::uint64_t ChaChaRng::next_u64() {
    const std::uint64_t low = next_u32();
    const std::uint64_t high = next_u32();
    return high << 32 | low;
}

}  // namespace sim
