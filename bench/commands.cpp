// Whole-command figures: saving and loading a full recording through dispatch_command, and
// the CPU cost of a 7-signal simulator stream at the shortest period.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <thread>

#include <unistd.h>

#include "commands/dispatch.h"
#include "commands/state.h"
#include "json/json.h"
#include "stores/recording_wire.h"

namespace {

// Seven signals of 100,000 points make a recording of 700,000 points. The save and both load
// benchmarks use the same trace_id, so the loads read back what a save stored.
constexpr std::size_t signals = 7;
constexpr std::size_t points_per_signal = 100'000;
constexpr const char* trace_id = "5a0e8c4b-2f1d-4b3a-8c7e-6d5f4e3a2b1c";

// A data directory of its own for the run, removed at exit.
struct BenchHome {
    // Set before the core starts a thread of its own.
    BenchHome() { ::setenv("XDG_DATA_HOME", path.c_str(), 1); }  // NOLINT(concurrency-mt-unsafe)
    // The only instance is a function-local static in app_state, so this runs at program exit. The
    // error_code overload keeps a failed removal from throwing during exit.
    ~BenchHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // The member initializer runs before the constructor body, so path is ready when setenv reads
    // it. The process id in the name gives each run its own directory.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("korvanqx-bench-" + std::to_string(::getpid()));
};

// home is declared before state, so the environment variable is set before prepare_app_state runs.
// Statics are destroyed in reverse order, so the state goes before its directory is removed.
AppState& app_state() {
    static BenchHome home;
    static std::unique_ptr<AppState> state = [] {
        Result<std::unique_ptr<AppState>> prepared = prepare_app_state();
        // Every benchmark needs the state, so a failed setup ends the process instead of
        // returning.
        if (!prepared) {
            std::cerr << "setup failed: " << prepared.error().display() << '\n';
            std::exit(1);  // NOLINT(concurrency-mt-unsafe): the core failed to start, no thread of its runs
        }
        return std::move(*prepared);
    }();
    return *state;
}

// The arguments of save_trace_data for a full recording: 7 signals of 100,000 points.
std::string full_recording_args() {
    TraceData data;
    // Points are 20 ms apart from 1,700,000,000,000, so the last one is at 1,700,000,000,000 +
    // 99,999 × 20 = 1,700,001,999,980.
    data.last_ts = 1'700'000'000'000 + static_cast<std::int64_t>(points_per_signal - 1) * 20;
    for (std::size_t s = 0; s < signals; ++s) {
        // operator[] creates the buffers signal_0 to signal_6.
        auto& points = data.buffers["signal_" + std::to_string(s)];
        points.reserve(points_per_signal);
        // Each signal's values follow a sine between 54 and 90, phase-shifted by its index.
        for (std::size_t i = 0; i < points_per_signal; ++i)
            points.emplace_back(1'700'000'000'000 + static_cast<std::int64_t>(i) * 20,
                                72.0 + 18.0 * std::sin(static_cast<double>(i) * 0.01 + static_cast<double>(s)));
    }
    // The data member is the compact JSON of the TraceData, spliced into the text by
    // concatenation.
    return std::string(R"({"traceId":")") + trace_id + R"(","data":)" + json::to_compact(data) + "}";
}

// Turns the callback-based dispatch_command into a blocking call: the reply callback fulfils a
// promise, and get() waits on whatever thread runs the callback.
CommandReply call(const std::string& name, std::string args,
                  std::function<std::shared_ptr<Channel>(std::int64_t)> open_channel = nullptr) {
    std::promise<CommandReply> replied;
    auto reply = replied.get_future();
    dispatch_command(app_state(), CommandCall{name, std::move(args), std::move(open_channel),
                                              [&replied](CommandReply r) { replied.set_value(std::move(r)); }});
    return reply.get();
}

void BM_SaveFullRecording(benchmark::State& state) {
    const std::string args = full_recording_args();
    for (auto _ : state) {
        // The caller hands its argument text over; copying it is no part of the command.
        state.PauseTiming();
        std::string handed_over = args;
        state.ResumeTiming();
        CommandReply reply = call("save_trace_data", std::move(handed_over));
        // SkipWithError takes the reply's JSON text as the error message.
        if (!reply.ok) state.SkipWithError(reply.json.c_str());
    }
    // Megabytes here are 1e6 bytes.
    state.counters["args_MB"] = static_cast<double>(args.size()) / 1e6;
}

void BM_LoadFullRecording(benchmark::State& state) {
    // The save happens once, outside the timed loop, so each iteration measures only the load.
    if (CommandReply saved = call("save_trace_data", full_recording_args()); !saved.ok)
        state.SkipWithError("save failed");
    std::size_t reply_size = 0;
    for (auto _ : state) {
        CommandReply reply = call("load_trace_data", std::string(R"({"traceId":")") + trace_id + R"("})");
        // A "null" reply counts as a failed load, as does a reply that is not ok.
        if (!reply.ok || reply.json == "null") state.SkipWithError("load failed");
        // Only the last iteration's reply size is kept for the counter.
        reply_size = reply.json.size();
    }
    state.counters["reply_MB"] = static_cast<double>(reply_size) / 1e6;
}

// The binary load the page uses on reopening: the file read and parsed, the reply encoded.
void BM_LoadFullRecordingBinary(benchmark::State& state) {
    if (CommandReply saved = call("save_trace_data", full_recording_args()); !saved.ok)
        state.SkipWithError("save failed");
    const Uuid id = *Uuid::parse(trace_id);
    // The head carries only the id. Its other fields and the body are left empty.
    const std::string request = recording_wire::encode(recording_wire::Head{id, {}, {}, {}, {}}, {});
    std::size_t reply_size = 0;
    for (auto _ : state) {
        // A fresh promise is made each iteration because a promise can be fulfilled only once.
        std::promise<CommandReply> replied;
        dispatch_binary_command(app_state(),
                                CommandCall{"load_recording", request, nullptr,
                                            [&replied](CommandReply r) { replied.set_value(std::move(r)); }});
        CommandReply reply = replied.get_future().get();
        // The binary reply travels in the json field, and an empty one counts as failure.
        if (!reply.ok || reply.json.empty()) state.SkipWithError("load failed");
        reply_size = reply.json.size();
    }
    state.counters["reply_MB"] = static_cast<double>(reply_size) / 1e6;
}

// Counts messages and throws them away, as a page that keeps up would.
class CountingChannel final : public Channel {
public:
    // send accepts every message. The counters are atomic, so the benchmark thread can read them
    // while send runs on another thread.
    bool send(std::string message) override {
        bytes += message.size();
        ++messages;
        return true;
    }
    std::atomic<std::size_t> messages{0};
    std::atomic<std::size_t> bytes{0};
};

// RUSAGE_SELF sums user and system time over all threads of the process, so the core's streaming
// threads are included.
double process_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // For example, tv_sec 3 and tv_usec 250,000 give 3.25 seconds.
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The default project's simulator trace (7 signals), its rate set to 0 so it runs at 20 ms.
std::pair<std::string, std::string> fastest_simulator_trace() {
    CommandReply created = call("create_project", R"({"name":"Bench"})");
    Result<Project> project = json::from_text<Project>(created.json);
    project->traces[0].source.sim.rate_ms = 0;
    (void)call("save_project", "{\"project\":" + json::to_compact(*project) + "}");
    // The ids are returned as text for building the JSON argument strings.
    return {project->id.to_string(), project->traces[0].id.to_string()};
}

void BM_SimulatorStreamCpu(benchmark::State& state) {
    // This trace_id shadows the namespace-level constant inside this function.
    const auto [project_id, trace_id] = fastest_simulator_trace();
    // range(0) is the Arg(60), so the stream runs for 60 seconds.
    const auto duration = std::chrono::seconds(state.range(0));
    // The channel is a {"$channel":1} placeholder. The open_channel hook passed to call answers it
    // with the CountingChannel, whatever number it gets.
    const std::string start_args =
        R"({"channel":{"$channel":1},"projectId":")" + project_id + R"(","traceId":")" + trace_id + R"("})";
    const std::string stop_args = R"({"traceId":")" + trace_id + R"("})";
    for (auto _ : state) {
        auto channel = std::make_shared<CountingChannel>();
        const double cpu_before = process_cpu_seconds();
        call("start_stream", start_args, [channel](std::int64_t) { return channel; });
        std::this_thread::sleep_for(duration);
        // CPU is sampled before stop_stream, so stopping is not counted. Starting the stream is
        // counted.
        const double cpu = process_cpu_seconds() - cpu_before;
        (void)call("stop_stream", stop_args);
        const double seconds = std::chrono::duration<double>(duration).count();
        // For example, 12 CPU seconds over 60 seconds gives 20. A value above 100 means more than
        // one core was busy.
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / seconds;
        state.counters["messages_per_s"] = static_cast<double>(channel->messages) / seconds;
        state.counters["bytes_per_s"] = static_cast<double>(channel->bytes) / seconds;
    }
}

}  // namespace

// Fixed iteration counts keep the number of large saves and loads at five.
BENCHMARK(BM_SaveFullRecording)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadFullRecording)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadFullRecordingBinary)->Unit(benchmark::kMillisecond)->Iterations(5);
// UseRealTime reports wall time for the 60-second stream. The CPU figure comes from the counters
// instead.
BENCHMARK(BM_SimulatorStreamCpu)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
