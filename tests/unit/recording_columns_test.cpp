// Recording files read straight into numeric arrays: whatever the text, the result is the
// general reader's, and the plain files the store writes take the direct pass.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "app_error_print.h"
#include "json/json.h"
#include "stores/recording_columns.h"
#include "temp_dir.h"

namespace {

const Uuid trace_id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");

// What the general reader makes of the text, none when it refuses it.
std::optional<RecordingColumns> generally(std::string_view text) {
    Result<TraceData> data = json::from_text<TraceData>(text);
    if (!data) return std::nullopt;
    return columns_of(*data);
}

// Equal with NaN-free values compared bit for bit, so -0.0 and 0.0 differ.
void expect_same_bits(const RecordingColumns& a, const RecordingColumns& b) {
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.series.size(), b.series.size());
    for (std::size_t s = 0; s < a.series.size(); ++s) {
        const auto& x = a.series[s].second.values;
        const auto& y = b.series[s].second.values;
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_EQ(std::signbit(x[i]), std::signbit(y[i])) << a.series[s].first;
    }
}

TEST(RecordingColumns, PlainTextsTakeTheDirectPassAndReadAsTheGeneralReaderReadsThem) {
    const char* const plain[] = {
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{}})",
        R"({"lastTs":1700000000020,"refA":-5,"refB":null,"buffers":{"b":[[1700000000000,1.5],[1700000000020,-2]],"a":[]}})",
        // Field order and white space as any writer may choose them.
        " \r\n{ \"buffers\" : { \"t\" : [ [ 0 , 0.1 ] ,\n\t[1, -0] ] } , \"refB\":3, \"refA\" "
        ":null,\"lastTs\":9223372036854775807 } \n",
        // Numbers at the edges of their forms.
        R"({"lastTs":-9223372036854775808,"refA":null,"refB":null,"buffers":{"n":[[-1,1e16],[2,1.5e-7],[3,-0.0],[4,123456789012345678901234567890],
           [5,1.7976931348623157e308],[6,4.9e-324],[7,0.30000000000000004],[8,2E+2],[9,-12.5e-1]]}})",
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"z":[[1,1]],"y":[[1,2]],"é":[]}})",
    };
    for (const char* text : plain) {
        SCOPED_TRACE(text);
        const std::optional<RecordingColumns> expected = generally(text);
        const std::optional<RecordingColumns> direct = read_columns_directly(text);
        ASSERT_TRUE(expected.has_value());
        // A key beyond ASCII is the general reader's to decode.
        if (std::string_view(text).find("\xC3\xA9") != std::string_view::npos) {
            EXPECT_FALSE(direct.has_value());
            continue;
        }
        ASSERT_TRUE(direct.has_value());
        expect_same_bits(*direct, *expected);
    }
}

TEST(RecordingColumns, TextsOutsideThePlainShapeAreLeftToTheGeneralReader) {
    const char* const others[] = {
        // The general reader reads these; the direct pass leaves them to it.
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"a\"b":[[1,2.0]]}})",
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[1,2.0]],"k":[[3,4.0]]}})",
        // These no reader takes.
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[1,null]]}})",
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[1.5,2]]}})",
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[-0,2]]}})",
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[01,2]]}})",
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[1,2],]}})",
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[1,1e999]]}})",
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[9223372036854775808,1]]}})",
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[1,2]]}} x)",
        R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[1,2]]})",
        R"({"lastTs":null,"refA":null,"buffers":{}})",
        R"({"lastTs":null,"lastTs":null,"refA":null,"refB":null,"buffers":{}})",
        "",
    };
    for (const char* text : others) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(read_columns_directly(text).has_value());
    }
}

// What the direct pass hands over must equal the general reader's result wherever it
// answers at all: every cut of a plain text either reads the same or is left over.
TEST(RecordingColumns, EveryCutOfAFileReadsAsTheGeneralReaderReadsItOrIsLeftOver) {
    const std::string text =
        R"({"lastTs":1700000000020,"refA":-5,"refB":null,"buffers":{"b":[[1700000000000,1.5],[1700000000020,-2e-3]],"a":[[7,0]]}})";
    for (std::size_t length = 0; length <= text.size(); ++length) {
        const std::string_view cut(text.data(), length);
        if (const auto direct = read_columns_directly(cut)) {
            const auto expected = generally(cut);
            ASSERT_TRUE(expected.has_value()) << cut;
            expect_same_bits(*direct, *expected);
        }
    }
}

TEST(RecordingColumns, LoadsWhatTheStoreSavedAndNothingForMissingOrBrokenFiles) {
    TempDir dir;
    const TraceDataStore store(dir.path());
    TraceData data;
    data.last_ts = 1'700'000'000'040;
    data.ref_a = 1'700'000'000'000;
    for (int i = 0; i < 3; ++i) {
        data.buffers["signal"].emplace_back(1'700'000'000'000 + i * 20, std::sin(i) * 1234.5678);
        data.buffers["level"].emplace_back(1'700'000'000'000 + i * 20, i == 1 ? -0.0 : 1e-9 * i);
    }
    data.buffers
        ["\xC2\xB0"
         "C"] = {{5, 6.25}};
    ASSERT_TRUE(store.save(trace_id, data));

    const Result<std::optional<RecordingColumns>> loaded = load_columns(store, trace_id);
    ASSERT_TRUE(loaded) << loaded.error().text();
    ASSERT_TRUE(loaded->has_value());
    expect_same_bits(**loaded, columns_of(data));

    const Uuid other = *Uuid::parse("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    const Result<std::optional<RecordingColumns>> missing = load_columns(store, other);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());
    std::ofstream(store.file_for(other)) << R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[1,)";
    const Result<std::optional<RecordingColumns>> broken = load_columns(store, other);
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->has_value());
}

}  // namespace
