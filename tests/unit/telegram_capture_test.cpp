// The telegram capture of the TCP preview against real devices on 127.0.0.1.
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "comm/tcp/telegram.h"
#include "comm/telegram_capture.h"
#include "runtime/cancellation.h"
#include "runtime/race.h"
#include "runtime/runtime.h"
#include "telegram_device.h"

namespace {

using namespace std::chrono_literals;

// Collects what the capture hands over; refuses lines once `accept` lines were taken.
struct Collector {
    // Guards lines because the capture calls the callback on runtime threads while a test thread
    // may read texts() at the same time.
    std::mutex mutex;
    std::vector<TcpPreviewLine> lines;
    // The largest size_t, so by default the callback never refuses; with accept = 2 the second
    // line makes size 2, 2 < 2 is false, and the capture is told to stop.
    std::size_t accept = static_cast<std::size_t>(-1);

    // The lambda captures this, so the Collector must outlive every capture that holds the
    // callback.
    TelegramLineCallback callback() {
        return [this](TcpPreviewLine line) {
            std::lock_guard lock(mutex);
            lines.push_back(std::move(line));
            // The refusing line is still stored before false is returned, which is why accept = 2
            // ends with exactly two lines collected.
            return lines.size() < accept;
        };
    }
    // Copies the texts under the lock so a test can poll them while a capture is still delivering.
    std::vector<std::string> texts() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& line : lines) out.push_back(line.text);
        return out;
    }
};

// Bundles a two-thread runtime, a device and a collector; tests change max_lines or window_ms
// before calling run(), because run() reads them when it starts the capture.
struct Capture {
    runtime::Runtime rt{2};
    TelegramDevice device;
    Collector collector;
    std::size_t max_lines = 1000;
    std::uint64_t window_ms = 20000;

    // Connects to the device with a 2000 ms connect time-out; each call builds a fresh callback
    // over the same collector.
    asio::awaitable<Result<void>> run() {
        return capture_telegrams("127.0.0.1", device.port(), 2000, max_lines, window_ms, collector.callback());
    }
};

}  // namespace

// The device closes after an unterminated "{\"b\":", which is never delivered, and the capture
// ends ok at the end of the stream; the \r stays, the empty line counts as a line, and \xff
// becomes the replacement character's three bytes.
TEST(TelegramCapture, LinesKeepCarriageReturnsAndRepairInvalidUtf8) {
    Capture c;
    // A separate thread accepts because accept() blocks until the capture connects, and that
    // happens inside block_on below.
    std::thread device([&] {
        c.device.accept();
        c.device.send("{\"a\":1}\r\n\nnot json\n{\"a\":\"\xff\"}\n{\"b\":");
        c.device.close_client();
    });
    // Taken before the capture starts, so every line's timestamp must be at least this.
    const std::int64_t before = now_ms();
    const auto ended = c.rt.block_on(c.run());
    device.join();
    ASSERT_TRUE(ended.ok()) << ended.error().display();
    struct Expected {
        std::string text;
        bool valid_json;
    };
    const std::vector<Expected> expected = {
        {"{\"a\":1}\r", true}, {"", false}, {"not json", false}, {"{\"a\":\"\xEF\xBF\xBD\"}", true}};
    ASSERT_EQ(c.collector.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(c.collector.lines[i].text, expected[i].text);
        EXPECT_EQ(c.collector.lines[i].valid_json, expected[i].valid_json) << expected[i].text;
        EXPECT_GE(c.collector.lines[i].ts, before);
    }
}

TEST(TelegramCapture, EndsAtTheLineLimitOrWhenTheCallbackRefuses) {
    struct Case {
        std::size_t max_lines;
        std::size_t accept;
        std::size_t delivered;
    };
    // 1500 lines are sent: a limit of 1000 stops at 1000, a limit of 0 still delivers one line,
    // and a callback refusing at 2 stops at 2.
    const Case cases[] = {
        {1000, static_cast<std::size_t>(-1), 1000}, {0, static_cast<std::size_t>(-1), 1}, {1000, 2, 2}};
    std::string burst;
    for (int i = 0; i < 1500; ++i) burst += "{\"n\":" + std::to_string(i) + "}\n";
    for (const auto& k : cases) {
        Capture c;
        c.max_lines = k.max_lines;
        c.collector.accept = k.accept;
        // The device never closes, so each case can end only by the line limit or by the
        // callback's refusal.
        std::thread device([&] {
            c.device.accept();
            c.device.send(burst);
        });
        const auto ended = c.rt.block_on(c.run());
        device.join();
        EXPECT_TRUE(ended.ok());
        EXPECT_EQ(c.collector.lines.size(), k.delivered) << "limit " << k.max_lines;
    }
}

// The device accepts and stays silent; at the 100 ms window the capture ends ok with no lines
// rather than with an error.
TEST(TelegramCapture, SilentDeviceEndsAtTheDeadline) {
    Capture c;
    c.window_ms = 100;
    std::thread device([&] { c.device.accept(); });
    const auto ended = c.rt.block_on(c.run());
    device.join();
    EXPECT_TRUE(ended.ok());
    EXPECT_TRUE(c.collector.lines.empty());
}

