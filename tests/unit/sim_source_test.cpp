// The simulator: its ChaCha12 generator against a published vector and an independent
// reference script, the draws, the six waveforms, the source's life cycle and the refusal
// of signals the waveforms cannot work with.
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comm/sim/chacha_rng.h"
#include "comm/sim/draws.h"
#include "comm/sim/waveforms.h"
#include "comm/sim_source.h"
#include "comm/source_factory.h"
#include "runtime/runtime.h"

namespace {

// Output lines of the reference script run with the given arguments.
std::vector<std::string> reference(const std::string& arguments) {
    // KQX_SOURCE_DIR is a string literal joined to the script path at compile time, and python3
    // must be on the PATH for the script to run.
    const std::string command = "python3 " KQX_SOURCE_DIR "/tests/reference/sim_reference.py " + arguments;
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A failed popen yields no lines, which the callers' size assertions then report.
    if (!pipe) return lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        // fgets keeps the newline, so it is dropped before the line is compared with expected
        // text.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    ::pclose(pipe);
    return lines;
}

std::unique_ptr<SimSource> make_source(SimConfig config) {
    auto made = SimSource::create(std::move(config));
    // A creation error is recorded with its text. Tests that need a configuration to be refused go
    // through create_source instead.
    EXPECT_TRUE(made.ok()) << made.error().text();
    return std::move(made).value();
}

SimVariableSpec signal(std::string id, Pattern pattern) {
    // The id doubles as the display name, with no measure and a white colour, because these tests
    // only depend on the pattern.
    return {id, id, std::nullopt, "#ffffff", std::move(pattern)};
}

// The two leading numbers are the same for every configuration built here, and only the signal
// list varies.
SimConfig config_of(std::vector<SimVariableSpec> signals) { return {100, 60, std::move(signals)}; }

}  // namespace

TEST(ChaCha12, BlockMatchesPublishedVectorForZeroKeyAndStream) {
    // 256-bit all-zero key, all-zero IV, 12 rounds: first keystream block.
    const std::array<std::uint8_t, 64> expected = {
        0x9b, 0xf4, 0x9a, 0x6a, 0x07, 0x55, 0xf9, 0x53, 0x81, 0x1f, 0xce, 0x12, 0x5f, 0x26, 0x83, 0xd5,
        0x04, 0x29, 0xc3, 0xbb, 0x49, 0xe0, 0x74, 0x14, 0x7e, 0x00, 0x89, 0xa5, 0x2e, 0xae, 0x15, 0x5f,
        0x05, 0x64, 0xf8, 0x79, 0xd2, 0x7a, 0xe3, 0xc0, 0x2c, 0xe8, 0x28, 0x34, 0xac, 0xfa, 0x8c, 0x79,
        0x3a, 0x62, 0x9f, 0x2c, 0xa0, 0xde, 0x69, 0x19, 0x61, 0x0b, 0xe8, 0x2f, 0x41, 0x13, 0x26, 0xbe,
    };
    const auto block = sim::ChaChaRng::block({}, 0, 0);
    // Each of the 16 words holds four output bytes in little-endian order, so byte i is the 8 bits
    // starting at bit 8×(i mod 4) of word i/4. For example, byte 5 is bits 8 to 15 of word 1.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(static_cast<std::uint8_t>(block[i / 4] >> (8 * (i % 4))), expected[i]) << "byte " << i;
}

TEST(ChaCha12, KeystreamWordsMatchTheReferenceAcrossRefills) {
    // Two hundred words run past at least one refill of the generator's buffer, so a refill that
    // dropped or repeated a word would shift every later comparison.
    const auto expected = reference("words 200");
    ASSERT_EQ(expected.size(), 200u);
    sim::ChaChaRng rng(SimSource::seed);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        char text[9];
        // "%08x" gives eight zero-padded lower-case hex digits, the form the script's lines are
        // compared against, and the ninth char holds the terminator.
        std::snprintf(text, sizeof text, "%08x", rng.next_u32());
        EXPECT_EQ(text, expected[i]) << "word " << i;
    }
}

