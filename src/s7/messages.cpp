/*
 * Builds the fixed byte layouts of the connection, setup communication and read requests, patching
 * their variable fields in big-endian order. It also checks each reply's size and status bytes
 * before handing back its payload. receive_packet reads one TPKT frame from a ByteStream. It takes
 * the 4-byte header, whose bytes 2 and 3 give the whole frame's length, then reads the rest.
 */
#include "s7/messages.h"

namespace s7 {

namespace {

constexpr std::uint8_t kTpktVersion = 0x03;
constexpr std::size_t kTpktHeaderSize = 4;
constexpr std::size_t kCotpHeaderSize = 3;
// 4 + 3 = 7, the length of a frame that holds only a COTP header.
constexpr std::size_t kEmptyPacketSize = kTpktHeaderSize + kCotpHeaderSize;
constexpr std::size_t kSmallestPacket = 16;
// 480 + 7 = 487, the largest frame accepted; a longer one is refused as a PDU length error before
// its body is read.
constexpr std::size_t kLargestPacket = kProposedPduLength + kEmptyPacketSize;

constexpr std::uint8_t kCotpConnectionConfirm = 0xD0;
constexpr std::size_t kSetupReplySize = 27;
constexpr std::size_t kReadReplyHeaderSize = 25;
// Byte 21 of a read reply holds the item's return code; anything but 0xFF counts as failure.
constexpr std::size_t kReturnCodeOffset = 21;
constexpr std::uint8_t kReturnCodeSuccess = 0xFF;

void put_u16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}

std::uint16_t get_u16(std::span<const std::uint8_t> in, std::size_t at) {
    // in[at] is promoted to int before the shift, so the bytes 0x12, 0x34 give 0x1234 without
    // losing the high byte.
    return static_cast<std::uint16_t>(in[at] << 8 | in[at + 1]);
}

}  // namespace

std::uint16_t remote_tsap(std::uint8_t connection_type, std::uint16_t rack, std::uint16_t slot) {
    // For example, connection type 1, rack 0, slot 2 gives 1*256 + 0*32 + 2 = 0x0102.
    return static_cast<std::uint16_t>(connection_type * 256u + rack * 32u + slot);
}

std::optional<std::uint32_t> bit_address(std::int64_t byte_address) {
    // Accepts 0 to 2097151 (0xFFFFFF / 8); 2097151 gives bit address 16777208, which still fits 24
    // bits, while 2097152 is refused.
    if (byte_address < 0 || byte_address > kLargestByteAddress) return std::nullopt;
    return static_cast<std::uint32_t>(byte_address * 8);
}

std::array<std::uint8_t, kConnectionRequestSize> connection_request(std::uint16_t local_tsap,
                                                                    std::uint16_t remote_tsap) {
    std::array<std::uint8_t, kConnectionRequestSize> request = {
        kTpktVersion, 0x00, 0x00, 0x16,                    // TPKT, 22 bytes
        0x11,         0xE0, 0x00, 0x00, 0x00, 0x01, 0x00,  // COTP connection request, class 0
        0xC0,         0x01, 0x0A,                          // TPDU size 1024
        0xC1,         0x02, 0x00, 0x00,                    // calling TSAP
        0xC2,         0x02, 0x00, 0x00,                    // called TSAP
    };
    // The calling TSAP goes at bytes 16–17 and the called TSAP at 20–21, each after its parameter
    // code and length byte.
    put_u16(request, 16, local_tsap);
    put_u16(request, 20, remote_tsap);
    return request;
}

std::array<std::uint8_t, kSetupRequestSize> setup_communication_request() {
    std::array<std::uint8_t, kSetupRequestSize> request = {
        kTpktVersion, 0x00, 0x00, 0x19,              // TPKT, 25 bytes
        0x02,         0xF0, 0x80,                    // COTP data, last TPDU
        0x32,         0x01, 0x00, 0x00, 0x04, 0x00,  // S7 job request, PDU reference 0x0400
        0x00,         0x08, 0x00, 0x00,              // parameter length 8, no data
        0xF0,         0x00, 0x00, 0x01, 0x00, 0x01,  // setup communication, one parallel job each way
        0x00,         0x00,                          // proposed PDU length
    };
    // Bytes 23–24 get 480, written as 0x01 0xE0.
    put_u16(request, 23, kProposedPduLength);
    return request;
}

