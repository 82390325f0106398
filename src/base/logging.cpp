/*
 * Keeps one level and one colour mode for all loggers and creates named stderr loggers on demand.
 * A single mutex orders lookup, creation and reconfiguration, so a new logger always takes the
 * configured settings.
 */
#include "base/logging.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include <spdlog/sinks/stdout_color_sinks.h>

namespace logging {
namespace {

std::mutex registry_mutex;
spdlog::level::level_enum configured_level = spdlog::level::info;
spdlog::color_mode configured_colors = spdlog::color_mode::automatic;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

void init_from_environment() {
    std::lock_guard lock(registry_mutex);
    const std::string level = environment("KORVANQX_LOG");
    // The level also reaches loggers already made, but the colour mode only reaches loggers
    // created afterwards. A style other than always or never leaves the mode as it was.
    if (!level.empty()) configured_level = spdlog::level::from_str(level);
    const std::string style = environment("KORVANQX_LOG_STYLE");
    if (style == "always") configured_colors = spdlog::color_mode::always;
    else if (style == "never") configured_colors = spdlog::color_mode::never;
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->set_level(configured_level); });
}

std::shared_ptr<spdlog::logger> target(std::string_view name) {
    std::lock_guard lock(registry_mutex);
    const std::string key(name);
    // Lookup and creation happen under one lock, so two first calls for one name do not both
    // register it.
    if (auto existing = spdlog::get(key)) return existing;
    auto logger = spdlog::stderr_color_mt(key, configured_colors);
    // Each line carries a UTC timestamp with milliseconds, the level coloured and padded to five
    // characters, and the target name.
    logger->set_pattern("[%Y-%m-%dT%H:%M:%S.%eZ %^%-5l%$ %n] %v", spdlog::pattern_time_type::utc);
    logger->set_level(configured_level);
    return logger;
}

}  // namespace logging
