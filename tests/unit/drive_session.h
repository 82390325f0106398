#pragma once
// A conversation with korvanqx-drive: numbered calls, their replies, and the messages of
// each channel kept apart in arrival order.

#include <cctype>
#include <chrono>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "drive_process.h"
#include "json/json.h"
#include "temp_dir.h"

class DriveSession {
public:
    // Returns once the driver has prepared its data directory and answers.
    explicit DriveSession(const std::vector<std::string>& extra_env = {}) : process_(home_.path(), extra_env) {
        process_.write_line("{\"id\":0,\"cmd\":\"get_app_info\"}");
        reply(0);
    }

    const std::filesystem::path& home() const { return home_.path(); }
    std::filesystem::path data_dir() const { return home_.path() / "data" / "com.korvan.qx"; }
    DriveProcess& process() { return process_; }

    // Sends the call and waits for its reply line, e.g. {"id":3,"ok":null}.
    std::string call(const std::string& command, const std::string& args_json = "{}") {
        const int id = next_id_++;
        process_.write_line("{\"id\":" + std::to_string(id) + ",\"cmd\":" + json::quoted(command) +
                            ",\"args\":" + args_json + "}");
        return reply(id);
    }

    // Sends a raw line without waiting.
    void send_line(const std::string& line) { process_.write_line(line); }

    // The reply line of call `id`, keeping channel messages that arrive meanwhile.
    std::string reply(int id, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        const std::string prefix = "{\"id\":" + std::to_string(id) + ",";
        if (auto kept = replies_.find(id); kept != replies_.end()) {
            std::string line = kept->second;
            replies_.erase(kept);
            return line;
        }
        for (;;) {
            std::optional<std::string> line = process_.read_line(timeout);
            if (!line) return "<no reply>";
            if (line->starts_with(prefix)) return *line;
            keep(*line);
        }
    }

    // The body of the reply: what follows "ok": or "err": in the line.
    static std::string ok_of(const std::string& reply_line) { return after(reply_line, ",\"ok\":"); }
    static std::string err_of(const std::string& reply_line) { return after(reply_line, ",\"err\":"); }

    // The next message of the channel as compact JSON, or nothing within the time-out.
    std::optional<std::string> message(int channel, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            auto& queue = messages_[channel];
            if (!queue.empty()) {
                std::string message = queue.front();
                queue.pop_front();
                return message;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            std::optional<std::string> line = process_.read_line(left);
            if (!line) return std::nullopt;
            keep(*line);
        }
    }

    // Messages of the channel until (and including) one that starts with `last_prefix`.
    std::vector<std::string> messages_until(int channel, const std::string& last_prefix) {
        std::vector<std::string> seen;
        while (auto next = message(channel)) {
            seen.push_back(*next);
            if (next->starts_with(last_prefix)) break;
        }
        return seen;
    }

    static std::string read_file(const std::filesystem::path& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // A compact JSON text as a value (null when it does not parse).
    static json::Value parse(const std::string& text) {
        auto parsed = json::parse(text);
        return parsed ? std::move(*parsed) : json::Value();
    }

private:
    static std::string after(const std::string& line, const std::string& marker) {
        auto at = line.find(marker);
        if (at == std::string::npos || line.empty() || line.back() != '}') return "<" + line + ">";
        return line.substr(at + marker.size(), line.size() - at - marker.size() - 1);
    }

    void keep(const std::string& line) {
        static const std::string channel_prefix = "{\"channel\":";
        if (line.starts_with(channel_prefix)) {
            auto comma = line.find(',');
            const int channel = std::stoi(line.substr(channel_prefix.size(), comma - channel_prefix.size()));
            messages_[channel].push_back(after(line, ",\"message\":"));
            return;
        }
        if (line.starts_with("{\"id\":") && line.size() > 6 && std::isdigit(static_cast<unsigned char>(line[6]))) {
            auto comma = line.find(',');
            replies_[std::stoi(line.substr(6, comma - 6))] = line;
        }
    }

    TempDir home_;
    DriveProcess process_;
    int next_id_ = 1;
    std::map<int, std::string> replies_;
    std::map<int, std::deque<std::string>> messages_;
};
