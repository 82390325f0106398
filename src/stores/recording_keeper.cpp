/*
 * Decodes changes and load requests on the serial worker and answers through their callbacks. A
 * change is checked against the trace's kept recording, merged into a new kept copy, and that
 * copy's finite points are written as the whole file. A load reads the file into columns, tags
 * every series with a fresh load id, encodes it and keeps it, so the page's next change can
 * continue from it.
 */
#include "stores/recording_keeper.h"

#include <cmath>

#include "stores/recording_columns.h"

namespace {

using recording_wire::Head;
using recording_wire::Message;
using recording_wire::Points;
using recording_wire::SeriesHead;

// A head without a trace id answers an error rather than false.
Result<Uuid> trace_of(const Head& head) {
    if (!head.trace_id) return AppError::other("invalid recording data: no traceId");
    return *head.trace_id;
}

// The position one past the last kept point: start 100 with 50 points ends at 150, where the next
// change's from must be.
std::int64_t end_of(std::int64_t start, const Points& points) {
    return start + static_cast<std::int64_t>(points.times.size());
}

// The recording as the file holds it: points without a value and empty keys left out.
TraceData file_form(const std::optional<std::int64_t>& last_ts, const std::optional<std::int64_t>& ref_a,
                    const std::optional<std::int64_t>& ref_b, const auto& series) {
    TraceData data{last_ts, ref_a, ref_b, {}};
    for (const auto& [key, kept] : series) {
        std::vector<TracePoint> points;
        points.reserve(kept.points.times.size());
        for (std::size_t i = 0; i < kept.points.times.size(); ++i)
            if (std::isfinite(kept.points.values[i])) points.emplace_back(kept.points.times[i], kept.points.values[i]);
        if (!points.empty()) data.buffers.emplace(key, std::move(points));
    }
    return data;
}

}  // namespace

void RecordingKeeper::save_change(std::string bytes, std::function<void(Result<bool>)> done) {
    worker_.post([this, bytes = std::move(bytes), done = std::move(done)] {
        Result<Message> change = recording_wire::decode(bytes);
        if (!change) return done(std::move(change).error());
        done(apply(std::move(*change)));
    });
}

void RecordingKeeper::load(std::string bytes, std::function<void(Result<std::optional<std::string>>)> done) {
    worker_.post([this, bytes = std::move(bytes), done = std::move(done)] {
        Result<Message> request = recording_wire::decode(bytes);
        if (!request) return done(std::move(request).error());
        done(load_now(request->head));
    });
}

// Two passes: the first only checks the change and may answer false with nothing altered; the
// second builds the next kept copy.
Result<bool> RecordingKeeper::apply(Message change) {
    Result<Uuid> trace_id = trace_of(change.head);
    if (!trace_id) return std::move(trace_id).error();
    const auto found = kept_.find(*trace_id);
    KeptRecording* kept = found == kept_.end() ? nullptr : &found->second;

    // A series continues the kept one of its key and id, or comes whole.
    auto continued = [kept](const SeriesHead& head) -> KeptSeries* {
        if (kept == nullptr) return nullptr;
        const auto series = kept->series.find(head.key);
        return series != kept->series.end() && series->second.id == head.id ? &series->second : nullptr;
    };
    // A change can be a no-op only when the kept copy has as many series and the same three times;
    // the loop then also asks every series to continue with no new points and an unmoved start.
    bool unchanged = kept != nullptr && kept->series.size() == change.head.series.size() &&
                     kept->last_ts == change.head.last_ts && kept->ref_a == change.head.ref_a &&
                     kept->ref_b == change.head.ref_b;
    for (const SeriesHead& head : change.head.series) {
        const KeptSeries* series = continued(head);
        if (series == nullptr) {
            // Answering false here leaves kept_ as it was, so the whole resend meets the same
            // state.
            if (head.from != head.start) return false;
            unchanged = false;
            continue;
        }
        const std::int64_t end = end_of(series->start, series->points);
        // The change must pick up exactly at the kept end, and its start may move forward to drop
        // old points but never back or past the end: kept start 100 with 50 points takes from 150
        // and a start from 100 to 150.
        if (head.from != end || head.start < series->start || head.start > end) return false;
        unchanged = unchanged && head.count == 0 && head.start == series->start;
    }
    if (unchanged) return true;

    // Built afresh, so a kept series whose key the change no longer names leaves the recording.
    KeptRecording next{change.head.last_ts, change.head.ref_a, change.head.ref_b, {}};
    for (std::size_t i = 0; i < change.head.series.size(); ++i) {
        const SeriesHead& head = change.head.series[i];
        Points& added = change.points[i];
        KeptSeries* series = continued(head);
        if (series == nullptr) {
            next.series[head.key] = KeptSeries{head.id, head.start, std::move(added)};
            continue;
        }
        // Points before the new start are dropped; the first pass keeps this between 0 and the
        // kept count, so start 120 over kept start 100 drops 20.
        const auto dropped = static_cast<std::ptrdiff_t>(head.start - series->start);
        Points& points = series->points;
        points.times.erase(points.times.begin(), points.times.begin() + dropped);
        points.values.erase(points.values.begin(), points.values.begin() + dropped);
        points.times.insert(points.times.end(), added.times.begin(), added.times.end());
        points.values.insert(points.values.end(), added.values.begin(), added.values.end());
        // The kept points are moved, not copied: the old kept copy is replaced below or erased on
        // a failed write.
        next.series[head.key] = KeptSeries{head.id, head.start, std::move(points)};
    }
    const TraceData data = file_form(next.last_ts, next.ref_a, next.ref_b, next.series);
    // A recording without any finite point writes no file, yet is still kept.
    if (!data.buffers.empty()) {
        if (Result<void> written = store_.save(*trace_id, data); !written) {
            // What the file holds is unknown now; the next save must come whole.
            kept_.erase(*trace_id);
            return std::move(written).error();
        }
    }
    kept_[*trace_id] = std::move(next);
    return true;
}

Result<std::optional<std::string>> RecordingKeeper::load_now(const Head& request) {
    Result<Uuid> trace_id = trace_of(request);
    if (!trace_id) return std::move(trace_id).error();
    Result<std::optional<RecordingColumns>> loaded = load_columns(store_, *trace_id);
    if (!loaded) return std::move(loaded).error();
    if (!*loaded) return std::optional<std::string>();
    RecordingColumns& columns = **loaded;

    KeptRecording kept{columns.last_ts, columns.ref_a, columns.ref_b, {}};
    Head head{std::nullopt, columns.last_ts, columns.ref_a, columns.ref_b, {}};
    // Counting loads gives each load its own series ids, so a change built on an earlier load no
    // longer continues and must come whole.
    const std::string load_id = "load-" + std::to_string(++loads_);
    for (auto& [key, points] : columns.series) {
        head.series.push_back(SeriesHead{key, load_id, 0, 0, points.times.size()});
        kept.series.emplace(key, KeptSeries{load_id, 0, std::move(points)});
    }
    // The pointers reach into kept, so encoding comes before kept is moved into kept_.
    std::vector<const Points*> points;
    for (const SeriesHead& series : head.series) points.push_back(&kept.series.at(series.key).points);
    std::string bytes = recording_wire::encode(head, points);
    kept_[*trace_id] = std::move(kept);
    return std::optional<std::string>(std::move(bytes));
}
