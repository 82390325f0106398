#pragma once
// The S7 client: reads data-block bytes from a PLC over a negotiated transport. All calls block.
//
// Calling order: Options, both time-outs, Transport::connect, Transport::negotiate, then any
// number of Client::read calls; dropping the client disconnects.

#include <cstdint>
#include <span>

#include "s7/error.h"
#include "s7/options.h"
#include "s7/transport.h"

namespace s7 {

// Reads data-block bytes over a negotiated transport.
class Client {
public:
    explicit Client(Transport transport) : transport_(std::move(transport)) {}

    // Reads `amount` bytes from `start` on into `buffer`, which holds at least that many.
    [[nodiscard]] Result<void> read(std::uint8_t area, std::int32_t db_number, std::int32_t start, std::int32_t amount,
                                    std::uint8_t word_length, std::span<std::uint8_t> buffer);

    // See Transport::set_deadline.
    void set_deadline(Socket::Clock::time_point deadline) { transport_.set_deadline(deadline); }

    const Options& options() const { return transport_.options(); }

private:
    Transport transport_;
};

}  // namespace s7
