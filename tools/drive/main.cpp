// korvanqx-drive: runs the program's commands without the window, one JSON request per
// line on stdin, one JSON line per reply and per channel message on stdout.

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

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

// A request line may carry a recording of tens of megabytes in "args": its text is handed
// on as it stands (the command reads it), instead of being parsed here and written again.
// The member "args" of a request line: the only one, else nothing.
const json::MemberText* sole_args(const std::vector<json::MemberText>& members) {
    const auto named_args = [](const json::MemberText& member) { return member.key == "args"; };
    if (std::ranges::count_if(members, named_args) != 1) return nullptr;
    return &*std::ranges::find_if(members, named_args);
}

// A request line may carry a recording of tens of megabytes in "args": its text is handed
// on as it stands (the command reads it), instead of being parsed here and written again.
Result<Request> parse_request(const std::string& line) {
    std::optional<std::vector<json::MemberText>> members = json::member_texts(line);
    const json::MemberText* args = members ? sole_args(*members) : nullptr;
    if (args == nullptr || !json::check_member_text(args->text)) {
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
    if (request) request->args_json = std::string(args->text);
    return request;
}

void serve(AppState& app, LineOutput& output, PendingReplies& pending, const Request& request) {
    pending.add();
    dispatch_command(app, CommandCall{
                              .name = request.command,
                              .args_json = request.args_json,
                              .open_channel = [&output](std::int64_t id) -> std::shared_ptr<Channel> {
                                  return std::make_shared<PrintingChannel>(output, id);
                              },
                              .reply =
                                  [&output, &pending, id = request.id_json](CommandReply reply) {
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
    bool exit_requested = false;
    app.request_exit = [&exit_requested] { exit_requested = true; };

    // Without this, every character of a line passes through C stdio one by one.
    std::ios::sync_with_stdio(false);
    std::string line;
    while (!exit_requested && std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Result<Request> request = parse_request(line);
        if (!request) {
            (void)output.write(reply_line("null", {false, json::quoted("invalid request: " + request.error().text())}));
            continue;
        }
        serve(app, output, pending, *request);
    }
    if (!exit_requested) pending.wait_until_drained();
    return 0;
}
