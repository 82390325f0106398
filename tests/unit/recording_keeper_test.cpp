// Recordings saved by change in the binary form: the file after any run of changes is the
// one a full save of the same recording writes, and a failed save loses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <future>
#include <limits>

#include "app_error_print.h"
#include "file_text.h"
#include "stores/recording_keeper.h"
#include "temp_dir.h"

namespace {

using recording_wire::Head;
using recording_wire::Message;
using recording_wire::Points;
using recording_wire::SeriesHead;

const Uuid trace_id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
// A quiet NaN stands for a point without a value; the wire test below expects it back as some NaN,
// and snapshot leaves such points out, as a full save does.
constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// The page's side of one variable key: every point it ever appended, the oldest `dropped`
// of them gone by the cap, and how far the core confirmed it.
struct PageSeries {
    std::string key;
    std::string id;
    // Holds every point ever appended, dropped ones included, so `dropped` and `confirmed` index
    // straight into it and never shift when the cap drops points.
    Points all;
    std::int64_t dropped = 0;
    // Index into `all` up to which the keeper has acknowledged the series; only save_like_page
    // moves it, to end(), after a save answered true.
    std::int64_t confirmed = 0;

    void append(std::int64_t time, double value) {
        all.times.push_back(time);
        all.values.push_back(value);
    }
    // Counts every appended point, dropped ones too, so it is an index just past the last point
    // rather than the number of points the page still holds.
    std::int64_t end() const { return static_cast<std::int64_t>(all.times.size()); }
};

// Nothing dropped and nothing confirmed, so the first change sends the series from its first
// point.
PageSeries page_series(std::string key, std::string id) { return {std::move(key), std::move(id), {}, 0, 0}; }

// Copies the points from index `from` to the end; `from` must lie between 0 and the size. For
// example, times {1, 2, 3} from 1 give {2, 3}.
Points slice(const Points& points, std::int64_t from) {
    return {{points.times.begin() + from, points.times.end()}, {points.values.begin() + from, points.values.end()}};
}

// Builds one wire message for the whole page: each series contributes a slice and a SeriesHead of
// key, id, dropped count, start index and point count, while last_ts tracks the latest final time
// over all non-empty series.
std::string change_bytes(std::vector<PageSeries>& page, bool whole, std::optional<std::int64_t> ref_a = {}) {
    Head head{trace_id, std::nullopt, ref_a, std::nullopt, {}};
    std::vector<Points> points;
    for (const PageSeries& series : page) {
        // A whole save resends everything the page still holds; a change sends only what is
        // unconfirmed. With 160 points, 70 dropped and 120 confirmed, whole sends 90 points from
        // 70 and a change sends 40 from 120.
        const std::int64_t from = whole ? series.dropped : series.confirmed;
        points.push_back(slice(series.all, from));
        head.series.push_back({series.key, series.id, series.dropped, from, points.back().times.size()});
        if (!series.all.times.empty()) head.last_ts = std::max(head.last_ts.value_or(0), series.all.times.back());
    }
    // The pointers are taken only once `points` is complete, because a later push_back could
    // reallocate the vector and leave earlier pointers dangling.
    std::vector<const Points*> views;
    for (const Points& p : points) views.push_back(&p);
    return recording_wire::encode(head, views);
}

// What a full save_trace_data of the page's snapshot writes: points without a value left out.
TraceData snapshot(const std::vector<PageSeries>& page, std::optional<std::int64_t> ref_a = {}) {
    // The fields are last_ts, ref_a, an unset third reference and the buffers, the same order the
    // tests below use when they build TraceData directly.
    TraceData data{std::nullopt, ref_a, std::nullopt, {}};
    for (const PageSeries& series : page) {
        std::vector<TracePoint> points;
        for (std::int64_t i = series.dropped; i < series.end(); ++i)
            if (!std::isnan(series.all.values[i])) points.emplace_back(series.all.times[i], series.all.values[i]);
        // A key whose remaining points are all missing, or that has none left after the cap, gets
        // no buffer entry at all, matching what a full save writes.
        if (!points.empty()) data.buffers[series.key] = points;
        // Like change_bytes, last_ts counts every appended time, including dropped points and
        // points without a value, so both sides agree on it.
        if (!series.all.times.empty()) data.last_ts = std::max(data.last_ts.value_or(0), series.all.times.back());
    }
    return data;
}

// A true answer means the change was written, false means the keeper wants the whole recording
// sent again, and an error gives its display text.
std::string outcome(const Result<bool>& saved) {
    return saved ? (*saved ? "saved" : "resend") : saved.error().display();
}

class RecordingKeeperTest : public ::testing::Test {
protected:
    // Blocks until the keeper's callback delivers the answer; the promise outlives the callback
    // because get() does not return before set_value has run.
    Result<bool> save(std::string bytes) {
        std::promise<Result<bool>> answer;
        keeper.save_change(std::move(bytes), [&answer](Result<bool> saved) { answer.set_value(std::move(saved)); });
        return answer.get_future().get();
    }
    // The request is a message carrying only the trace id, with no series and no points.
    Result<std::optional<std::string>> load() {
        std::promise<Result<std::optional<std::string>>> answer;
        keeper.load(recording_wire::encode(Head{trace_id, {}, {}, {}, {}}, {}),
                    [&answer](auto loaded) { answer.set_value(std::move(loaded)); });
        return answer.get_future().get();
    }
    // Saves like the page: by change, whole when the keeper asks for it; confirms on success.
    Result<void> save_like_page(std::vector<PageSeries>& page, std::optional<std::int64_t> ref_a = {}) {
        // First a change; when the keeper answers false it is retried once as a whole recording,
        // and a second false becomes an error.
        for (const bool whole : {false, true}) {
            Result<bool> saved = save(change_bytes(page, whole, ref_a));
            // On an error `confirmed` stays where it was, so the next call sends the unconfirmed
            // points again.
            if (!saved) return std::move(saved).error();
            if (*saved) {
                for (PageSeries& series : page) series.confirmed = series.end();
                return success();
            }
        }
        return AppError::other("the keeper refused the whole recording");
    }
    // Writes the data through a fresh store in its own directory and returns the file bytes, the
    // reference that the keeper's file must equal byte for byte.
    std::string full_save_bytes(const TraceData& data) {
        TempDir other;
        EXPECT_TRUE(TraceDataStore(other.path()).save(trace_id, data));
        return read_text(TraceDataStore(other.path()).file_for(trace_id));
    }
    std::string file() { return read_text(store.file_for(trace_id)); }

