#pragma once
// The leveled console logger. Each module logs under its own target, such as
// "korvanqx_lib::projects", so a reader can tell where a line came from.

#include <memory>
#include <string_view>

#include <spdlog/spdlog.h>

namespace logging {

// Level filter from KORVANQX_LOG ("trace", "debug", "info", "warn", "error", "off"; default "info"),
// output style from KORVANQX_LOG_STYLE ("auto", "always" or "never" for colours).
void init_from_environment();

// The logger for one target; created on first use and shared afterwards.
std::shared_ptr<spdlog::logger> target(std::string_view name);

}  // namespace logging
