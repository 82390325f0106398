#pragma once
// A trace's recording as numeric arrays, the form in which a reopened trace travels to the
// page. Reading a full recording file through the general JSON reader into pairs and then
// into arrays costs several times what one pass straight into the arrays does; this reader
// takes that pass for the plain shape the store writes and leaves every other text to the
// general reader, so both read any file the same.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/uuid.h"
#include "stores/recording_wire.h"
#include "stores/trace_data.h"

struct RecordingColumns {
    std::optional<std::int64_t> last_ts;
    std::optional<std::int64_t> ref_a;
    std::optional<std::int64_t> ref_b;
    // Per variable key in key order, as the buffers of TraceData.
    std::vector<std::pair<std::string, recording_wire::Points>> series;
    bool operator==(const RecordingColumns&) const = default;
};

// The recording in `text`, or none when the text leaves the plain shape: the four fields
// once each, keys without escapes, times as integers, values as numbers. What it returns
// equals what the general reader makes of the same text.
std::optional<RecordingColumns> read_columns_directly(std::string_view text);

RecordingColumns columns_of(const TraceData& data);

// The trace's saved recording, none exactly when TraceDataStore::load finds none.
[[nodiscard]] Result<std::optional<RecordingColumns>> load_columns(const TraceDataStore& store, const Uuid& trace_id);