TEST(ChaCha12, SixtyFourBitDrawStraddlingARefillSkipsNoWord) {
    const auto words = reference("words 66");
    ASSERT_EQ(words.size(), 66u);
    sim::ChaChaRng rng(SimSource::seed);
    // After 63 single words, the test name has the refill falling next, so the 64-bit draw needs
    // the last old word and the first new one.
    for (int i = 0; i < 63; ++i) (void)rng.next_u32();
    const std::uint64_t straddling = rng.next_u64();
    // The earlier word goes in the low 32 bits and the later word in the high 32 bits. The next
    // single draw then continues with word 65, so no word is lost across the refill.
    EXPECT_EQ(straddling & 0xFFFFFFFF, std::stoul(words[63], nullptr, 16));
    EXPECT_EQ(straddling >> 32, std::stoul(words[64], nullptr, 16));
    EXPECT_EQ(rng.next_u32(), std::stoul(words[65], nullptr, 16));
}

TEST(SimSource, DefaultSignalsMatchTheReferenceScript) {
    // (t, dt) of successive polls: the same instant twice, and times that pass switch points.
    const std::vector<std::pair<double, double>> polls = {
        {0.1, 0.1},    {0.25, 0.15}, {0.25, 0.0},  {4.5, 4.25}, {9.0, 4.5},       {13.25, 4.25},
        {26.0, 12.75}, {40.0, 14.0}, {60.5, 20.5}, {61.0, 0.5}, {95.125, 34.125},
    };
    // Each poll is passed as " t:dt" after the word "default". std::to_string writes six decimals,
    // which loses nothing here because every time has at most three.
    std::string arguments = "default";
    for (const auto& [t, dt] : polls)
        arguments.append(" ").append(std::to_string(t)).append(":").append(std::to_string(dt));
    const auto rows = reference(arguments);
    ASSERT_EQ(rows.size(), polls.size());

    const SimConfig config = models::default_sim_config();
    auto source = make_source(config);
    for (std::size_t p = 0; p < polls.size(); ++p) {
        // Each reference row holds one token per signal, in the order of config.variables.
        std::istringstream expected(rows[p]);
        for (const auto& sig : config.variables) {
            std::string hex;
            expected >> hex;
            // One source serves all polls, so walks and switch times carry their state from poll
            // to poll, including the repeated instant 0.25 with dt 0.
            const double got = source->value(sig.id, sig.pattern, polls[p].first, polls[p].second);
            // strtod also reads C hexadecimal floating notation, so exact equality is required
            // rather than a tolerance.
            EXPECT_EQ(got, std::strtod(hex.c_str(), nullptr)) << sig.id << " at poll " << p;
        }
    }
}

TEST(SimDraws, IndexAndUnitDrawsStayInRange) {
    sim::ChaChaRng rng(SimSource::seed);
    // The sizes cover 1, where the only valid index is 0, values on both sides of the 32-bit
    // boundary, and the largest 64-bit value.
    const std::uint64_t sizes[] = {1, 2, 3, 4, 7, 1000, 0xFFFFFFFF, 0x100000000, 0xFFFFFFFFFFFFFFFF};
    // Two hundred rounds keep drawing from one generator, so the ranges are checked across many
    // successive values.
    for (int round = 0; round < 200; ++round) {
        for (std::uint64_t n : sizes) EXPECT_LT(sim::uniform_index(rng, n), n);
        const double u52 = sim::unit52(rng);
        const double u53 = sim::unit53(rng);
        EXPECT_TRUE(u52 >= 0.0 && u52 < 1.0);
        EXPECT_TRUE(u53 >= 0.0 && u53 < 1.0);
        // The real draw is half-open like the unit draws: the lower bound may appear, the upper
        // bound never.
        const double real = sim::uniform_real(rng, -3.0, 4.5);
        EXPECT_TRUE(real >= -3.0 && real < 4.5);
    }
}

TEST(SimWaveforms, SineAndSawtoothAtKnownTimes) {
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so rounding inside
    // the waveform arithmetic does not fail these exact-looking values.
    EXPECT_DOUBLE_EQ(sim::sine_value({0.05, 18.0, 72.0, 0.0}, 5.0), 90.0);
    const SawtoothPattern pressure{0.1, 2.4, 5.5, 0.0};
    EXPECT_DOUBLE_EQ(sim::sawtooth_value(pressure, 2.5), 6.1);
    // At t = 10 the value is 5.5, the pattern's third field, while at t = 2.5 it is 0.6 above
    // that.
    EXPECT_DOUBLE_EQ(sim::sawtooth_value(pressure, 10.0), 5.5);
}

