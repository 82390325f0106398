// korvanqx-drive: runs the program's commands without the window, one JSON request per
// line on stdin, one JSON line per reply and per channel message on stdout.

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include <unistd.h>

#include "base/large_buffer.h"
#include "base/logging.h"
#include "commands/dispatch.h"
#include "commands/state.h"
#include "json/json.h"
#include "json/members.h"

namespace {

// Whole lines to stdout, one writer at a time; replies and channel messages come from any thread.
class LineOutput {
public:
    bool write(const std::string& line) {
        std::lock_guard lock(mutex_);
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) return false;
        return std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
    }

private:
    std::mutex mutex_;
};

class PrintingChannel final : public Channel {
public:
    PrintingChannel(LineOutput& output, std::int64_t id) : output_(output), id_(id) {}

    bool send(std::string message) override {
        return output_.write("{\"channel\":" + std::to_string(id_) + ",\"message\":" + message + "}");
    }

private:
    LineOutput& output_;
    std::int64_t id_;
};

// Counts calls whose reply has not come yet, so the end of input can wait for them.
class PendingReplies {
public:
    void add() {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    void done() {
        std::lock_guard lock(mutex_);
        if (--count_ == 0) drained_.notify_all();
    }
    void wait_until_drained() {
        std::unique_lock lock(mutex_);
        drained_.wait(lock, [this] { return count_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable drained_;
    std::size_t count_ = 0;
};

// Lines of standard input, read in large pieces into one buffer that is kept between lines:
// a request may carry tens of megabytes, and growing a string piece by piece would put
// every doubling on fresh pages.
class LineReader {
public:
    // The next line without its newline, valid until the next call; false at the end of
    // input (a last line without a newline still counts).
    bool next(std::string_view& line) {
        buffer_.erase(0, consumed_);
        filled_ -= consumed_;
        consumed_ = 0;
        std::size_t scanned = 0;
        for (;;) {
            const void* newline = std::memchr(buffer_.data() + scanned, '\n', filled_ - scanned);
            if (newline != nullptr) {
                const auto end = static_cast<std::size_t>(static_cast<const char*>(newline) - buffer_.data());
                line = std::string_view(buffer_).substr(0, end);
                consumed_ = end + 1;
                return true;
            }
            scanned = filled_;
            if (!fill()) {
                line = std::string_view(buffer_).substr(0, filled_);
                consumed_ = filled_;
                return filled_ > 0;
            }
        }
    }

private:
    static constexpr std::size_t piece = 1 << 20;
    // Address space only: pages are taken as lines fill them.
    static constexpr std::size_t initial_capacity = std::size_t{64} << 20;

    // Reads what the input has, into room made a piece at a time (a pipe gives 64 KiB a read).
    bool fill() {
        if (buffer_.capacity() < initial_capacity) reserve_large(buffer_, initial_capacity);
        if (buffer_.size() - filled_ < piece / 4) {
            if (buffer_.capacity() < buffer_.size() + piece) reserve_large(buffer_, 2 * buffer_.capacity());
            buffer_.resize(buffer_.size() + piece);
        }
        ssize_t got = 0;
        do got = ::read(STDIN_FILENO, buffer_.data() + filled_, buffer_.size() - filled_);
        while (got < 0 && errno == EINTR);
        if (got <= 0) return false;
        filled_ += static_cast<std::size_t>(got);
        return true;
    }

    std::string buffer_;  // bytes [0, filled_) came from the input
    std::size_t filled_ = 0;
    std::size_t consumed_ = 0;
};

std::string reply_line(const std::string& id_json, const CommandReply& reply) {
    return "{\"id\":" + id_json + (reply.ok ? ",\"ok\":" : ",\"err\":") + reply.json + "}";
}

struct Request {
    std::string id_json;
    std::string command;
    std::string args_json;
};

Result<Request> request_from(const json::Value& parsed) {
    const json::Value* id = parsed.find("id");
    const json::Value* command = parsed.find("cmd");
    const json::Value* args = parsed.find("args");
    if (command == nullptr || command->kind() != json::Value::Kind::String)
        return AppError::other("a request needs \"cmd\" with a command name");
    return Request{
        .id_json = id != nullptr ? json::to_compact_text(*id) : "null",
        .command = command->as_string(),
        .args_json = args != nullptr ? json::to_compact_text(*args) : "{}",
    };
}

// The member "args" of a request line: the only one, else nothing.
const json::MemberText* sole_args(const std::vector<json::MemberText>& members) {
    const auto named_args = [](const json::MemberText& member) { return member.key == "args"; };
    if (std::ranges::count_if(members, named_args) != 1) return nullptr;
    return &*std::ranges::find_if(members, named_args);
}

// A request line may carry a recording of tens of megabytes in "args": its text is handed
// on as it stands, instead of being parsed here and written again. The command reads it
// and rejects it with its id when it is no JSON object.
Result<Request> parse_request(std::string_view line) {
    std::optional<std::vector<json::MemberText>> members = json::member_texts(line);
    const json::MemberText* args = members ? sole_args(*members) : nullptr;
    if (args == nullptr) {
        Result<json::Value> parsed = json::parse(line);
        if (!parsed) return std::move(parsed).error();
        return request_from(*parsed);
    }
    json::Object head;
    for (const json::MemberText& member : *members) {
        if (&member == args) continue;
        Result<json::Value> value = json::parse_member_text(member.text);
        if (!value) return std::move(value).error();
        head.emplace_back(member.key, std::move(*value));
    }
    Result<Request> request = request_from(json::Value(std::move(head)));
    if (request) {
        reserve_large(request->args_json, args->text.size());
        request->args_json.assign(args->text);
    }
    return request;
}

void serve(AppState& app, LineOutput& output, PendingReplies& pending, Request request) {
    pending.add();
    dispatch_command(app, CommandCall{
                              .name = request.command,
                              .args_json = std::move(request.args_json),
                              .open_channel = [&output](std::int64_t id) -> std::shared_ptr<Channel> {
                                  return std::make_shared<PrintingChannel>(output, id);
                              },
                              .reply =
                                  [&output, &pending, id = request.id_json](const CommandReply& reply) {
                                      (void)output.write(reply_line(id, reply));
                                      pending.done();
                                  },
                          });
}

}  // namespace

int main() {
    logging::init_from_environment();
    LineOutput output;
    PendingReplies pending;
    Result<std::unique_ptr<AppState>> prepared = prepare_app_state();
    if (!prepared) {
        std::cerr << "korvanqx-drive: setting up the data directory failed: " << prepared.error().display() << '\n';
        return 1;
    }
    AppState& app = **prepared;
    // exit_app is a sync command: it is answered on this thread, so the loop sees the request
    // before it reads another line.
    bool exit_requested = false;
    app.request_exit = [&exit_requested] { exit_requested = true; };

    LineReader input;
    std::string_view line;
    while (!exit_requested && input.next(line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Result<Request> request = parse_request(line);
        if (!request) {
            (void)output.write(reply_line("null", {false, json::quoted("invalid request: " + request.error().text())}));
            continue;
        }
        serve(app, output, pending, std::move(*request));
    }
    if (!exit_requested) pending.wait_until_drained();
    return 0;
}
