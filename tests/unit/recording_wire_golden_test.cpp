// The binary form of recordings against tests/golden/recording.wire, which the page's wire
// test reads too: both sides must write exactly these bytes for this message and read them
// back to the same points.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app_error_print.h"
#include "file_text.h"
#include "stores/recording_wire.h"

namespace {

using recording_wire::Head;
using recording_wire::Points;

constexpr double missing = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t exact_limit = std::int64_t{1} << 53;  // the largest exact millisecond as an f64
constexpr std::int64_t start = 1'765'584'000'000;

Points steady(std::int64_t first, std::int64_t step, int count) {
    Points points;
    for (int i = 0; i < count; ++i) {
        points.times.push_back(first + i * step);
        points.values.push_back(i * 0.25 - 1);
    }
    return points;
}

// The message of the file; ui/src/api/recordingWire.test.ts builds the same one.
struct GoldenMessage {
    Head head;
    std::vector<Points> points;
};

GoldenMessage golden_message() {
    Points regular = steady(start, 20, 12);  // one run
    regular.values[2] = -0.0;
    regular.values[5] = missing;
    Points gapped = steady(start, 20, 12);  // two runs
    for (std::size_t i = 6; i < gapped.times.size(); ++i) gapped.times[i] += 7'000;
    const Points irregular{{start, start + 10, start + 15, start + 40, start + 41},
                           {0.1 + 0.2, missing, -0.0, -1e-300, 1e300}};
    const Points limits{{-exact_limit, exact_limit, 0, 0},
                        {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), 1, 2}};
    // A first step one beyond the exact limit: the times travel as they are.
    Points beyond = steady(0, 1, 8);
    beyond.times[0] = -exact_limit;
    GoldenMessage message{
        Head{Uuid::parse("5a0e8c4b-2f1d-4b3a-8c7e-6d5f4e3a2b1c"), start + 300, -50, std::nullopt, {}},
        {regular, irregular, gapped, limits, beyond, Points{}},
    };
    const char* keys[] = {"steady", "température \"1\"\t", "gapped", "limits", "beyond", "empty"};
    for (std::size_t s = 0; s < message.points.size(); ++s) {
        message.head.series.push_back({keys[s], "p-" + std::to_string(s), static_cast<std::int64_t>(s) * 3,
                                       static_cast<std::int64_t>(s) * 4, message.points[s].times.size()});
    }
    return message;
}

const std::filesystem::path golden_file = std::filesystem::path(KQX_SOURCE_DIR) / "tests/golden/recording.wire";

TEST(RecordingWireGolden, WritesTheFileByteForByte) {
    const GoldenMessage message = golden_message();
    std::vector<const Points*> views;
    for (const Points& points : message.points) views.push_back(&points);
    EXPECT_EQ(recording_wire::encode(message.head, views), read_text(golden_file));
}

TEST(RecordingWireGolden, ReadsTheFileBackToTheSamePoints) {
    const GoldenMessage message = golden_message();
    Result<recording_wire::Message> decoded = recording_wire::decode(read_text(golden_file));
    ASSERT_TRUE(decoded) << decoded.error().display();
    EXPECT_EQ(decoded->head, message.head);
    ASSERT_EQ(decoded->points.size(), message.points.size());
    for (std::size_t s = 0; s < message.points.size(); ++s) {
        EXPECT_EQ(decoded->points[s].times, message.points[s].times) << "series " << s;
        const auto bits = [](const std::vector<double>& values) {
            std::vector<std::uint64_t> out;
            for (const double value : values)
                out.push_back(std::bit_cast<std::uint64_t>(std::isnan(value) ? missing : value));
            return out;
        };
        EXPECT_EQ(bits(decoded->points[s].values), bits(message.points[s].values)) << "series " << s;
    }
}

}  // namespace