TEST(SimWaveforms, RandomWalkMovesAtZeroDtAndStaysInBounds) {
    const RandomWalkPattern walk{0.35, 42.0, 20.0, 60.0};
    auto source = make_source(config_of({signal("flow", walk)}));

    // The same draws by hand: the creation draw, then one normal scaled by sqrt(0.000001).
    sim::ChaChaRng rng(SimSource::seed);
    // The walk's creation draw maps a unit53 value into [min, max), here [20, 60).
    const double start = sim::unit53(rng) * (walk.max - walk.min) + walk.min;
    // Even with dt 0, the step is scaled by 0.001 (the square root of 0.000001) times volatility
    // times one standard normal. The result is then clamped into [min, max].
    const double expected =
        std::fmin(walk.max, std::fmax(walk.min, start + 0.001 * walk.volatility * sim::standard_normal(rng)));
    // Exact equality holds only if the source makes the same draws, in the same order, with the
    // same arithmetic as the lines above.
    EXPECT_EQ(source->value("flow", walk, 1.0, 0.0), expected);

    // A volatility of 500 against a range only 2 wide drives most steps out of the range, so the
    // clamp is exercised constantly. A min equal to max pins the other walk at 7.5, whatever is
    // drawn.
    const RandomWalkPattern wild{500.0, 0.0, -1.0, 1.0};
    const RandomWalkPattern pinned{3.0, 0.0, 7.5, 7.5};
    auto bounded = make_source(config_of({signal("wild", wild), signal("pinned", pinned)}));
    for (int i = 0; i < 500; ++i) {
        const double v = bounded->value("wild", wild, i * 0.1, 0.1);
        EXPECT_TRUE(v >= -1.0 && v <= 1.0) << v;
        EXPECT_EQ(bounded->value("pinned", pinned, i * 0.1, 0.1), 7.5);
    }
}

TEST(SimWaveforms, StepAndBooleanTakeOnlyTheirValuesAndSwitchOncePerPoll) {
    // Polls come every 0.3 against switch intervals of 0.5 to 1.0 for the step and 0.2 to 0.4 for
    // the boolean, so both change value many times over 400 polls.
    const StepPattern step{{1200.0, 1500.0, 1800.0}, 0.5, 1.0};
    const BooleanPattern flag{0.2, 0.4};
    auto source = make_source(config_of({signal("speed", step), signal("pump", flag)}));
    const std::set<double> levels(step.levels.begin(), step.levels.end());
    std::set<double> seen_levels;
    std::set<double> seen_flags;
    for (int i = 1; i <= 400; ++i) {
        seen_levels.insert(source->value("speed", step, i * 0.3, 0.3));
        seen_flags.insert(source->value("pump", flag, i * 0.3, 0.3));
    }
    // For the step only membership is checked, so not every level has to appear.
    for (double v : seen_levels) EXPECT_TRUE(levels.contains(v)) << v;
    // The boolean must take both 0.0 and 1.0 and no other value.
    EXPECT_EQ(seen_flags, (std::set<double>{0.0, 1.0}));

    // Far past its switch time, a boolean still flips only once per poll.
    auto late = make_source(config_of({signal("pump", flag)}));
    // This poll's dt of 1000 spans thousands of switch intervals of 0.2 to 0.4.
    const double first = late->value("pump", flag, 1000.0, 1000.0);
    const double second = late->value("pump", flag, 1000.0, 0.0);
    // A second poll at the same instant with dt 0 returns the same value, so the first poll left
    // no further switch due at t = 1000.
    EXPECT_EQ(first, second);
}

TEST(SimSource, SameConfigurationGivesSameValues) {
    const SimConfig config = models::default_sim_config();
    // Both sources start from the same fixed seed, so the alternating polls below must agree value
    // for value.
    auto a = make_source(config);
    auto b = make_source(config);
    for (int i = 1; i < 50; ++i)
        for (const auto& sig : config.variables)
            EXPECT_EQ(a->value(sig.id, sig.pattern, i * 0.7, 0.7), b->value(sig.id, sig.pattern, i * 0.7, 0.7));
}