    // Members are built in declaration order, so the directory exists before the store takes its
    // path and the store before the keeper; destruction runs in reverse, keeper first.
    TempDir dir;
    TraceDataStore store{dir.path()};
    RecordingKeeper keeper{store};
};

// A message of one series "a" with `count` points, its data section given f64 by f64.
std::string one_series_message(std::uint64_t count, const std::vector<double>& data) {
    // Only the head comes from encode; the data section is appended by hand as native doubles, so
    // tests can write sections that encode itself would never produce.
    std::string bytes = recording_wire::encode(Head{trace_id, {}, {}, {}, {{"a", "s", 0, 0, count}}}, {});
    for (const double field : data) bytes.append(reinterpret_cast<const char*>(&field), sizeof field);
    return bytes;
}

Points steady(std::int64_t first, std::int64_t step, std::size_t count) {
    Points points;
    for (std::size_t i = 0; i < count; ++i) {
        points.times.push_back(first + static_cast<std::int64_t>(i) * step);
        // Values vary with i, so a steady-rate series still has distinct values to carry.
        points.values.push_back(std::sin(static_cast<double>(i) / 7) * 1e3);
    }
    return points;
}

TEST(RecordingWire, CarriesTimesValuesAndMissingValuesExactly) {
    // 0.1 + 0.2 is not exactly 0.3, and -0.0 checks that the sign of zero survives.
    Points irregular{{1'700'000'000'000, -5, 0}, {0.1 + 0.2, -0.0, missing}};
    Points gapped = steady(1'700'000'000'000, 20, 1000);
    // Shifting the second half by 7000 ms breaks the single steady run in two.
    for (std::size_t i = 500; i < gapped.times.size(); ++i) gapped.times[i] += 7'000;
    gapped.values[3] = missing;
    Points backwards = steady(9'007'199'254'740'000, -37, 300);
    // ±2^53 are the outer ends of the range in which every integer millisecond is exact as a
    // double.
    Points at_the_limits{
        {-9'007'199'254'740'992, 9'007'199'254'740'992, 0, 0, 0, 0, 0},
        {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), 1, 2, 3, 4, 5}};
    const std::pair<const char*, std::vector<Points>> cases[] = {
        {"irregular times, a negative zero and a missing value", {irregular}},
        {"a steady rate", {steady(1'700'000'000'000, 20, 100'000)}},
        {"a steady rate broken by a gap", {gapped}},
        {"falling times", {backwards}},
        {"times at the limits of exact milliseconds", {at_the_limits}},
        {"one point, an empty series and two points", {steady(5, 0, 1), Points{}, steady(-3, 4, 2)}},
        {"no series", {}},
    };
    for (const auto& [name, series] : cases) {
        SCOPED_TRACE(name);
        Head head{trace_id, 7, std::nullopt, -3, {}};
        std::vector<const Points*> views;
        for (const Points& points : series) {
            // The dropped count 4 and start index 5 need not fit the points; they only have to
            // travel unchanged.
            head.series.push_back({"température-" + std::to_string(views.size()), "s1", 4, 5, points.times.size()});
            views.push_back(&points);
        }
        const std::string bytes = recording_wire::encode(head, views);
        EXPECT_EQ(bytes.size() % 8, 0U);
        Result<Message> decoded = recording_wire::decode(bytes);
        ASSERT_TRUE(decoded) << decoded.error().display();
        EXPECT_EQ(decoded->head, head);
        ASSERT_EQ(decoded->points.size(), series.size());
        for (std::size_t s = 0; s < series.size(); ++s) {
            EXPECT_EQ(decoded->points[s].times, series[s].times);
            ASSERT_EQ(decoded->points[s].values.size(), series[s].values.size());
            for (std::size_t i = 0; i < series[s].values.size(); ++i) {
                const double sent = series[s].values[i];
                const double got = decoded->points[s].values[i];
                // A NaN only has to come back as NaN; every other value is compared bit for bit,
                // so -0.0 against 0.0 fails.
                EXPECT_TRUE(std::isnan(sent) ? std::isnan(got)
                                             : std::bit_cast<std::uint64_t>(sent) == std::bit_cast<std::uint64_t>(got))
                    << "point " << i;
            }
        }
    }
}

TEST(RecordingWire, ASteadyRateTravelsAsItsValuesAlone) {
    const Points points = steady(1'700'000'000'000, 20, 100'000);
    const std::string bytes =
        recording_wire::encode(Head{trace_id, {}, {}, {}, {{"a", "s", 0, 0, points.times.size()}}}, {&points});
    // 100000 values take 800000 bytes, so a limit 256 bytes above that leaves room only for the
    // head and a run description, not for the times one by one.
    EXPECT_LT(bytes.size(), points.values.size() * sizeof(double) + 256);
}

TEST(RecordingWire, RefusesBrokenMessages) {
    Points one{{1}, {1}};
    const std::string good = recording_wire::encode(Head{trace_id, {}, {}, {}, {{"a", "s", 0, 0, 1}}}, {&one});
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"header cut short", good.substr(0, 8)},
        {"points cut short", good.substr(0, good.size() - 1)},
        {"bytes after the points", good + std::string(8, '\0')},
        {"a time that is no whole millisecond", one_series_message(2, {0, 0, 0.5, 1, 1})},
        {"a time beyond exact milliseconds", one_series_message(1, {0, 9007199254740994.0, 1})},
        {"more runs than points", one_series_message(1, {2, 0, 1, 1, 5, 1, 1, 1})},
        {"a fractional number of runs", one_series_message(2, {1.5, 0, 1, 2, 1, 1})},
        {"runs holding fewer points than the count", one_series_message(3, {1, 0, 1, 2, 1, 1, 1})},
        {"runs holding more points than the count", one_series_message(2, {1, 0, 1, 3, 1, 1})},
        {"a run of no points", one_series_message(2, {2, 0, 1, 0, 5, 1, 2, 1, 1})},
        {"a fractional step", one_series_message(2, {1, 0, 0.5, 2, 1, 1})},
        {"a run that ends beyond exact milliseconds", one_series_message(2, {1, 9007199254740992.0, 1, 2, 1, 1})},
        {"runs cut short", one_series_message(2, {1, 0, 1})},
        {"a count larger than the message", one_series_message(1'000'000, {0})},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Result<Message> decoded = recording_wire::decode(bytes);
        ASSERT_FALSE(decoded);
        EXPECT_TRUE(decoded.error().text().starts_with("invalid recording data: ")) << decoded.error().display();
    }
    // The same data sections are read when they are whole.
    EXPECT_TRUE(recording_wire::decode(one_series_message(2, {1, 0, 1, 2, 1, 1})));
    EXPECT_TRUE(recording_wire::decode(one_series_message(2, {0, 0, 1, 1, 1})));
}

TEST_F(RecordingKeeperTest, ChangesGiveTheFileOfAFullSave) {
    std::vector<PageSeries> page{page_series("flow", "p-1"), page_series("température-1", "p-2")};
    std::int64_t time = 1'700'000'000'000;
    // Several saves, a missing value, a key that starts late, and the cap dropping old points.
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 40; ++i, time += 20) {
            // Each round leaves the eighth point without a value.
            page[0].append(time, i == 7 ? missing : std::sin(static_cast<double>(time)) * 100.0);
            if (round > 1) page[1].append(time, static_cast<double>(i) / 3.0);
        }
        // By this round 160 points are appended and 120 confirmed, so dropping 70 leaves the next
        // change still starting at the confirmed index.
        if (round == 3) page[0].dropped = 70;
        // Only the final round carries a ref_a, which must then reach the file like any other
        // field.
        const std::optional<std::int64_t> ref_a = round == 4 ? std::optional<std::int64_t>(time - 100) : std::nullopt;
        ASSERT_TRUE(save_like_page(page, ref_a));
        EXPECT_EQ(file(), full_save_bytes(snapshot(page, ref_a))) << "after save " << round;
    }
}

TEST_F(RecordingKeeperTest, AFailedSaveLosesNothing) {
    std::vector<PageSeries> page{page_series("flow", "p-1")};
    for (std::int64_t t = 0; t < 10; ++t) page[0].append(t, 1.0);
    ASSERT_TRUE(save_like_page(page));
    const std::string before = file();

    // The directory is gone: the write fails, the previous file is all there was.
    std::filesystem::rename(dir.path(), dir.path().string() + "-away");
    for (std::int64_t t = 10; t < 20; ++t) page[0].append(t, 2.0);
    // With the directory renamed away the write cannot succeed, and `confirmed` stays at 10.
    EXPECT_FALSE(save_like_page(page));
    std::filesystem::rename(dir.path().string() + "-away", dir.path());
    EXPECT_EQ(file(), before);

    for (std::int64_t t = 20; t < 30; ++t) page[0].append(t, 3.0);
    // The points 10 to 19 from the failed save go out again, together with 20 to 29.
    ASSERT_TRUE(save_like_page(page));
    EXPECT_EQ(file(), full_save_bytes(snapshot(page)));
}

TEST_F(RecordingKeeperTest, AChangeThatDoesNotContinueTheKeptRecordingIsRefused) {
    std::vector<PageSeries> page{page_series("flow", "p-1")};
    page[0].append(1, 1.0);
    ASSERT_TRUE(save_like_page(page));
    page[0].append(2, 2.0);
    // The change now starts at index 0 although the keeper already holds point 0, so it does not
    // continue the kept recording; save is called directly, so no whole retry follows.
    page[0].confirmed = 0;  // claims the core lacks a point it holds
    EXPECT_EQ(outcome(save(change_bytes(page, false))), "resend");
    std::vector<PageSeries> new_stream{page_series("flow", "p-2")};
    new_stream[0].append(5, 5.0);
    // The start index 1 leaves an empty slice of a series the keeper never saw, so nothing can
    // continue it.
    new_stream[0].confirmed = 1;  // a series the core never saw, sent in part
    EXPECT_EQ(outcome(save(change_bytes(new_stream, false))), "resend");
    // Both refusals left the file as the first save wrote it, holding the single point (1, 1.0).
    EXPECT_EQ(file(), full_save_bytes(snapshot({PageSeries{"flow", "p-1", {{1}, {1.0}}, 0, 0}})));
}

TEST_F(RecordingKeeperTest, ALoadedRecordingIsContinuedByChange) {
    TraceData saved{40, 10, std::nullopt, {{"a", {{10, 1.5}, {20, 2.5}}}, {"b", {{10, -1.0}}}}};
    ASSERT_TRUE(store.save(trace_id, saved));
    Result<std::optional<std::string>> loaded = load();
    ASSERT_TRUE(loaded && *loaded);
    Result<Message> message = recording_wire::decode(**loaded);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->head.last_ts, 40);
    EXPECT_EQ(message->head.ref_a, 10);
    ASSERT_EQ(message->head.series.size(), 2U);
    // The first series carries the points of key "a".
    EXPECT_EQ(message->points[0], (Points{{10, 20}, {1.5, 2.5}}));

    std::vector<PageSeries> page;
    for (std::size_t i = 0; i < message->head.series.size(); ++i) {
        const SeriesHead& head = message->head.series[i];
        // `confirmed` is set to the loaded count, so the next change sends only points appended
        // after the load.
        page.push_back({head.key, head.id, message->points[i], 0, static_cast<std::int64_t>(head.count)});
    }
    page[0].append(30, 3.5);
    // Only (30, 3.5) is sent, from index 2, and ref_a 10 matches the loaded file.
    EXPECT_EQ(outcome(save(change_bytes(page, false, 10))), "saved");
    saved.buffers["a"].emplace_back(30, 3.5);
    // last_ts becomes 30 although the file held 40, because change_bytes derives it from the
    // page's final times, 30 for "a" and 10 for "b".
    saved.last_ts = 30;
    EXPECT_EQ(file(), full_save_bytes(saved));
}

TEST_F(RecordingKeeperTest, ATraceWithoutARecordingLoadsAsNone) {
    Result<std::optional<std::string>> loaded = load();
    ASSERT_TRUE(loaded);
    // Nothing was saved in the fresh directory, which yields an empty optional rather than an
    // error.
    EXPECT_FALSE(*loaded);
}

}  // namespace
