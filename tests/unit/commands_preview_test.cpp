// The telegram preview through korvanqx-drive against scripted devices on 127.0.0.1: the
// lines on the channel, how a capture ends, stops by session id and argument errors.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "drive_session.h"
#include "telegram_device.h"

namespace {

using namespace std::chrono_literals;

// Every capture uses this session id, including both captures in the reused-id test.
constexpr const char* session_a = "8f6c2f0e-2c1a-4c1e-9a57-1d2f3a4b5c6d";

class PreviewCommandTest : public ::testing::Test {
protected:
    // Sends preview_tcp_telegrams without waiting for its reply; returns the call's id.
    int start_preview(int channel, const std::string& session, std::uint16_t port, std::uint64_t timeout_ms = 5000) {
        // Ids start at 1000 and do not advance DriveSession::call's own counter. That is why
        // exit_app still gets id 1 after a preview was started.
        const int id = next_id_++;
        drive.send_line("{\"id\":" + std::to_string(id) + ",\"cmd\":\"preview_tcp_telegrams\",\"args\":" +
                        preview_args(channel, session, std::to_string(port), std::to_string(timeout_ms)) + "}");
        return id;
    }

    // Port and time-out are passed as text, so that tests can send values a number type would
    // refuse, such as 70000 or -1.
    static std::string preview_args(int channel, const std::string& session, const std::string& port,
                                    const std::string& timeout_ms) {
        return "{\"channel\":{\"$channel\":" + std::to_string(channel) + "},\"sessionId\":\"" + session +
               "\",\"host\":\"127.0.0.1\",\"port\":" + port + ",\"timeoutMs\":" + timeout_ms + "}";
    }

    std::string stop(const std::string& session) {
        return drive.call("stop_tcp_preview", "{\"sessionId\":\"" + session + "\"}");
    }

    // The text of the channel's next line, "<none>" when none came.
    std::string next_text(int channel) {
        std::optional<std::string> message = drive.message(channel);
        if (!message) return "<none>";
        return DriveSession::parse(*message).find("text")->as_string();
    }