std::array<std::uint8_t, kReadRequestSize> read_request(std::uint8_t area, std::uint16_t db_number,
                                                        std::uint8_t word_length, std::uint16_t amount,
                                                        std::uint32_t bit_address) {
    std::array<std::uint8_t, kReadRequestSize> request = {
        kTpktVersion, 0x00, 0x00, 0x1F,              // TPKT, 31 bytes
        0x02,         0xF0, 0x80,                    // COTP data, last TPDU
        0x32,         0x01, 0x00, 0x00, 0x05, 0x00,  // S7 job request, PDU reference 0x0500
        0x00,         0x0E, 0x00, 0x00,              // parameter length 14, no data
        0x04,         0x01,                          // read variable, one item
        0x12,         0x0A, 0x10,                    // variable specification, 10 bytes, S7ANY
        word_length,  0x00, 0x00,                    // transport size, amount
        0x00,         0x00,                          // DB number
        area,         0x00, 0x00, 0x00,              // area, bit address
    };
    // The amount goes at 23–24 and the DB number at 25–26. The bit address fills only bytes 28–30,
    // dropping its top byte, which is why bit_address keeps it within 0xFFFFFF.
    put_u16(request, 23, amount);
    put_u16(request, 25, db_number);
    request[28] = static_cast<std::uint8_t>(bit_address >> 16);
    request[29] = static_cast<std::uint8_t>(bit_address >> 8);
    request[30] = static_cast<std::uint8_t>(bit_address);
    return request;
}

Result<void> check_connection_confirm(std::span<const std::uint8_t> reply) {
    // The confirm must be exactly 22 bytes; any other size is reported with that size as the
    // length.
    if (reply.size() != kConnectionRequestSize) return Error::pdu_length(static_cast<std::int32_t>(reply.size()));
    // Byte 5 is the COTP PDU type, which must be a connection confirm.
    if (reply[5] != kCotpConnectionConfirm) return Error::iso_connection();
    return {};
}

Result<std::int32_t> negotiated_pdu_length(std::span<const std::uint8_t> reply) {
    const Error refused = Error::response(ClientCode::PduNegotiation);
    // The reply must be exactly 27 bytes with bytes 17 and 18 both zero. The granted length sits
    // at bytes 25–26, so 0x01 0xE0 gives 480. A granted length of zero is refused the same way.
    if (reply.size() != kSetupReplySize || reply[17] != 0 || reply[18] != 0) return refused;
    const std::int32_t length = get_u16(reply, 25);
    if (length == 0) return refused;
    return length;
}

Result<std::span<const std::uint8_t>> read_reply_data(std::span<const std::uint8_t> reply, std::size_t amount) {
    // Fewer than 25 bytes cannot reach the return code at byte 21 or the data after the header.
    if (reply.size() < kReadReplyHeaderSize) return Error::response(ClientCode::IsoInvalidBuffer);
    if (reply[kReturnCodeOffset] != kReturnCodeSuccess) return Error::cpu(reply[kReturnCodeOffset]);
    const auto data = reply.subspan(kReadReplyHeaderSize);
    // A reply that passes the checks but is short of data must not be read past its end.
    if (data.size() < amount) return Error::response(ClientCode::IsoInvalidBuffer);
    // Bytes past `amount` are dropped.
    return data.first(amount);
}

Result<Bytes> receive_packet(ByteStream& stream) {
    Bytes packet(kTpktHeaderSize);
    // skipped counts bare packets in a row. The 17th is not skipped but falls through to the
    // length check, where 7 < 16 gives a PDU length error of 7.
    for (int skipped = 0;; ++skipped) {
        packet.resize(kTpktHeaderSize);
        if (auto header = stream.read_exact(packet); !header) return std::move(header).error();
        const std::size_t length = get_u16(packet, 2);
        if (length == kEmptyPacketSize && skipped < kMaxEmptyPackets) {
            std::array<std::uint8_t, kCotpHeaderSize> cotp{};
            // The 3 COTP bytes of a bare packet are read and dropped, so the stream stays aligned
            // on the next header.
            if (auto empty = stream.read_exact(cotp); !empty) return std::move(empty).error();
            continue;
        }
        if (length < kSmallestPacket || length > kLargestPacket) {
            return Error::pdu_length(static_cast<std::int32_t>(length));
        }
        // The frame is returned whole, header included, so reply offsets such as byte 21 count
        // from the TPKT version byte.
        packet.resize(length);
        if (auto rest = stream.read_exact(std::span(packet).subspan(kTpktHeaderSize)); !rest) {
            return std::move(rest).error();
        }
        return packet;
    }
}

}  // namespace s7
