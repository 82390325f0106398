/*
 * Runs the two-step connection handshake and the chunked read over an Exchange, each step being
 * one send followed by one reply check. read_area takes the length that negotiate stores in
 * options.pdu_length. It refuses 18 or less, which covers the 0 left in place before negotiating.
 */
#include "s7/protocol.h"

#include <algorithm>

namespace s7 {

Result<void> negotiate(Exchange& exchange, Options& options) {
    options.local_tsap = kLocalTsap;
    options.remote_tsap = remote_tsap(options.connection_type, options.rack, options.slot);

    auto confirm = exchange.send(connection_request(options.local_tsap, options.remote_tsap));
    // A failed send during the connection request is wrapped as a ConnectionError that keeps the
    // inner error only as display text.
    if (!confirm) return Error::connection(confirm.error());
    if (auto checked = check_connection_confirm(*confirm); !checked) return checked;

    auto setup = exchange.send(setup_communication_request());
    if (!setup) return std::move(setup).error();
    auto pdu_length = negotiated_pdu_length(*setup);
    if (!pdu_length) return std::move(pdu_length).error();
    options.pdu_length = *pdu_length;
    return {};
}

Result<void> read_area(Exchange& exchange, std::int32_t pdu_length, const ReadRequest& request,
                       std::span<std::uint8_t> buffer) {
    // A PDU with no room for data after the reply header could never make progress.
    if (pdu_length <= kReadReplyOverhead) return Error::pdu_length(pdu_length);
    // A zero or negative amount reads nothing and succeeds, even before the buffer size is
    // checked.
    if (request.amount <= 0) return {};
    const auto amount = static_cast<std::size_t>(request.amount);
    if (buffer.size() < amount) return Error::response(ClientCode::IsoInvalidBuffer);

    // With a granted length of 480, chunks are at most 462 bytes: a 1000-byte read goes as 462,
    // 462 and 76, from start, start + 462 and start + 924.
    const auto largest_chunk = static_cast<std::size_t>(pdu_length - kReadReplyOverhead);
    std::int64_t start = request.start;
    for (std::size_t done = 0; done < amount;) {
        const std::size_t chunk = std::min(amount - done, largest_chunk);
        // The address is checked for each chunk, so a read that runs past the 24-bit range fails
        // partway, after earlier chunks were already copied into buffer.
        const auto address = bit_address(start);
        if (!address) return Error::response(ClientCode::AddressOutOfRange);

        auto reply = exchange.send(read_request(request.area, static_cast<std::uint16_t>(request.db_number),
                                                request.word_length, static_cast<std::uint16_t>(chunk), *address));
        if (!reply) return std::move(reply).error();
        auto data = read_reply_data(*reply, chunk);
        if (!data) return std::move(data).error();

        std::ranges::copy(*data, buffer.begin() + static_cast<std::ptrdiff_t>(done));
        done += chunk;
        start += static_cast<std::int64_t>(chunk);
    }
    return {};
}

}  // namespace s7
