// Streaming a simulator trace through korvanqx-drive: the messages on the channel, stops,
// restarts and the deletion of a streaming project.

#include <gtest/gtest.h>

#include "drive_session.h"

namespace {

using namespace std::chrono_literals;

class StreamCommandsTest : public ::testing::Test {
protected:
    // Each test gets a new project; its first trace carries a simulator source, and that trace is
    // the one streamed.
    void SetUp() override {
        project = DriveSession::parse(DriveSession::ok_of(drive.call("create_project", "{\"name\":\"Plant\"}")));
        project_id = project.find("id")->as_string();
        trace_id = project.find("traces")->as_array()[0].find("id")->as_string();
    }

    // `channel` is the $channel id whose messages drive.message(channel) returns; an empty
    // `in_project` uses the fixture's project.
    std::string start(int channel, const std::string& in_project = "") {
        return drive.call("start_stream", "{\"channel\":{\"$channel\":" + std::to_string(channel) +
                                              "},\"projectId\":\"" + (in_project.empty() ? project_id : in_project) +
                                              "\",\"traceId\":\"" + trace_id + "\"}");
    }

    // Stop names the trace, not a channel, so it ends whatever stream the trace has.
    std::string stop() { return drive.call("stop_stream", "{\"traceId\":\"" + trace_id + "\"}"); }

    // Changes the simulator configuration of the trace and saves the project.
    template <class Edit>
    void edit_sim(Edit edit) {
        // Values are copied out level by level and set back in reverse order, so the edit reaches
        // `project` before it is saved.
        json::Array traces = project.find("traces")->as_array();
        json::Value source = *traces[0].find("source");
        json::Value sim = *source.find("sim");
        edit(sim);
        source.set("sim", sim);
        traces[0].set("source", source);
        project.set("traces", json::Value(traces));
        // Only checks that the reply carries an ok key.
        ASSERT_NE(drive.call("save_project", "{\"project\":" + json::to_compact_text(project) + "}").find("\"ok\""),
                  std::string::npos);
    }

    // The timestamps of the next `count` batches of the channel.
    std::vector<double> batch_times(int channel, std::size_t count) {
        // Returns early when no message comes or a non-batch event arrives, so callers must check
        // how many times they got.
        std::vector<double> times;
        while (times.size() < count) {
            std::optional<std::string> message = drive.message(channel);
            if (!message) break;
            json::Value event = DriveSession::parse(*message);
            EXPECT_EQ(event.find("event")->as_string(), "batch") << *message;
            if (event.find("event")->as_string() != "batch") break;
            // Seven samples, one for each variable the metadata announces.
            EXPECT_EQ(event.find("samples")->as_array().size(), 7u);
            times.push_back(event.find("timestamp")->to_double());
        }
        return times;
    }

    static double mean_spacing(const std::vector<double>& times) {
        // Needs at least two times; e.g. 0, 100, …, 700 gives (700 - 0) / 7 = 100 ms.
        return (times.back() - times.front()) / static_cast<double>(times.size() - 1);
    }

    // Waits for "stopped" on the channel, skipping batches; false when something else came
    // or the stream went on for longer than a stop may take.
    bool ends_with_stopped(int channel) {
        // Bounds a stream that keeps sending batches after the stop; each message() call has its
        // own 20 s timeout as well.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::optional<std::string> message = drive.message(channel)) {
            if (*message == "{\"event\":\"stopped\"}") return true;
            // Any other event, such as an error or a second metadata, counts as failure.
            if (!message->starts_with("{\"event\":\"batch\"")) return false;
            if (std::chrono::steady_clock::now() > deadline) return false;
        }
        return false;
    }

    DriveSession drive;
    json::Value project;
    std::string project_id;
    std::string trace_id;
};

