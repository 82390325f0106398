#pragma once
// The bytes of the three requests the client sends and the checks made on each reply, as pure
// functions over bytes so that they can be tested and fuzzed without a socket.
// Every multi-byte number on the wire is big-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "s7/error.h"

namespace s7 {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kLocalTsap = 0x0100;
inline constexpr std::uint16_t kProposedPduLength = 480;
inline constexpr std::uint8_t kAreaDataBlock = 0x84;
inline constexpr std::uint8_t kWordLengthByte = 0x02;
// A read reply carries this many bytes between the COTP header and its data.
inline constexpr std::int32_t kReadReplyOverhead = 18;
// The request addresses bits in a 24-bit field, so byte addresses end here.
inline constexpr std::int64_t kLargestByteAddress = 0xFFFFFF / 8;

inline constexpr std::size_t kConnectionRequestSize = 22;
inline constexpr std::size_t kSetupRequestSize = 25;
inline constexpr std::size_t kReadRequestSize = 31;

// Called transport selector: connection type in the high byte, rack and slot in the low one.
std::uint16_t remote_tsap(std::uint8_t connection_type, std::uint16_t rack, std::uint16_t slot);
// The bit address of a byte address, or none when it does not fit the request's 24-bit field.
std::optional<std::uint32_t> bit_address(std::int64_t byte_address);

std::array<std::uint8_t, kConnectionRequestSize> connection_request(std::uint16_t local_tsap,
                                                                    std::uint16_t remote_tsap);
std::array<std::uint8_t, kSetupRequestSize> setup_communication_request();
std::array<std::uint8_t, kReadRequestSize> read_request(std::uint8_t area, std::uint16_t db_number,
                                                        std::uint8_t word_length, std::uint16_t amount,
                                                        std::uint32_t bit_address);

[[nodiscard]] Result<void> check_connection_confirm(std::span<const std::uint8_t> reply);
// The PDU length the PLC grants in its setup communication reply.
[[nodiscard]] Result<std::int32_t> negotiated_pdu_length(std::span<const std::uint8_t> reply);
// The first `amount` data bytes of a read reply.
[[nodiscard]] Result<std::span<const std::uint8_t>> read_reply_data(std::span<const std::uint8_t> reply,
                                                                    std::size_t amount);

// Where received bytes come from: fills the whole span or fails (UnexpectedEof at the end).
class ByteStream {
public:
    virtual ~ByteStream() = default;
    [[nodiscard]] virtual Result<void> read_exact(std::span<std::uint8_t> out) = 0;
};

// A PLC may put a packet with a bare COTP header before its reply; more than this many in a
// row end the exchange.
inline constexpr int kMaxEmptyPackets = 16;

// The next TPKT packet, whole, skipping packets that carry a bare COTP header.
[[nodiscard]] Result<Bytes> receive_packet(ByteStream& stream);

}  // namespace s7
