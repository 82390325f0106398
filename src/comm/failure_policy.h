#pragma once
// How the network sources (TCP telegrams, S7, OPC UA) answer failed acquisition cycles:
// each failure is counted and logged as a warning; up to nine in a row give the fallback
// batch, the tenth gives up. A good read or a successful connect resets the count.
// There is no back-off: the next attempt is the caller's next poll.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "comm/stream_records.h"
#include "models/models.h"

namespace comm {

class FailurePolicy {
public:
    // The warning of a failed cycle reads "{subject}: {error display}".
    static FailurePolicy for_tcp(std::string_view host, std::uint16_t port);
    static FailurePolicy for_s7(std::string_view host, std::uint16_t rack, std::uint16_t slot);
    // The endpoint as configured, surrounding spaces included.
    static FailurePolicy for_opcua(std::string_view endpoint);

    // A good cycle: keeps a copy as the last good batch, resets the count and hands it back.
    [[nodiscard]] DataBatch good_batch(DataBatch batch);
    // Keeps a copy as the last good batch without touching the count (a cycle that is good
    // but must not reset it).
    [[nodiscard]] DataBatch remember(DataBatch batch);
    // A successful connect.
    void reset() { fail_count_ = 0; }

    // A failed cycle: counts and logs it, then none when this is the tenth failure in a row,
    // else the fallback batch.
    [[nodiscard]] std::optional<DataBatch> failed_cycle(const AppError& error);

    // The last good batch with the timestamp it was stamped with, or an empty batch stamped now.
    [[nodiscard]] DataBatch fallback() const;

    std::uint32_t fail_count() const { return fail_count_; }
    const std::optional<DataBatch>& last_batch() const { return last_batch_; }

private:
    FailurePolicy(std::string_view log_target, std::string subject);

    static constexpr std::uint32_t give_up_after = 9;

    std::string_view log_target_;
    std::string subject_;
    std::uint32_t fail_count_ = 0;
    std::optional<DataBatch> last_batch_;
};

}  // namespace comm
