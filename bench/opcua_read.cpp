// 200 Reads of 50 nodes against the node-opcua test server, with our client and with
// node-opcua's own client in the same run. Prints both times and their ratio.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "comm/opcua/connect.h"
#include "opcua/node_id_text.h"
#include "opcua_peer.h"
#include "peer_process.h"
#include "ratio_reporter.h"
#include "runtime/runtime.h"

namespace {

// One run reads 200 × 50 = 10,000 values.
constexpr int reads_per_run = 200;
constexpr int node_count = 50;

// One server is shared by both benchmarks. It starts on the first call and lasts for the process.
OpcUaPeer& server() {
    static OpcUaPeer instance;
    return instance;
}

std::vector<std::string> bench_nodes() {
    std::vector<std::string> nodes;
    nodes.reserve(node_count);
    // The node ids run from ns=1;s=Bench.0 to ns=1;s=Bench.49.
    for (int i = 0; i < node_count; ++i) nodes.push_back("ns=1;s=Bench." + std::to_string(i));
    return nodes;
}

// Parameters are taken by value, so the coroutine frame owns them while suspended. Reads run one
// after another, and a failed read or a reply of the wrong length ends the run with false.
asio::awaitable<bool> read_many(std::shared_ptr<opcua::Session> session, std::vector<opcua::ReadValueId> ids) {
    for (int i = 0; i < reads_per_run; ++i) {
        auto values = co_await session->read(ids, 0, opcua::TimestampsToReturn::Server);
        if (!values || values->size() != ids.size()) co_return false;
    }
    co_return true;
}

void BM_OurClient200Reads(benchmark::State& state) {
    runtime::Runtime runtime(2);
    // The connection is made once, outside the timed loop, so connecting is not measured.
    auto connection = runtime.block_on(comm::connect(server().url(), std::nullopt));
    if (!connection) {
        state.SkipWithError(connection.error().text().c_str());
        return;
    }
    std::vector<opcua::ReadValueId> ids;
    // Each node is read for its value attribute.
    for (const auto& node : bench_nodes()) ids.push_back({*opcua::parse_node_id(node), opcua::attribute_value});
    for (auto _ : state) {
        if (!runtime.block_on(read_many(connection->session, ids))) {
            state.SkipWithError("read failed");
            // break instead of return, so the session is still disconnected below.
            break;
        }
    }
    runtime.block_on(connection->session->disconnect());
}

void BM_NodeOpcUaClient200Reads(benchmark::State& state) {
    std::vector<std::string> args{server().url()};
    for (const auto& node : bench_nodes()) args.push_back(node);
    // The peer gets the server URL followed by the node ids as its arguments.
    PeerProcess client(node_peer("opcua_client_bench.js", args));
    // The peer prints "ready" once connected. Any other line, or none, skips the benchmark.
    if (client.read_line(60'000) != "ready") {
        state.SkipWithError("node-opcua client did not connect");
        return;
    }
    for (auto _ : state) {
        double nanoseconds = 0;
        for (int i = 0; i < reads_per_run; ++i) {
            // Timed inside node, so the pipe to it costs nothing here.
            (void)client.send_line("read");
            const auto line = client.read_line(60'000);
            if (!line || line->starts_with("error")) {
                state.SkipWithError("node-opcua read failed");
                return;
            }
            // Each reply is the nanoseconds node measured for one read. For example, 200 reads of
            // 250,000 ns sum to 0.05 s.
            nanoseconds += std::stod(*line);
        }
        state.SetIterationTime(nanoseconds / 1e9);
    }
}

BENCHMARK(BM_OurClient200Reads)->Unit(benchmark::kMillisecond)->MinTime(3.0);
// UseManualTime reports the SetIterationTime values instead of wall time, which would include the
// pipe round trips.
BENCHMARK(BM_NodeOpcUaClient200Reads)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered benchmark functions, or time_of returns 0.
    const double ours = reporter.time_of("BM_OurClient200Reads");
    const double theirs = reporter.time_of("BM_NodeOpcUaClient200Reads");
    // The line is printed only when both benchmarks ran without error.
    if (ours > 0 && theirs > 0) {
        std::printf("200 Reads of 50 nodes: ours %.1f ms, node-opcua %.1f ms, node-opcua/ours %.2f\n", ours, theirs,
                    theirs / ours);
    }
    benchmark::Shutdown();
    return 0;
}
