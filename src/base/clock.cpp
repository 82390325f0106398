/*
 * Converts wall-clock times to whole milliseconds since the Unix epoch, clamping earlier times to
 * zero.
 */
#include "base/clock.h"

std::int64_t ms_since_epoch(std::chrono::system_clock::time_point time) {
    const auto since_epoch = time.time_since_epoch();
    if (since_epoch.count() < 0) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
}

std::int64_t now_ms() { return ms_since_epoch(std::chrono::system_clock::now()); }
