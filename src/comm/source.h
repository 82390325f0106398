#pragma once
// The one interface behind which every kind of data source is driven.
// A source is owned by one stream task, which awaits each operation before calling the next.

#include <optional>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/clock.h"
#include "base/result.h"
#include "comm/stream_records.h"
#include "models/models.h"

class CommunicationSource {
public:
    virtual ~CommunicationSource() = default;

    // One entry per configured signal, in configuration order; never touches the device.
    virtual asio::awaitable<std::vector<VariableMeta>> variables() const = 0;
    // Connects (or, for the simulator, notes the start time).
    virtual asio::awaitable<Result<void>> start() = 0;
    // Releases the connection; cannot fail.
    virtual asio::awaitable<void> stop() = 0;
    // One acquisition cycle: a batch, or none when the source gives up. Errors inside a cycle
    // are handled by the source itself and never returned.
    virtual asio::awaitable<std::optional<DataBatch>> poll() = 0;
};

namespace comm {

// The metadata of a list of signal specifications of any kind.
template <class Spec>
std::vector<VariableMeta> variable_metas(const std::vector<Spec>& signals) {
    std::vector<VariableMeta> metas;
    metas.reserve(signals.size());
    for (const Spec& signal : signals) metas.push_back({signal.id, signal.name, signal.measure_id, signal.color});
    return metas;
}

}  // namespace comm