TEST(SimSource, PollsOnlyWhileStarted) {
    runtime::Runtime rt(1);
    auto source = make_source(models::default_sim_config());
    // Before start, poll returns no batch at all rather than an empty batch.
    EXPECT_FALSE(rt.block_on(source->poll()).has_value());
    ASSERT_TRUE(rt.block_on(source->start()).ok());
    const auto batch = rt.block_on(source->poll());
    ASSERT_TRUE(batch.has_value());
    // The default configuration has seven signals, and the samples follow their order.
    ASSERT_EQ(batch->samples.size(), 7u);
    EXPECT_EQ(batch->samples[0].variable_id, "reactor_temp");
    // The timestamp is wall-clock milliseconds since the epoch, so any current reading exceeds
    // 1.6e12.
    EXPECT_GT(batch->timestamp, 1'600'000'000'000);
    rt.block_on(source->stop());
    EXPECT_FALSE(rt.block_on(source->poll()).has_value());

    // With no signals, start still succeeds, and a poll returns an empty batch rather than an
    // empty optional.
    auto empty = make_source(config_of({}));
    ASSERT_TRUE(rt.block_on(empty->start()).ok());
    const auto nothing = rt.block_on(empty->poll());
    ASSERT_TRUE(nothing.has_value());
    EXPECT_TRUE(nothing->samples.empty());
}

TEST(SimSource, VariablesCopyTheSignals) {
    runtime::Runtime rt(1);
    auto source = make_source(models::default_sim_config());
    // variables() takes the id, name, measure and colour from each signal, in configuration order.
    const auto metas = rt.block_on(source->variables());
    ASSERT_EQ(metas.size(), 7u);
    EXPECT_EQ(metas[0], (VariableMeta{"reactor_temp", "Reactor Temp", "temperature", "#38bdf8"}));
    EXPECT_EQ(metas[6], (VariableMeta{"alarm_active", "Alarm Active", std::nullopt, "#f472b6"}));
}

TEST(SimSource, SignalsOutsideTheLimitsAreRefusedByName) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    struct Case {
        std::vector<SimVariableSpec> signals;
        std::string message;
    };
    // Each refusal names the offending signal's id. The interval checks need min strictly below
    // max and a finite max minus min. A −∞ min makes the difference infinite. For −1.7e308 and
    // 1.7e308 the difference is 3.4e308, above the largest double, so the subtraction overflows to
    // infinity. A repeated id is refused even when the two patterns differ.
    const Case cases[] = {
        {{signal("flow", RandomWalkPattern{1, 0, 5, 4})},
         "simulated signal 'flow': randomWalk min must not be greater than max"},
        {{signal("flow", RandomWalkPattern{1, 0, nan, 4})},
         "simulated signal 'flow': randomWalk min and max must be numbers"},
        {{signal("speed", StepPattern{{}, 1, 2})}, "simulated signal 'speed': step needs at least one level"},
        {{signal("speed", StepPattern{{1}, 2, 2})},
         "simulated signal 'speed': step min_interval must be less than max_interval, with a finite difference"},
        {{signal("speed", StepPattern{{1}, -inf, 2})},
         "simulated signal 'speed': step min_interval must be less than max_interval, with a finite difference"},
        {{signal("pump", BooleanPattern{5, 1})},
         "simulated signal 'pump': boolean min_interval must be less than max_interval, with a finite difference"},
        {{signal("pump", BooleanPattern{-1.7e308, 1.7e308})},
         "simulated signal 'pump': boolean min_interval must be less than max_interval, with a finite difference"},
        {{signal("twin", SinePattern{}), signal("twin", StepPattern{{1}, 1, 2})},
         "simulated signal 'twin': the id is used more than once"},
    };
    for (const auto& c : cases) {
        SourceConfig config;
        config.sim = config_of(c.signals);
        // The refusal comes from the create_source factory as an "other" error.
        auto made = create_source(config, {});
        ASSERT_FALSE(made.ok()) << c.message;
        EXPECT_EQ(made.error(), AppError::other(c.message));
    }
    SourceConfig fine;
    // A walk may have min equal to max. A boolean passes with negative intervals as long as min is
    // below max and the difference is finite.
    fine.sim = config_of({signal("pinned", RandomWalkPattern{1, 0, 4, 4}), signal("flag", BooleanPattern{-2, -1})});
    EXPECT_TRUE(create_source(fine, {}).ok());
}
