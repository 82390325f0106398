// The telegram preview of a TCP device: a bounded capture whose lines go to the page as they
// arrive, stoppable by its session id.

#include <cstdint>
#include <string>

#include "comm/telegram_capture.h"
#include "commands/bodies.h"
#include "commands/reply.h"
#include "commands/state.h"
#include "runtime/race.h"

namespace commands {
namespace {

constexpr std::size_t preview_line_limit = 1000;
constexpr std::uint64_t preview_window_ms = 20000;

struct PreviewRequest {
    std::shared_ptr<Channel> channel;
    std::string host;
    std::uint16_t port;
    std::uint64_t timeout_ms;
};

// The capture's outcome, or success when the token was cancelled first.
asio::awaitable<Result<void>> capture_until_stopped(PreviewRequest request, runtime::CancellationToken token) {
    TelegramLineCallback on_line = [channel = request.channel](const TcpPreviewLine& line) {
        return channel->send(preview_line_json(line));
    };
    auto capture = capture_telegrams(std::move(request.host), request.port, request.timeout_ms, preview_line_limit,
                                     preview_window_ms, std::move(on_line));
    auto stop = token.wait();
    auto outcome = co_await runtime::race(std::move(capture), std::move(stop));
    if (outcome.index() == 1) co_return success();
    co_return std::get<0>(std::move(outcome));
}

}  // namespace

asio::awaitable<CommandReply> preview_tcp_telegrams(AppState& app, Arguments& args) {
    auto channel = args.channel("channel");
    auto session_id = args.required<Uuid>("sessionId");
    auto host = args.required<std::string>("host");
    auto port = args.required<std::uint16_t>("port");
    auto timeout_ms = args.required<std::uint64_t>("timeoutMs");
    if (!args) co_return args.rejection();

    runtime::CancellationToken token;
    // A capture still running under the same id goes on until its own end; only the newest
    // one can be stopped by the id.
    (void)app.previews.insert(*session_id, token);
    PreviewRequest request{std::move(channel), std::move(*host), *port, *timeout_ms};
    Result<void> captured = co_await capture_until_stopped(std::move(request), token);
    app.previews.remove(*session_id, token);
    co_return reply_with(captured);
}

CommandReply stop_tcp_preview(AppState& app, Arguments& args) {
    auto session_id = args.required<Uuid>("sessionId");
    if (!args) return args.rejection();
    app.previews.cancel(*session_id);
    return {true, "null"};
}

}  // namespace commands
