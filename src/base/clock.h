#pragma once
// The wall clock in the form every record and batch carries.

#include <chrono>
#include <cstdint>

// Milliseconds since the Unix epoch, sub-millisecond part dropped; 0 before the epoch.
std::int64_t ms_since_epoch(std::chrono::system_clock::time_point time);

// The wall clock now, as ms_since_epoch.
std::int64_t now_ms();
