/*
 * Holds the pieces of an S7 read cycle that need no connection. value_size and decode turn a data
 * type into a byte count and the big-endian bytes into a double. check_offsets rejects addresses
 * beyond the largest byte, and socket_timeout and read_cycle_limit derive the time-outs from the
 * configured milliseconds.
 */
#include "comm/s7/reading.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>

#include "s7/messages.h"

namespace comm::s7_reading {

namespace {

// The first byte is most significant: {0x01, 0x02} gives 0x0102. Only spans of up to 4 bytes fit
// the result.
std::uint32_t big_endian(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    for (std::uint8_t byte : bytes) value = value << 8 | byte;
    return value;
}

}  // namespace

std::int32_t value_size(S7DataType type) {
    switch (type) {
    case S7DataType::Bool:
    case S7DataType::Byte: return 1;
    case S7DataType::Word:
    case S7DataType::Int: return 2;
    case S7DataType::DWord:
    case S7DataType::DInt:
    case S7DataType::Real: return 4;
    }
    // Reached only for a value outside the listed enumerators.
    return 1;
}

double decode(S7DataType type, std::uint8_t bit, std::span<const std::uint8_t> bytes) {
    // bytes must hold at least value_size(type) bytes.
    const std::uint32_t raw = big_endian(bytes.first(static_cast<std::size_t>(value_size(type))));
    switch (type) {
    // Bool reads one byte; bit 10 tests bit 2.
    case S7DataType::Bool: return (raw >> (bit % 8)) & 1u ? 1.0 : 0.0;
    case S7DataType::Byte:
    case S7DataType::Word:
    case S7DataType::DWord: return raw;
    // Int is sign-extended from 16 bits: raw 0xFFFE gives -2.
    case S7DataType::Int: return static_cast<std::int16_t>(raw);
    case S7DataType::DInt: return static_cast<std::int32_t>(raw);
    // Real reinterprets the 4 bytes as a 32-bit IEEE float.
    case S7DataType::Real: return std::bit_cast<float>(raw);
    }
    return 0.0;
}

Result<void> check_offsets(const std::vector<S7VariableSpec>& signals) {
    for (const S7VariableSpec& signal : signals) {
        if (signal.offset > s7::kLargestByteAddress) {
            return AppError::other("s7 signal " + signal.id + ": byte offset " + std::to_string(signal.offset) +
                                   " is beyond the largest addressable byte " +
                                   std::to_string(s7::kLargestByteAddress));
        }
    }
    return success();
}

std::chrono::milliseconds socket_timeout(std::uint64_t timeout_ms) {
    // 0 becomes 1 ms, and values above the largest count of milliseconds are capped to it.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::chrono::milliseconds::rep>::max());
    return std::chrono::milliseconds(
        static_cast<std::chrono::milliseconds::rep>(std::clamp<std::uint64_t>(timeout_ms, 1, largest)));
}

std::optional<runtime::Clock::duration> read_cycle_limit(std::size_t signals, std::uint64_t timeout_ms) {
    std::uint64_t rounds = 0;
    std::uint64_t limit_ms = 0;
    // For example, 3 signals with a 500 ms time-out give (3 + 2) × 500 = 2500 ms. A time-out of 0
    // counts as 1 ms, and overflow gives none.
    if (__builtin_add_overflow(signals, 2u, &rounds) ||
        __builtin_mul_overflow(rounds, std::max<std::uint64_t>(timeout_ms, 1), &limit_ms)) {
        return std::nullopt;
    }
    // The limit must fit the clock's duration and leave a time point after now.
    constexpr auto ticks_per_ms =
        std::chrono::duration_cast<runtime::Clock::duration>(std::chrono::milliseconds(1)).count();
    // Measured from the current time, so the same inputs can give none later in the clock's range.
    const auto room = runtime::Clock::time_point::max() - runtime::Clock::now();
    if (limit_ms > static_cast<std::uint64_t>(room.count() / ticks_per_ms)) return std::nullopt;
    return std::chrono::duration_cast<runtime::Clock::duration>(
        std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(limit_ms)));
}

}  // namespace comm::s7_reading