// Metadata comes first with seven variables, then batches with increasing timestamps; after a stop
// only "stopped" follows, and stopping an already stopped trace is still ok.
TEST_F(StreamCommandsTest, ASimulatorTraceStreamsMetadataThenBatchesAboutEvery100Ms) {
    EXPECT_EQ(DriveSession::ok_of(start(1)), "null");
    json::Value metadata = DriveSession::parse(drive.message(1).value_or(""));
    ASSERT_EQ(metadata.find("event")->as_string(), "metadata");
    const json::Array& variables = metadata.find("variables")->as_array();
    ASSERT_EQ(variables.size(), 7u);
    EXPECT_EQ(
        json::to_compact_text(variables[0]),
        "{\"id\":\"reactor_temp\",\"name\":\"Reactor Temp\",\"measureId\":\"temperature\",\"color\":\"#38bdf8\"}");
    // A variable without a measure is sent with measureId null, not without the key.
    EXPECT_EQ(json::to_compact_text(*variables[5].find("measureId")), "null");

    std::vector<double> times = batch_times(1, 8);
    ASSERT_EQ(times.size(), 8u);
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]);
    // Bounds of 80 and 200 ms around the 100 ms period leave room for scheduling delays.
    EXPECT_GT(mean_spacing(times), 80.0);
    EXPECT_LT(mean_spacing(times), 200.0);

    EXPECT_EQ(DriveSession::ok_of(stop()), "null");
    EXPECT_TRUE(ends_with_stopped(1));
    // Nothing more arrives on the channel after "stopped".
    EXPECT_EQ(drive.message(1, 400ms), std::nullopt);
    EXPECT_EQ(DriveSession::ok_of(stop()), "null");
}

TEST_F(StreamCommandsTest, ARateOfZeroStreamsAtTheShortestPeriod) {
    // A rate of 0 does not mean no delay: 40 batches must average between 15 and 60 ms apart.
    edit_sim([](json::Value& sim) { sim.set("rateMs", json::Value(std::uint64_t{0})); });
    EXPECT_EQ(DriveSession::ok_of(start(1)), "null");
    ASSERT_TRUE(drive.message(1).value_or("").starts_with("{\"event\":\"metadata\""));
    std::vector<double> times = batch_times(1, 40);
    ASSERT_EQ(times.size(), 40u);
    EXPECT_GT(mean_spacing(times), 15.0);
    EXPECT_LT(mean_spacing(times), 60.0);
    stop();
    EXPECT_TRUE(ends_with_stopped(1));
}

// Starting the trace on a second channel ends the first with "stopped"; afterwards only the second
// channel gets messages.
TEST_F(StreamCommandsTest, ASecondStartOfTheSameTraceEndsTheFirstStream) {
    EXPECT_EQ(DriveSession::ok_of(start(1)), "null");
    ASSERT_TRUE(drive.message(1).value_or("").starts_with("{\"event\":\"metadata\""));
    EXPECT_EQ(DriveSession::ok_of(start(2)), "null");
    EXPECT_TRUE(ends_with_stopped(1));
    ASSERT_TRUE(drive.message(2).value_or("").starts_with("{\"event\":\"metadata\""));
    EXPECT_EQ(batch_times(2, 3).size(), 3u);
    EXPECT_EQ(drive.message(1, 300ms), std::nullopt);
    stop();
    EXPECT_TRUE(ends_with_stopped(2));
}

TEST_F(StreamCommandsTest, OverlappingStartsOfOneTraceLeaveNoStreamThatCannotBeStopped) {
    // Both starts run as tasks side by side; however they interleave, one stop must end both.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const int first = 2 * round + 1;
        const int second = first + 1;
        // Both requests are sent with distinct ids before either reply is read, so the two starts
        // are in flight together.
        for (int channel : {first, second})
            drive.send_line("{\"id\":" + std::to_string(1000 + channel) +
                            ",\"cmd\":\"start_stream\",\"args\":{\"channel\":{\"$channel\":" + std::to_string(channel) +
                            "},\"projectId\":\"" + project_id + "\",\"traceId\":\"" + trace_id + "\"}}");
        EXPECT_EQ(drive.reply(1000 + first), "{\"id\":" + std::to_string(1000 + first) + ",\"ok\":null}");
        EXPECT_EQ(drive.reply(1000 + second), "{\"id\":" + std::to_string(1000 + second) + ",\"ok\":null}");
        // A single stop must end both streams; each channel still has to show its metadata and
        // then "stopped".
        EXPECT_EQ(DriveSession::ok_of(stop()), "null");
        for (int channel : {first, second}) {
            ASSERT_TRUE(drive.message(channel).value_or("").starts_with("{\"event\":\"metadata\""));
            EXPECT_TRUE(ends_with_stopped(channel)) << channel;
        }
    }
}

