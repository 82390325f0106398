#pragma once
// What one S7 read cycle needs beside the client: the bytes each data type reads and their
// value, the checks on a signal list, and the time-outs derived from the configuration.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "models/models.h"
#include "runtime/timers.h"

namespace comm::s7_reading {

// Bytes read from the data block for one value of the type.
std::int32_t value_size(S7DataType type);
// The value of the bytes read, in address order (big-endian); only `bit` modulo 8 counts.
double decode(S7DataType type, std::uint8_t bit, std::span<const std::uint8_t> bytes);

// Refuses a signal whose offset the read request cannot address, naming the signal.
[[nodiscard]] Result<void> check_offsets(const std::vector<S7VariableSpec>& signals);

// The socket read and write time-out: timeout_ms, at least 1 ms.
std::chrono::milliseconds socket_timeout(std::uint64_t timeout_ms);
// (signals + 2) × the socket time-out, or none when that is too large for the run time's clock.
std::optional<runtime::Clock::duration> read_cycle_limit(std::size_t signals, std::uint64_t timeout_ms);

}  // namespace comm::s7_reading
