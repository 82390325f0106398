/*
 * Attaches a ring-buffer sink to one named log target for the life of the object, and removes it
 * again in the destructor. A test therefore sees only what that target logged meanwhile. The sink
 * keeps the last 1000 formatted lines, each as the level name followed by the message.
 */
#pragma once
// Collects the messages one log target writes while the capture lives.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "base/logging.h"

class LogCapture {
public:
    explicit LogCapture(std::string_view target)
        : logger_(logging::target(target)), sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000)) {
        // "%l %v" yields lines such as the reseed warning that the measure tests compare against.
        sink_->set_pattern("%l %v");
        logger_->sinks().push_back(sink_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture() {
        auto& sinks = logger_->sinks();
        // The sink is removed by pointer identity. Copying is deleted, so only one object removes
        // it.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }

    // Each line as "{level} {message}", such as "warning measures.json was unreadable; ...".
    std::vector<std::string> lines() const {
        std::vector<std::string> lines = sink_->last_formatted();
        for (std::string& line : lines)
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return lines;
    }

private:
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};
