// Reading and pretty-writing a recording of 7 variables x 100,000 points, the largest
// file the program writes, with our engine and with nlohmann::json in the same run.
// Prints both times and the ratios.
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "json/json.h"
#include "json_test_records.h"
#include "ratio_reporter.h"

namespace {

// The recording record of the mapping tests, shaped like a trace's recording.
using json_test::Recording;

// Seven variables of 100,000 points make 700,000 points.
constexpr int kVariables = 7;
constexpr int kPoints = 100'000;

const Recording& recording() {
    // Built once on first use and shared by all four benchmarks.
    static const Recording instance = [] {
        Recording r;
        const std::int64_t start = 1'700'000'000'000;
        for (int v = 0; v < kVariables; ++v) {
            auto& points = r.buffers["variable_" + std::to_string(v)];
            points.reserve(kPoints);
            for (int i = 0; i < kPoints; ++i)
                points.emplace_back(start + std::int64_t{i} * 100, 72.0 + 18.0 * std::sin(i * 0.01 + v) + i * 1e-7);
        }
        // 1,700,000,000,000 + 99,999 × 100 = 1,700,009,999,900.
        r.last_ts = start + std::int64_t{kPoints - 1} * 100;
        return r;
    }();
    return instance;
}

const std::string& pretty_text() {
    // Our writer produces the text once, and both readers parse these same bytes.
    static const std::string text = json::to_pretty(recording());
    return text;
}

// Maps the parsed document back into a Recording, so the nlohmann read ends at the same value as
// ours. at() throws on a missing key, and null times become nullopt.
Recording from_nlohmann(const nlohmann::json& j) {
    auto time = [&](const char* key) -> std::optional<std::int64_t> {
        const auto& value = j.at(key);
        if (value.is_null()) return std::nullopt;
        return value.get<std::int64_t>();
    };
    // Positional initialization follows the order last_ts, ref_a, ref_b, buffers.
    Recording r{time("lastTs"), time("refA"), time("refB"), {}};
    for (const auto& [key, list] : j.at("buffers").items()) {
        auto& points = r.buffers[key];
        points.reserve(list.size());
        // Each point is a two-element array [timestamp, value].
        for (const auto& point : list) points.emplace_back(point.at(0).get<std::int64_t>(), point.at(1).get<double>());
    }
    return r;
}

nlohmann::json to_nlohmann(const Recording& r) {
    // Empty optionals become JSON null, matching what from_nlohmann reads.
    auto time = [](const std::optional<std::int64_t>& t) { return t ? nlohmann::json(*t) : nlohmann::json(nullptr); };
    nlohmann::json buffers = nlohmann::json::object();
    for (const auto& [key, points] : r.buffers) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [ts, value] : points) list.push_back(nlohmann::json::array({ts, value}));
        buffers[key] = std::move(list);
    }
    return {
        {"lastTs", time(r.last_ts)}, {"refA", time(r.ref_a)}, {"refB", time(r.ref_b)}, {"buffers", std::move(buffers)}};
}

void BM_ReadOurs(benchmark::State& state) {
    for (auto _ : state) {
        auto read = json::from_text<Recording>(pretty_text());
        if (!read.ok()) state.SkipWithError(read.error().text().c_str());
        benchmark::DoNotOptimize(read);
    }
    // All four benchmarks count the length of our pretty text, so their byte rates share one base
    // even where nlohmann's output length differs.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pretty_text().size()));
}

void BM_ReadNlohmann(benchmark::State& state) {
    for (auto _ : state) {
        // The timed work covers both the nlohmann parse and the conversion to a Recording.
        auto read = from_nlohmann(nlohmann::json::parse(pretty_text()));
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pretty_text().size()));
}

void BM_WritePrettyOurs(benchmark::State& state) {
    for (auto _ : state) {
        auto text = json::to_pretty(recording());
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pretty_text().size()));
}

void BM_WritePrettyNlohmann(benchmark::State& state) {
    for (auto _ : state) {
        // The timed work includes building the nlohmann document. dump(2) indents by two spaces.
        auto text = to_nlohmann(recording()).dump(2);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pretty_text().size()));
}

BENCHMARK(BM_ReadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePrettyOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePrettyNlohmann)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // These calls build both statics before any benchmark runs, so their one-time construction is
    // not timed inside the first read loop.
    std::printf("recording of %d variables x %d points: %.1f MB compact, %.1f MB pretty\n", kVariables, kPoints,
                static_cast<double>(json::to_compact(recording()).size()) / 1e6,
                static_cast<double>(pretty_text().size()) / 1e6);
    // RatioReporter keeps each benchmark's real time for the comparison printed after the runs.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char* what;
        const char* ours;
        const char* theirs;
    } comparisons[] = {{"read", "BM_ReadOurs", "BM_ReadNlohmann"},
                       {"pretty write", "BM_WritePrettyOurs", "BM_WritePrettyNlohmann"}};
    for (const auto& c : comparisons) {
        const double ours = reporter.time_of(c.ours);
        const double theirs = reporter.time_of(c.theirs);
        // time_of gives 0 for a benchmark that errored or did not run, and that comparison is then
        // skipped. For example, 40 ms ours and 120 ms nlohmann prints 3.00.
        if (ours > 0 && theirs > 0)
            std::printf("%s: ours %.1f ms, nlohmann::json %.1f ms, nlohmann/ours %.2f\n", c.what, ours, theirs,
                        theirs / ours);
    }
    benchmark::Shutdown();
    return 0;
}
