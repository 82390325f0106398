/*
 * Counts the failed acquisition cycles of one network source in a row and logs each failure with
 * the source's subject. It hands out a fallback batch until the count passes give_up_after. The
 * factories only choose the log target and build the subject text.
 */
#include "comm/failure_policy.h"

#include <utility>

#include "base/logging.h"

namespace comm {

FailurePolicy::FailurePolicy(std::string_view log_target, std::string subject)
    : log_target_(log_target), subject_(std::move(subject)) {}

FailurePolicy FailurePolicy::for_tcp(std::string_view host, std::uint16_t port) {
    return {"korvanqx_lib::comm::tcp", "tcp source " + std::string(host) + ":" + std::to_string(port)};
}

FailurePolicy FailurePolicy::for_s7(std::string_view host, std::uint16_t rack, std::uint16_t slot) {
    return {"korvanqx_lib::comm::s7",
            "s7 " + std::string(host) + " rack " + std::to_string(rack) + " slot " + std::to_string(slot)};
}

FailurePolicy FailurePolicy::for_opcua(std::string_view endpoint) {
    return {"korvanqx_lib::comm::opcua", "opc ua " + std::string(endpoint)};
}

DataBatch FailurePolicy::good_batch(DataBatch batch) {
    fail_count_ = 0;
    return remember(std::move(batch));
}

DataBatch FailurePolicy::remember(DataBatch batch) {
    last_batch_ = batch;
    return batch;
}

std::optional<DataBatch> FailurePolicy::failed_cycle(const AppError& error) {
    ++fail_count_;
    logging::target(log_target_)->warn("{}: {}", subject_, error.display());
    // With give_up_after at 9, failures one to nine return the fallback; the tenth and later
    // return none until good_batch or reset.
    if (fail_count_ > give_up_after) return std::nullopt;
    return fallback();
}

DataBatch FailurePolicy::fallback() const {
    if (last_batch_) return *last_batch_;
    // Before any good batch has been kept, this is an empty batch stamped with the current time.
    return DataBatch{now_ms(), {}};
}

}  // namespace comm
