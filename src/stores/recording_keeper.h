#pragma once
// Recordings saved by change. The keeper holds each trace's recording as it last wrote
// it, so the page sends only the points added since its last save; every save still
// writes the trace's whole recording file, exactly as a full save would. The work runs on
// the keeper's own thread, one job at a time in the order asked, so neither the window's
// thread waits for a file nor do two writes of one trace cross.

#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/serial_worker.h"
#include "stores/recording_wire.h"
#include "stores/trace_data.h"

class RecordingKeeper {
public:
    explicit RecordingKeeper(TraceDataStore store) : store_(std::move(store)) {}

    // A change in the wire form: a head with the trace id, and per variable key the
    // points from `from` on. Answers true once the file holds the recording, false when
    // the change does not continue what the keeper holds (the page then sends it whole).
    void save_change(std::string bytes, std::function<void(Result<bool>)> done);
    // A head with the trace id. Answers the saved recording in the wire form (and keeps
    // it, so the next save can be a change), or none when the trace has no usable one.
    void load(std::string bytes, std::function<void(Result<std::optional<std::string>>)> done);

    // Runs work in order with the saves and loads queued before it and waits for it. With
    // forget, the trace's kept recording is dropped first: work that writes the file some
    // other way makes the next save a whole one.
    template <class T>
    T run_in_order(const Uuid& trace_id, bool forget, std::function<T()> work) {
        std::packaged_task<T()> task([this, &trace_id, forget, &work] {
            if (forget) kept_.erase(trace_id);
            return work();
        });
        std::future<T> result = task.get_future();
        worker_.post([&task] { task(); });
        return result.get();
    }

    // Returns once every job asked for so far has run.
    void wait_idle() { worker_.wait_idle(); }

private:
    struct KeptSeries {
        std::string id;
        std::int64_t start = 0;
        recording_wire::Points points;
    };
    struct KeptRecording {
        std::optional<std::int64_t> last_ts, ref_a, ref_b;
        std::map<std::string, KeptSeries> series;
    };

    Result<bool> apply(recording_wire::Message change);
    Result<std::optional<std::string>> load_now(const recording_wire::Head& request);

    TraceDataStore store_;
    std::map<Uuid, KeptRecording> kept_;  // only the worker's jobs touch it
    std::uint64_t loads_ = 0;
    // Declared last: its thread ends, running what is queued, before the rest goes.
    SerialWorker worker_{"kqx-recordings"};
};