    DriveSession drive;

private:
    // The next request id for start_preview, kept apart from the ids call uses.
    int next_id_ = 1000;
};

TEST_F(PreviewCommandTest, EveryCompleteLineArrivesWithItsJsonVerdict) {
    struct Line {
        std::string sent;
        std::string text;
        bool valid_json;
    };
    // Bytes in a line that do not form valid text come out as fffd. The JSON verdict is taken on
    // the replaced text, so a string value holding such a byte still counts as valid JSON.
    const std::string fffd = "\xEF\xBF\xBD";
    // Only a line feed ends a line, so "\r" stays in the text. An empty line and "1 2", which
    // holds two values, both count as invalid JSON.
    const std::vector<Line> lines = {
        {"{\"a\":1}\n", "{\"a\":1}", true},
        {"{\"a\":1}\r\n", "{\"a\":1}\r", true},
        {"42\n", "42", true},
        {"\"x\"\n", "\"x\"", true},
        {"null\n", "null", true},
        {"true\n", "true", true},
        {"[1,{\"b\":[]}]\n", "[1,{\"b\":[]}]", true},
        {"\n", "", false},
        {"not json\n", "not json", false},
        {"1 2\n", "1 2", false},
        {"{\"s\":\"\xFF\"}\n", "{\"s\":\"" + fffd + "\"}", true},
        {"caf\xC3\n", "caf" + fffd, false},
    };
    TelegramDevice device;
    const std::int64_t before = now_ms();
    const int call = start_preview(1, session_a, device.port());
    device.accept();
    std::string sent;
    for (const Line& line : lines) sent += line.sent;
    // After the device closes, only the fifteen lines before this tail have arrived, and the
    // message check at the end confirms that no line came from the tail.
    device.send(sent + "{\"tail\":1}");  // no line feed before the device closes: never sent
    device.close_client();
    EXPECT_EQ(DriveSession::ok_of(drive.reply(call)), "null");

    for (const Line& line : lines) {
        SCOPED_TRACE(line.text);
        const std::string message = drive.message(1).value_or("<none>");
        const json::Value value = DriveSession::parse(message);
        ASSERT_EQ(value.kind(), json::Value::Kind::Object) << message;
        // ts is read back from the message and must lie between the time before the start and now.
        // The whole message is then compared exactly, with the key order ts, text, validJson.
        const std::int64_t ts = static_cast<std::int64_t>(value.find("ts")->to_double());
        EXPECT_GE(ts, before);
        EXPECT_LE(ts, now_ms());
        EXPECT_EQ(message, "{\"ts\":" + std::to_string(ts) + ",\"text\":" + json::quoted(line.text) +
                               ",\"validJson\":" + (line.valid_json ? "true" : "false") + "}");
    }
    EXPECT_EQ(drive.message(1, 300ms), std::nullopt);
}

TEST_F(PreviewCommandTest, AThousandLinesArriveThenTheConnectionIsClosed) {
    TelegramDevice device;
    const int call = start_preview(1, session_a, device.port());
    device.accept();
    std::string burst;
    for (int i = 0; i < 1500; ++i) burst += "{\"n\":" + std::to_string(i) + "}\n";
    device.send(burst);
    EXPECT_EQ(DriveSession::ok_of(drive.reply(call)), "null");
    EXPECT_TRUE(device.client_closed());
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(next_text(1), "{\"n\":" + std::to_string(i) + "}");
    EXPECT_EQ(drive.message(1, 300ms), std::nullopt);
}

TEST_F(PreviewCommandTest, ADeviceThatCannotBeReachedRejectsWithoutLines) {
    FullListener full;
    const std::uint16_t refusing = refusing_port();
    struct Case {
        std::uint16_t port;
        std::uint64_t timeout_ms;
        std::string rejection;
    };
    // A refused connection gives an "Io" error, and a connect time-out gives an "Other" error.
    // Each case uses its own channel, so any stray line would be tied to the case that caused it.
    const Case cases[] = {
        {refusing, 2000, R"x({"Io":"Connection refused (os error 111)"})x"},
        // A time-out of 0 waits 1 ms, and the message shows the 0 that was asked for.
        {full.port(), 0,
         "{\"Other\":\"connect to 127.0.0.1:" + std::to_string(full.port()) + " timed out after 0 ms\"}"},
    };
    int channel = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rejection);
        const int call = start_preview(channel, session_a, c.port, c.timeout_ms);
        EXPECT_EQ(DriveSession::err_of(drive.reply(call)), c.rejection);
        EXPECT_EQ(drive.message(channel, 100ms), std::nullopt);
        ++channel;
    }
}

TEST_F(PreviewCommandTest, BadArgumentsAreRejectedBeforeAnyCapture) {
    const std::string preview = "`preview_tcp_telegrams`: ";
    struct Case {
        std::string command;
        std::string args;
        std::string rejection_prefix;
    };
    // Out-of-range ports, a negative time-out, a malformed or missing session id and a bare number
    // as the channel are all refused under the name of the argument. Only prefixes are compared
    // where the rest of the text comes from the value's reader.
    const Case cases[] = {
        {"preview_tcp_telegrams", preview_args(1, session_a, "70000", "100"),
         "invalid args `port` for command " + preview},
        {"preview_tcp_telegrams", preview_args(1, session_a, "-1", "100"),
         "invalid args `port` for command " + preview},
        {"preview_tcp_telegrams", preview_args(1, session_a, "1", "-5"),
         "invalid args `timeoutMs` for command " + preview},
        {"preview_tcp_telegrams", preview_args(1, "not-a-uuid", "1", "100"),
         "invalid args `sessionId` for command " + preview},
        {"preview_tcp_telegrams", R"({"channel":{"$channel":1},"host":"127.0.0.1","port":1,"timeoutMs":1})",
         "invalid args `sessionId` for command " + preview +
             "command preview_tcp_telegrams missing required key sessionId"},
        {"preview_tcp_telegrams", R"({"channel":7,"sessionId":"8f6c2f0e-2c1a-4c1e-9a57-1d2f3a4b5c6d"})",
         "invalid args `channel` for command " + preview + "invalid channel reference: "},
        {"stop_tcp_preview", "{}",
         "invalid args `sessionId` for command `stop_tcp_preview`: command stop_tcp_preview missing required key "
         "sessionId"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const json::Value rejection = DriveSession::parse(DriveSession::err_of(drive.call(c.command, c.args)));
        ASSERT_EQ(rejection.kind(), json::Value::Kind::String);
        EXPECT_TRUE(rejection.as_string().starts_with(c.rejection_prefix)) << rejection.as_string();
    }
    // No capture started, so nothing was sent on channel 1.
    EXPECT_EQ(drive.message(1, 100ms), std::nullopt);
}

TEST_F(PreviewCommandTest, StopEndsARunningCaptureAndKeepsWhatWasSent) {
    // Stopping an id with no running preview is answered with ok null.
    EXPECT_EQ(DriveSession::ok_of(stop(session_a)), "null") << "no preview runs yet";
    TelegramDevice device;
    const int call = start_preview(1, session_a, device.port());
    device.accept();
    device.send("first\n");
    ASSERT_EQ(next_text(1), "first");
    // The stop must end the capture well inside its 20 s window, answer the start call, close the
    // device's connection and send no further lines.
    const auto stopped_at = std::chrono::steady_clock::now();
    EXPECT_EQ(DriveSession::ok_of(stop(session_a)), "null");
    EXPECT_EQ(DriveSession::ok_of(drive.reply(call)), "null");
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 5s) << "the capture window is 20 s";
    EXPECT_TRUE(device.client_closed());
    EXPECT_EQ(drive.message(1, 300ms), std::nullopt);
}

