/*
 * Connects to a TCP device and hands each received line to a callback as a preview line, until a
 * time, line or callback limit or the end of the connection. Bytes already waiting are read
 * without blocking and fed into a LineBuffer, which yields complete lines. Each line is repaired,
 * checked as JSON and cut by preview_line before it reaches the callback. The coroutine suspends
 * on the socket only when nothing is waiting, and then never past the deadline. After each chunk
 * it yields its executor and checks whether it was abandoned.
 */
#include "comm/telegram_capture.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "base/clock.h"
#include "base/utf8.h"
#include "comm/tcp/connection.h"
#include "comm/tcp/telegram.h"
#include "json/json.h"
#include "runtime/io_error.h"
#include "runtime/race.h"

namespace {

using comm::tcp::ReadOutcome;
using Clock = std::chrono::steady_clock;

// Validity is judged on the repaired whole line before the cut, so a long line that is valid JSON
// still reports valid_json although its text is shortened.
TcpPreviewLine preview_line(std::string_view raw) {
    TcpPreviewLine line;
    line.text = utf8::repair(raw);
    line.valid_json = comm::telegram::parse_line(line.text).has_value();
    // prefix_within cuts on a character boundary, so the cut never splits a multi-byte UTF-8
    // sequence.
    line.text.resize(utf8::prefix_within(line.text, preview_text_limit).size());
    line.ts = now_ms();
    return line;
}

}  // namespace

std::string preview_line_json(const TcpPreviewLine& line) { return json::to_compact(line); }

asio::awaitable<Result<void>> capture_telegrams(std::string host, std::uint16_t port, std::uint64_t connect_timeout_ms,
                                                std::size_t max_lines, std::uint64_t window_ms,
                                                TelegramLineCallback on_line) {
    auto connected = co_await comm::tcp::connect(std::move(host), port, connect_timeout_ms);
    if (!connected) co_return std::move(connected).error();
    asio::ip::tcp::socket socket = std::move(connected).value();

    // A window of 0 becomes 1 ms, so the deadline still lies after the connection; lines already
    // waiting are read anyway.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<std::uint64_t>(window_ms, 1));
    comm::telegram::LineBuffer received;
    std::vector<char> chunk(comm::telegram::read_size);  // on the heap: coroutine frames stay small
    std::size_t line_count = 0;
    for (;;) {
        const ReadOutcome read = comm::tcp::read_waiting(socket, chunk);
        if (read.kind == ReadOutcome::Kind::NothingWaiting) {
            // Data already waiting goes first: the deadline counts only when nothing waits.
            const auto now = Clock::now();
            if (now >= deadline) co_return success();
            // When the timeout expires, waited is empty and the loop goes round once more, where
            // now >= deadline ends the capture successfully.
            auto waited = co_await runtime::with_timeout(deadline - now, comm::tcp::wait_readable(socket));
            // An abandoned wait must deliver nothing more, so this check comes before any further
            // read.
            if (co_await runtime::abandoned()) co_return success();
            // A completed wait carries an error code, and a nonzero one ends the capture as an I/O
            // failure.
            if (waited && *waited) co_return runtime::io_error(*waited);
            continue;
        }
        if (read.kind == ReadOutcome::Kind::Closed) co_return success();
        if (read.kind == ReadOutcome::Kind::Failed) co_return runtime::io_error(read.error);

        received.append(std::string_view(chunk.data(), read.size));
        while (auto raw = received.take_line()) {
            ++line_count;
            if (!on_line(preview_line(*raw))) co_return success();
            // The count is compared only after a delivery, so at least one line goes out even when
            // max_lines is 0.
            if (line_count >= max_lines) co_return success();
        }
        // A partial line that grows past the buffer's limit is thrown away rather than kept in
        // memory.
        if (received.over_limit()) received.clear();
        // A device that always has data waiting would otherwise keep this worker to itself
        // and a stop could never be seen.
        co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
        if (co_await runtime::abandoned()) co_return success();
    }
}
