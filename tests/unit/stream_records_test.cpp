// The stream messages, byte for byte, and the clock they are stamped with.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "comm/stream_records.h"

namespace {

TEST(StreamRecords, MessagesInCompactFormEventFirst) {
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        DataEvent event;
        std::string_view text;
    };
    // Every message is compact, with "event" as its first key. An absent measure is written as
    // null, and a finite value keeps a decimal point, as in 1.0. Infinities and NaN become null
    // because JSON has no number for them. A negative timestamp is written as is. Quotes,
    // backslashes and newlines in an error message are escaped.
    const Case cases[] = {
        {MetadataEvent{}, R"({"event":"metadata","variables":[]})"},
        {MetadataEvent{{{"a", "A", "temperature", "#38bdf8"}, {"b", "B", std::nullopt, "#fff"}}},
         R"({"event":"metadata","variables":[{"id":"a","name":"A","measureId":"temperature","color":"#38bdf8"},)"
         R"({"id":"b","name":"B","measureId":null,"color":"#fff"}]})"},
        {DataBatch{1700000000123, {}}, R"({"event":"batch","timestamp":1700000000123,"samples":[]})"},
        {DataBatch{-5, {{"a", 1.0}, {"b", 0.1}, {"c", infinity}, {"d", -infinity}, {"e", std::nan("")}}},
         R"({"event":"batch","timestamp":-5,"samples":[{"variableId":"a","value":1.0},{"variableId":"b","value":0.1},)"
         R"({"variableId":"c","value":null},{"variableId":"d","value":null},{"variableId":"e","value":null}]})"},
        {StoppedEvent{}, R"({"event":"stopped"})"},
        {ErrorEvent{"say \"no\"\\\nnow"}, R"({"event":"error","message":"say \"no\"\\\nnow"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(event_json(c.event), c.text);
}

TEST(Clock, MillisecondsSinceEpochDropTheRemainder) {
    using namespace std::chrono;
    // 1,700,000,000,123,999 µs is 1,700,000,000,123.999 ms, and the .999 is dropped rather than
    // rounded up.
    EXPECT_EQ(ms_since_epoch(system_clock::time_point(microseconds(1'700'000'000'123'999))), 1'700'000'000'123);
    // One second before the epoch comes out as 0, not −1000, so earlier instants are clamped to 0.
    EXPECT_EQ(ms_since_epoch(system_clock::time_point(seconds(-1))), 0);
    EXPECT_EQ(ms_since_epoch(system_clock::time_point()), 0);
    // The earlier reading is taken first, so now_ms must not be smaller. The 1.6e12 bound rules
    // out a clock stuck near the epoch.
    const auto before = ms_since_epoch(system_clock::now());
    const auto now = now_ms();
    EXPECT_GE(now, before);
    EXPECT_GT(now, 1'600'000'000'000);
}

}  // namespace
