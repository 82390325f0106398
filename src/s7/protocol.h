#pragma once
// The connection set-up and the chunked read, over any request/reply exchange: the transport
// runs them over its socket, the tests and the fuzzer over scripted bytes.

#include <cstdint>
#include <span>

#include "s7/messages.h"
#include "s7/options.h"

namespace s7 {

// One request written, one reply packet received.
class Exchange {
public:
    virtual ~Exchange() = default;
    [[nodiscard]] virtual Result<Bytes> send(std::span<const std::uint8_t> request) = 0;
};

// COTP connection and S7 setup communication; stores the selectors and the granted PDU length.
[[nodiscard]] Result<void> negotiate(Exchange& exchange, Options& options);

struct ReadRequest {
    std::uint8_t area;
    std::int32_t db_number;
    std::int32_t start;   // first byte
    std::int32_t amount;  // bytes
    std::uint8_t word_length;
};

// Reads `amount` bytes into `buffer`, in chunks as large as the PDU length allows.
[[nodiscard]] Result<void> read_area(Exchange& exchange, std::int32_t pdu_length, const ReadRequest& request,
                                     std::span<std::uint8_t> buffer);

}  // namespace s7
