// One S7 read cycle of 16 signals (one request each, as the S7 source reads them) against
// the snap7 server, with our client and with node-snap7's own client in the same run.
// Prints both per-cycle times and their ratio.
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "peer_process.h"
#include "s7/client.h"
#include "s7_snap7_server.h"

namespace {

constexpr std::uint16_t kDb = 1;

struct Signal {
    std::int32_t offset;
    std::int32_t size;
};

// Sixteen signals of the sizes the data types read: bits and bytes, words, double words.
const std::vector<Signal> kSignals = {{0, 1},  {1, 1},  {2, 2},  {4, 2},  {6, 4},  {10, 4}, {14, 4}, {18, 4},
                                      {22, 1}, {23, 1}, {24, 2}, {26, 2}, {28, 4}, {32, 4}, {36, 4}, {40, 4}};

Snap7Server& server() {
    static Snap7Server instance({{kDb, std::vector<std::uint8_t>(64, 0x5A)}});
    return instance;
}

s7::Client connect_our_client() {
    s7::Options options(*s7::IpAddress::parse(server().host()), 0, 1, s7::kConnectionTypePg);
    options.read_timeout = std::chrono::seconds(5);
    options.write_timeout = std::chrono::seconds(5);
    auto transport = s7::Transport::connect(options);
    if (!transport) throw std::runtime_error("connect: " + transport.error().display());
    if (auto negotiated = transport->negotiate(); !negotiated) {
        throw std::runtime_error("negotiate: " + negotiated.error().display());
    }
    return s7::Client(std::move(*transport));
}

void BM_OurClientReadCycle(benchmark::State& state) {
    auto client = connect_our_client();
    std::uint8_t buffer[4];
    for (auto _ : state) {
        for (const Signal& signal : kSignals) {
            if (!client.read(s7::kAreaDataBlock, kDb, signal.offset, signal.size, s7::kWordLengthByte, buffer)) {
                state.SkipWithError("read failed");
                return;
            }
        }
        benchmark::DoNotOptimize(buffer);
    }
}

void BM_NodeSnap7ClientReadCycle(benchmark::State& state) {
    std::vector<std::string> args = {server().host(), std::to_string(kDb)};
    for (const Signal& signal : kSignals)
        args.push_back(std::to_string(signal.offset) + ":" + std::to_string(signal.size));
    PeerProcess client(node_peer("s7_client_bench.js", args));
    if (client.read_line(60'000) != "ready") {
        state.SkipWithError("node-snap7 client did not connect");
        return;
    }
    for (auto _ : state) {
        // Timed inside node, so the pipe to it costs nothing here.
        (void)client.send_line("cycle");
        const auto nanoseconds = client.read_line(60'000);
        if (!nanoseconds || nanoseconds->starts_with("error")) {
            state.SkipWithError("node-snap7 read failed");
            return;
        }
        state.SetIterationTime(std::stod(*nanoseconds) / 1e9);
    }
}

BENCHMARK(BM_OurClientReadCycle)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_NodeSnap7ClientReadCycle)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseManualTime();

// Keeps each benchmark's real time per cycle for the closing comparison.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) microseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> microseconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.microseconds.find("BM_OurClientReadCycle");
    const auto theirs = reporter.microseconds.find("BM_NodeSnap7ClientReadCycle");
    if (ours != reporter.microseconds.end() && theirs != reporter.microseconds.end()) {
        std::printf("read cycle of %zu signals: ours %.1f us, node-snap7 %.1f us, node-snap7/ours %.2f\n",
                    kSignals.size(), ours->second, theirs->second, theirs->second / ours->second);
    }
    benchmark::Shutdown();
    return 0;
}