TEST_F(StreamCommandsTest, AFailedStartStillEndsTheRunningStreamOfTheTrace) {
    const std::string missing = "9e1f2a3b-4c5d-4e6f-8a7b-9c0d1e2f3a4b";
    struct {
        const char* what;
        std::string project;
        bool trace_removed_from_project;
        std::string rejection;
    } const cases[] = {
        {"unknown project", missing, false,
         "{\"Other\":\"project " + missing +
             " not found or unreadable: IO error: No such file or directory (os error 2)\"}"},
        {"trace no longer in its project", project_id, true, "{\"Other\":\"trace " + trace_id + " not found\"}"},
    };
    // Channels advance by two per case, so each case uses a pair no earlier case touched.
    int channel = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DriveSession::ok_of(start(channel)), "null");
        ASSERT_TRUE(drive.message(channel).value_or("").starts_with("{\"event\":\"metadata\""));
        // Saving an empty trace list keeps the project but removes the trace being streamed.
        if (c.trace_removed_from_project) {
            project.set("traces", json::Value(json::Array{}));
            drive.call("save_project", "{\"project\":" + json::to_compact_text(project) + "}");
        }
        // The rejected start on channel+1 still ends the stream on `channel`, and channel+1 stays
        // silent.
        EXPECT_EQ(DriveSession::err_of(start(channel + 1, c.project)), c.rejection);
        EXPECT_TRUE(ends_with_stopped(channel));
        EXPECT_EQ(drive.message(channel + 1, 200ms), std::nullopt);
        channel += 2;
    }
}

TEST_F(StreamCommandsTest, DeletingAProjectStopsItsStreamAndRemovesItsRecordingsAndFile) {
    // The recording is saved first so the test can see delete_project remove it.
    const std::filesystem::path recording = drive.data_dir() / "trace-data" / (trace_id + ".json");
    drive.call("save_trace_data", "{\"traceId\":\"" + trace_id + "\",\"data\":{\"buffers\":{}}}");
    ASSERT_TRUE(std::filesystem::exists(recording));
    EXPECT_EQ(DriveSession::ok_of(start(1)), "null");
    ASSERT_TRUE(drive.message(1).value_or("").starts_with("{\"event\":\"metadata\""));
    EXPECT_EQ(DriveSession::ok_of(drive.call("delete_project", "{\"id\":\"" + project_id + "\"}")), "null");
    EXPECT_TRUE(ends_with_stopped(1));
    EXPECT_FALSE(std::filesystem::exists(recording));
    // The project itself is stored as <id>.json at the top of the data directory.
    EXPECT_FALSE(std::filesystem::exists(drive.data_dir() / (project_id + ".json")));
}

// Start succeeds, but a source the simulator cannot build yields one error event and then silence,
// with no metadata and no batches.
TEST_F(StreamCommandsTest, AStreamWhoseSourceCannotBeCreatedSendsOnlyAnError) {
    edit_sim([](json::Value& sim) {
        json::Array signals = sim.find("variables")->as_array();
        // A step signal without levels is one the simulator cannot work with.
        signals[0] = DriveSession::parse(
            "{\"id\":\"s\",\"name\":\"S\",\"color\":\"#fff\",\"pattern\":{\"kind\":\"step\",\"levels\":[],"
            "\"min_interval\":1.0,\"max_interval\":2.0}}");
        sim.set("variables", json::Value(signals));
    });
    EXPECT_EQ(DriveSession::ok_of(start(1)), "null");
    std::optional<std::string> message = drive.message(1);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->starts_with("{\"event\":\"error\",\"message\":\"")) << *message;
    EXPECT_EQ(drive.message(1, 300ms), std::nullopt);
}

}  // namespace