TEST_F(PreviewCommandTest, AReusedSessionIdLeavesTheFirstCaptureRunningAndStopsTheNewest) {
    TelegramDevice first_device;
    TelegramDevice second_device;
    const int first = start_preview(1, session_a, first_device.port());
    first_device.accept();
    first_device.send("a1\n");
    ASSERT_EQ(next_text(1), "a1");
    // The second start reuses the session id on channel 2. The first capture keeps delivering, as
    // "a2" shows.
    const int second = start_preview(2, session_a, second_device.port());
    second_device.accept();  // the second capture's token is stored by now
    second_device.send("b1\n");
    ASSERT_EQ(next_text(2), "b1");

    first_device.send("a2\n");
    EXPECT_EQ(next_text(1), "a2") << "the displaced capture was not cancelled";
    first_device.close_client();
    EXPECT_EQ(DriveSession::ok_of(drive.reply(first)), "null");

    // The first capture's end left the newer capture's entry in place, so the id still stops it.
    EXPECT_EQ(DriveSession::ok_of(stop(session_a)), "null");
    EXPECT_EQ(DriveSession::ok_of(drive.reply(second, 5s)), "null");
    EXPECT_TRUE(second_device.client_closed());
}

TEST_F(PreviewCommandTest, ASilentDeviceEndsAfterTheTwentySecondWindow) {
    TelegramDevice device;
    const auto started = std::chrono::steady_clock::now();
    const int call = start_preview(1, session_a, device.port());
    device.accept();
    // A device that never sends keeps the capture open for the whole 20 s window. The lower bound
    // of 19.9 s leaves room for clock granularity.
    EXPECT_EQ(DriveSession::ok_of(drive.reply(call, 40s)), "null");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 19'900ms);
    EXPECT_LT(took, 30s);
    EXPECT_EQ(drive.message(1, 100ms), std::nullopt);
}

// The program's end cancels what still runs: under AddressSanitizer a capture left parked
// at exit showed as leaked memory and exit status 1.
TEST_F(PreviewCommandTest, ExitAppDuringACaptureEndsTheDriverWithStatusZeroAndNoLeak) {
    TelegramDevice device;
    // The start reply is never read. The 20000 ms time-out only sets the connect limit, so the
    // capture is still running when exit_app arrives.
    start_preview(1, session_a, device.port(), 20000);
    device.accept();
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(drive.call("exit_app"), "{\"id\":1,\"ok\":null}");
    EXPECT_EQ(drive.process().wait_exit(), 0) << drive.process().log();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);
    EXPECT_EQ(drive.process().log().find("LeakSanitizer"), std::string::npos) << drive.process().log();
}

}  // namespace