TEST(TelegramCapture, DataWaitingAtTheDeadlineIsStillTaken) {
    Capture c;
    c.window_ms = 300;
    std::thread device([&] {
        c.device.accept();
        c.device.send("first\n");
    });
    // The first line's callback sends the second line and returns only after the deadline.
    auto collect = c.collector.callback();
    auto slow = [&](TcpPreviewLine line) {
        // The deadline is 300 ms and this callback returns after 600 ms, so the second line is
        // already waiting when the window has closed.
        if (line.text == "first") {
            device.join();  // the device's socket is used by one thread at a time
            c.device.send("second\n");
            std::this_thread::sleep_for(600ms);
        }
        return collect(std::move(line));
    };
    // Runs the capture directly with the slow callback in place of the collector's own.
    const auto ended = c.rt.block_on(capture_telegrams("127.0.0.1", c.device.port(), 2000, 1000, c.window_ms, slow));
    // If the first line never came, the callback never joined the device thread, so it is joined
    // here.
    if (device.joinable()) device.join();
    EXPECT_TRUE(ended.ok());
    EXPECT_EQ(c.collector.texts(), (std::vector<std::string>{"first", "second"}));
}

TEST(TelegramCapture, OverlongRestIsDiscardedButCompleteLinesAreDelivered) {
    Capture c;
    // Three times the receive limit, so the capture must throw away part of this run while keeping
    // the complete lines on either side.
    const std::size_t run = 3 * comm::telegram::receive_buffer_limit;
    std::thread device([&] {
        c.device.accept();
        c.device.send("{\"v\":1}\n" + std::string(run, 'x') + "\n{\"v\":3}\n");
        c.device.close_client();
    });
    const auto ended = c.rt.block_on(c.run());
    device.join();
    ASSERT_TRUE(ended.ok());
    const auto texts = c.collector.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "{\"v\":1}");
    EXPECT_EQ(texts[1].find_first_not_of('x'), std::string::npos);
    // The kept part of the overlong line may pass the limit by at most one read.
    EXPECT_LE(texts[1].size(), comm::telegram::receive_buffer_limit + comm::telegram::read_size);
    EXPECT_EQ(texts[2], "{\"v\":3}");
}

TEST(TelegramCapture, LongLinesAreCutOnACharacterBoundaryAfterTheJsonCheck) {
    Capture c;
    std::string accented;
    for (int i = 0; i < 50000; ++i) accented += "\xC3\xA9";
    std::thread device([&] {
        c.device.accept();
        c.device.send("\"" + accented + "\"\n" + std::string(70000, 'x') + "\n");
        c.device.close_client();
    });
    const auto ended = c.rt.block_on(c.run());
    device.join();
    ASSERT_TRUE(ended.ok());
    ASSERT_EQ(c.collector.lines.size(), 2u);
    const TcpPreviewLine& string_line = c.collector.lines[0];
    // One quote and 32767 two-byte characters fit; the next character would cross the limit.
    EXPECT_EQ(string_line.text, std::string("\"").append(accented, 0, preview_text_limit - 2));
    EXPECT_TRUE(string_line.valid_json) << "judged on the whole line";
    // A single-byte line is cut exactly at the limit; here 70000 x's become preview_text_limit of
    // them, and the line is not valid JSON.
    EXPECT_EQ(c.collector.lines[1].text, std::string(preview_text_limit, 'x'));
    EXPECT_FALSE(c.collector.lines[1].valid_json);
}

TEST(TelegramCapture, UnreachableDeviceFailsWithoutLines) {
    runtime::Runtime rt(2);
    struct Case {
        std::string host;
        std::uint16_t port;
        AppError error;
    };
    // The two failures have different kinds: an unresolvable host is an "other" error, a refused
    // connection is an IO error.
    const Case cases[] = {
        {"", 9000, AppError::other("unresolvable host '': Name or service not known")},
        {"127.0.0.1", refusing_port(), AppError::io("Connection refused (os error 111)")},
    };
    for (const auto& k : cases) {
        Collector collector;
        const auto ended = rt.block_on(capture_telegrams(k.host, k.port, 1000, 1000, 20000, collector.callback()));
        ASSERT_FALSE(ended.ok());
        EXPECT_EQ(ended.error(), k.error);
        EXPECT_TRUE(collector.lines.empty());
    }
}

TEST(TelegramCapture, CancelledCaptureEndsAtOnceAndDeliversNothingMore) {
    Capture c;
    runtime::CancellationToken stop;
    std::thread device([&] {
        c.device.accept();
        c.device.send("one\n");
        while (c.collector.texts().empty()) std::this_thread::sleep_for(1ms);
        stop.cancel();
    });
    // Index 1 means the stop signal won the race over the capture.
    const auto outcome = c.rt.block_on(runtime::race(c.run(), stop.wait()));
    device.join();
    EXPECT_EQ(outcome.index(), 1u);
    c.device.send("two\n");
    // Gives a capture that was still reading time to deliver "two"; only "one" must remain.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(c.collector.texts(), std::vector<std::string>{"one"});
}

TEST(TelegramCapture, PreviewLineJsonHasItsThreeKeysInOrder) {
    // The \r inside the text is written escaped, and the keys come out as ts, text, validJson.
    EXPECT_EQ(preview_line_json({1700000000123, "{\"a\":1}\r", true}),
              R"({"ts":1700000000123,"text":"{\"a\":1}\r","validJson":true})");
    EXPECT_EQ(preview_line_json({0, "", false}), R"({"ts":0,"text":"","validJson":false})");
}
