// The S7 wire format without a network: request bytes, reply checks, receive framing,
// chunked reads and the error texts the user sees.
#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "s7/error.h"
#include "s7/messages.h"
#include "s7/options.h"
#include "s7/protocol.h"
#include "s7_fake_plc.h"

using s7::ClientCode;
using s7::Error;
using s7::IoKind;

namespace {

// Bytes as a stream: what a socket would deliver, then the end of the connection.
class BytesStream final : public s7::ByteStream {
public:
    // Reads are all or nothing. When fewer bytes remain than asked, nothing is consumed and the
    // result is UnexpectedEof, like a socket closed mid-packet.
    explicit BytesStream(Bytes bytes) : bytes_(std::move(bytes)) {}
    s7::Result<void> read_exact(std::span<std::uint8_t> out) override {
        if (bytes_.size() - taken_ < out.size()) return Error::io(IoKind::UnexpectedEof);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(taken_), out.size(), out.begin());
        taken_ += out.size();
        return {};
    }
    // Framing tests use this to prove that a receive took no bytes of the following packet.
    std::size_t left() const { return bytes_.size() - taken_; }

private:
    Bytes bytes_;
    std::size_t taken_ = 0;
};

// Answers each request with the next scripted reply and keeps the requests.
class ScriptedExchange final : public s7::Exchange {
public:
    explicit ScriptedExchange(std::deque<Bytes> replies) : replies_(std::move(replies)) {}
    // The request is recorded before a reply is looked up, so a request sent with no scripted
    // reply left still counts, and then fails with UnexpectedEof.
    s7::Result<s7::Bytes> send(std::span<const std::uint8_t> request) override {
        requests.emplace_back(request.begin(), request.end());
        if (replies_.empty()) return Error::io(IoKind::UnexpectedEof);
        Bytes reply = std::move(replies_.front());
        replies_.pop_front();
        return reply;
    }
    std::vector<Bytes> requests;

private:
    std::deque<Bytes> replies_;
};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Values wrap at 256, so byte i is (first + i) mod 256. This lets tests spot misplaced chunks.
Bytes counting_bytes(std::size_t n, std::uint8_t first = 0) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

}  // namespace

// Errors built with response and with cpu share texts for the same cause but differ in their
// prefix. Unknown CPU codes such as 0x03 and 0x00 fall back to the refused-by-CPU text.
TEST(S7Errors, DisplayTexts) {
    const struct {
        Error error;
        std::string display;
    } cases[] = {
        {Error::connection(Error::io(IoKind::UnexpectedEof)), "connection error: IO error: UnexpectedEof"},
        {Error::connection(Error::pdu_length(11)), "connection error: PDU length connection error 11"},
        {Error::io(IoKind::WouldBlock), "IO error: WouldBlock"},
        {Error::io(IoKind::ConnectionRefused), "IO error: ConnectionRefused"},
        {Error::response(ClientCode::IsoInvalidBuffer), "Error response: ISO : Invalid Buffer passed to Send/Receive"},
        {Error::response(ClientCode::PduNegotiation), "Error response: CLI : Error in PDU negotiation"},
        {Error::response(ClientCode::AddressOutOfRange), "Error response: CPU : Address out of range"},
        {Error::response(ClientCode::InvalidTransportSize), "Error response: CPU : Invalid Transport size"},
        {Error::response(ClientCode::DataSizeMismatch), "Error response: CPU : Data size mismatch"},
        {Error::response(ClientCode::ItemNotAvailable), "Error response: CPU : Item not available"},
        {Error::response(ClientCode::FunctionRefused), "Error response: CLI : function refused by CPU (Unknown error)"},
        {Error::cpu(0x05), "Error response CPU: CPU : Address out of range"},
        {Error::cpu(0x06), "Error response CPU: CPU : Invalid Transport size"},
        {Error::cpu(0x07), "Error response CPU: CPU : Data size mismatch"},
        {Error::cpu(0x0A), "Error response CPU: CPU : Item not available"},
        {Error::cpu(0x03), "Error response CPU: CLI : function refused by CPU (Unknown error)"},
        {Error::cpu(0x00), "Error response CPU: CLI : function refused by CPU (Unknown error)"},
        {Error::iso_connection(), "ISO connection error"},
        {Error::pdu_length(0), "PDU length connection error 0"},
        {Error::pdu_length(488), "PDU length connection error 488"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.display(), c.display);
}

// Several errno values share one kind: EACCES and EPERM both give PermissionDenied, and EAGAIN and
// EWOULDBLOCK both give WouldBlock. Values without their own kind, as EADDRINUSE and ENOMEM show,
// give Uncategorized.
TEST(S7Errors, SocketFailuresKeepOnlyTheirKindName) {
    const struct {
        int error_number;
        const char* name;
    } cases[] = {
        {ECONNREFUSED, "ConnectionRefused"}, {ECONNRESET, "ConnectionReset"}, {EHOSTUNREACH, "HostUnreachable"},
        {ENETUNREACH, "NetworkUnreachable"}, {ENETDOWN, "NetworkDown"},       {ECONNABORTED, "ConnectionAborted"},
        {ENOTCONN, "NotConnected"},          {EPIPE, "BrokenPipe"},           {EAGAIN, "WouldBlock"},
        {EWOULDBLOCK, "WouldBlock"},         {ETIMEDOUT, "TimedOut"},         {EADDRNOTAVAIL, "AddrNotAvailable"},
        {EACCES, "PermissionDenied"},        {EPERM, "PermissionDenied"},     {EINVAL, "InvalidInput"},
        {EADDRINUSE, "Uncategorized"},       {ENOMEM, "Uncategorized"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Error::io(s7::io_kind_from_errno(c.error_number)).display(), std::string("IO error: ") + c.name)
            << c.error_number;
    }
    EXPECT_EQ(Error::io(IoKind::UnexpectedEof).display(), "IO error: UnexpectedEof");
}

// Only a bare address parses. Surrounding spaces, host names, ports, brackets, zone suffixes and
// out-of-range parts are all refused.
TEST(S7Options, OnlyPlainIpAddressTextsParse) {
    const struct {
        std::string text;
        bool parses;
        bool v6;
    } cases[] = {
        {"127.0.0.1", true, false},   {"192.168.0.10", true, false},   {"::1", true, true},
        {"2001:db8::ff", true, true}, {" 127.0.0.1", false, false},    {"127.0.0.1 ", false, false},
        {"plc.local", false, false},  {"localhost", false, false},     {"", false, false},
        {"1.2.3", false, false},      {"256.1.1.1", false, false},     {"fe80::1%eth0", false, false},
        {"[::1]", false, false},      {"127.0.0.1:102", false, false}, {std::string("1.2.3.4\0x", 9), false, false},
    };
    for (const auto& c : cases) {
        const auto address = s7::IpAddress::parse(c.text);
        EXPECT_EQ(address.has_value(), c.parses) << c.text;
        if (address) {
            EXPECT_EQ(address->is_v6(), c.v6) << c.text;
        }
    }
}

TEST(S7Messages, RemoteTsapCarriesTypeRackAndSlot) {
    const struct {
        std::uint8_t type;
        std::uint16_t rack, slot, tsap;
    } cases[] = {
        {1, 0, 1, 0x0101},
        {1, 0, 2, 0x0102},
        {1, 1, 3, 0x0123},
        {2, 0, 1, 0x0201},
        {1, 7, 31, 0x01FF},
        // Whatever does not fit 16 bits is cut off.
        {1, 2048, 0, 0x0100},
    };
    // The expected values put the type in the high byte and rack × 32 + slot below it. Rack 2048
    // gives 2048 × 32 = 0x10000, which is cut off and leaves only the type, 0x0100.
    for (const auto& c : cases) EXPECT_EQ(s7::remote_tsap(c.type, c.rack, c.slot), c.tsap) << c.rack << "/" << c.slot;
}

TEST(S7Messages, RequestsAreByteExact) {
    const auto cr = s7::connection_request(0x0100, 0x0102);
    EXPECT_EQ(Bytes(cr.begin(), cr.end()), (Bytes{0x03, 0x00, 0x00, 0x16, 0x11, 0xE0, 0x00, 0x00, 0x00, 0x01, 0x00,
                                                  0xC0, 0x01, 0x0A, 0xC1, 0x02, 0x01, 0x00, 0xC2, 0x02, 0x01, 0x02}));
    const auto setup = s7::setup_communication_request();
    EXPECT_EQ(Bytes(setup.begin(), setup.end()),
              (Bytes{0x03, 0x00, 0x00, 0x19, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00, 0x04, 0x00,
                     0x00, 0x08, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0xE0}));
    // Start byte 10 is bit address 80.
    const auto read = s7::read_request(s7::kAreaDataBlock, 0x1234, s7::kWordLengthByte, 4, 80);
    // The DB number 0x1234 shows at offsets 25–26, the amount 4 at 23–24 and bit address 80 = 0x50
    // in the last byte.
    EXPECT_EQ(Bytes(read.begin(), read.end()),
              (Bytes{0x03, 0x00, 0x00, 0x1F, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x0E, 0x00,
                     0x00, 0x04, 0x01, 0x12, 0x0A, 0x10, 0x02, 0x00, 0x04, 0x12, 0x34, 0x84, 0x00, 0x00, 0x50}));
}

TEST(S7Messages, BitAddressFitsTwentyFourBits) {
    EXPECT_EQ(s7::bit_address(0), 0u);
    EXPECT_EQ(s7::bit_address(10), 80u);
    // 2'097'151 × 8 = 16'777'208 = 0xFFFFF8, the largest byte start whose bit address fits 24
    // bits. One more gives 2^24, which does not fit. Negative starts are refused.
    EXPECT_EQ(s7::bit_address(2'097'151), 0xFFFFF8u);
    EXPECT_EQ(s7::bit_address(2'097'152), std::nullopt);
    EXPECT_EQ(s7::bit_address(-1), std::nullopt);
}

TEST(S7Messages, ConnectionConfirmChecks) {
    // Only a 22-byte packet passes. 21 or 23 bytes fail on length, while 22 bytes with the wrong
    // type byte fail as an ISO connection error.
    EXPECT_TRUE(s7::check_connection_confirm(connection_confirm()).ok());
    const struct {
        Bytes reply;
        std::string display;
    } cases[] = {
        {packet_of_length(21, 0xD0), "PDU length connection error 21"},
        {packet_of_length(23, 0xD0), "PDU length connection error 23"},
        {packet_of_length(22, 0xF0), "ISO connection error"},
        {packet_of_length(22, 0xE0), "ISO connection error"},
    };
    for (const auto& c : cases) {
        const auto checked = s7::check_connection_confirm(c.reply);
        ASSERT_FALSE(checked.ok()) << c.display;
        EXPECT_EQ(checked.error().display(), c.display);
    }
}

TEST(S7Messages, SetupReplyGivesThePduLengthAsGranted) {
    // The granted length is returned as it stands, whether below or above the length the setup
    // request proposes.
    EXPECT_EQ(*s7::negotiated_pdu_length(setup_reply(480)), 480);
    EXPECT_EQ(*s7::negotiated_pdu_length(setup_reply(240)), 240);
    EXPECT_EQ(*s7::negotiated_pdu_length(setup_reply(960)), 960);  // not cut to the proposal

    Bytes error_code = setup_reply(480);
    // Setting byte 18 alone is enough for a refusal, as is an error class of 0x81.
    error_code[18] = 0x04;
    Bytes too_long = setup_reply(480);
    too_long.push_back(0);
    Bytes too_short = setup_reply(480);
    too_short.pop_back();
    // Every refusal, whether by error bytes, a zero length or a reply one byte too long or too
    // short, yields the same negotiation error.
    const Bytes refused[] = {setup_reply(480, 0x81), error_code, setup_reply(0), too_long, too_short};
    for (const auto& reply : refused) {
        const auto pdu = s7::negotiated_pdu_length(reply);
        ASSERT_FALSE(pdu.ok());
        EXPECT_EQ(pdu.error().display(), "Error response: CLI : Error in PDU negotiation");
    }
}

TEST(S7Messages, ReadReplyChecks) {
    const Bytes data = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    const Bytes reply = read_reply(data);
    // With 5 data bytes in the reply and 4 asked for, the first 4 are returned and the extra one
    // is ignored.
    const auto good = s7::read_reply_data(reply, 4);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(Bytes(good->begin(), good->end()), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));

    Bytes header_only = read_reply({});
    // Dropping the last byte leaves 24 bytes, one short of the 25-byte header.
    header_only.pop_back();
    const struct {
        Bytes reply;
        std::string display;
    } cases[] = {
        {header_only, "Error response: ISO : Invalid Buffer passed to Send/Receive"},
        {read_reply(Bytes{1, 2}), "Error response: ISO : Invalid Buffer passed to Send/Receive"},
        {read_reply(data, 0x05), "Error response CPU: CPU : Address out of range"},
        {read_reply(data, 0x06), "Error response CPU: CPU : Invalid Transport size"},
        {read_reply(data, 0x07), "Error response CPU: CPU : Data size mismatch"},
        {read_reply(data, 0x0A), "Error response CPU: CPU : Item not available"},
        {read_reply(data, 0x03), "Error response CPU: CLI : function refused by CPU (Unknown error)"},
    };
    for (const auto& c : cases) {
        const auto read = s7::read_reply_data(c.reply, 4);
        ASSERT_FALSE(read.ok()) << c.display;
        EXPECT_EQ(read.error().display(), c.display);
    }
}

TEST(S7Framing, ReceivesWholePacketsAndSkipsBareCotpHeaders) {
    const Bytes empty = {0x03, 0x00, 0x00, 0x07, 0x02, 0xF0, 0x80};
    const Bytes reply = read_reply(Bytes{9, 8, 7, 6});
    // Two empty packets come first, followed by two whole replies. Only the first reply may be
    // consumed.
    BytesStream stream(concat({empty, empty, reply, reply}));
    const auto packet = s7::receive_packet(stream);
    ASSERT_TRUE(packet.ok());
    EXPECT_EQ(*packet, reply);
    EXPECT_EQ(stream.left(), reply.size());  // nothing of the next packet was taken
}

TEST(S7Framing, EmptyPacketsWithoutEndAreRefused) {
    const Bytes empty = {0x03, 0x00, 0x00, 0x07, 0x02, 0xF0, 0x80};
    const Bytes reply = read_reply(Bytes{9, 8, 7, 6});
    // Exactly kMaxEmptyPackets empty packets are still skipped. One more is refused, and the error
    // shows the empty packets' length, 7.
    for (int count : {s7::kMaxEmptyPackets, s7::kMaxEmptyPackets + 1}) {
        Bytes bytes;
        for (int i = 0; i < count; ++i) bytes.insert(bytes.end(), empty.begin(), empty.end());
        bytes.insert(bytes.end(), reply.begin(), reply.end());
        BytesStream stream(bytes);
        const auto packet = s7::receive_packet(stream);
        if (count <= s7::kMaxEmptyPackets) {
            EXPECT_EQ(*packet, reply);
        } else {
            ASSERT_FALSE(packet.ok());
            EXPECT_EQ(packet.error().display(), "PDU length connection error 7");
        }
    }
}

TEST(S7Framing, PacketLengthLimits) {
    const struct {
        std::uint16_t length;
        bool accepted;
    } cases[] = {{8, false}, {15, false}, {16, true}, {22, true}, {487, true}, {488, false}, {65535, false}};
    for (const auto& c : cases) {
        BytesStream stream(packet_of_length(c.length));
        const auto packet = s7::receive_packet(stream);
        EXPECT_EQ(packet.ok(), c.accepted) << c.length;
        if (packet) {
            EXPECT_EQ(packet->size(), c.length);
        } else {
            EXPECT_EQ(packet.error().display(), "PDU length connection error " + std::to_string(c.length));
        }
    }
}

TEST(S7Framing, EndOfConnectionInsideAPacket) {
    const Bytes reply = read_reply(Bytes{1, 2, 3, 4});
    // The cuts cover an empty stream, a half-received length field, a partial header and a packet
    // one byte short. All of them must fail with UnexpectedEof rather than a length error.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{6}, reply.size() - 1}) {
        BytesStream stream(Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(cut)));
        const auto packet = s7::receive_packet(stream);
        ASSERT_FALSE(packet.ok()) << cut;
        EXPECT_EQ(packet.error().display(), "IO error: UnexpectedEof");
    }
}

TEST(S7ReadArea, LongReadsAreChunkedByThePduLength) {
    // Byte i of the DB holds 3 + i, so each chunk's source range can be checked in the buffer.
    const Bytes db = counting_bytes(600, 3);
    // PDU 240 leaves 222 data bytes per reply.
    ScriptedExchange exchange({read_reply(Bytes(db.begin() + 100, db.begin() + 322)),
                               read_reply(Bytes(db.begin() + 322, db.begin() + 544)),
                               read_reply(Bytes(db.begin() + 544, db.begin() + 600))});
    Bytes buffer(500);
    // The read starts at 100 for 500 bytes, 222 at a time: 222 from 100, 222 from 322, then 56
    // from 544, which adds up to 500.
    ASSERT_TRUE(s7::read_area(exchange, 240, {s7::kAreaDataBlock, 5, 100, 500, s7::kWordLengthByte}, buffer).ok());
    EXPECT_EQ(buffer, Bytes(db.begin() + 100, db.end()));
    EXPECT_EQ(exchange.requests, (std::vector<Bytes>{read_request_for(5, 100, 222), read_request_for(5, 322, 222),
                                                     read_request_for(5, 544, 56)}));
}

TEST(S7ReadArea, FourBytesAreOneRequestAtAnyPduLength) {
    // PDU 22 leaves exactly 4 data bytes, the smallest listed length that still fits the read in
    // one request.
    for (std::int32_t pdu : {22, 240, 480, 960}) {
        ScriptedExchange exchange({read_reply(Bytes{1, 2, 3, 4})});
        Bytes buffer(4);
        ASSERT_TRUE(s7::read_area(exchange, pdu, {s7::kAreaDataBlock, 1, 0, 4, s7::kWordLengthByte}, buffer).ok());
        EXPECT_EQ(exchange.requests.size(), 1u) << pdu;
        EXPECT_EQ(buffer, (Bytes{1, 2, 3, 4}));
    }
}

// Every case must fail before any request is sent. PDU lengths of 18 or less leave no data room,
// so they are refused even for an amount of 0. This shows that the PDU check precedes the
// nothing-to-read shortcut.
TEST(S7ReadArea, RefusedWithoutSendingAnything) {
    const struct {
        std::int32_t pdu;
        std::int32_t start;
        std::int32_t amount;
        std::size_t buffer;
        std::string display;
    } cases[] = {
        {0, 0, 4, 4, "PDU length connection error 0"},
        // No room for data in a reply: no chunk could make progress.
        {1, 0, 4, 4, "PDU length connection error 1"},
        {18, 0, 4, 4, "PDU length connection error 18"},
        {18, 0, 0, 0, "PDU length connection error 18"},
        {480, 0, 4, 2, "Error response: ISO : Invalid Buffer passed to Send/Receive"},
        {480, 2'097'152, 1, 1, "Error response: CPU : Address out of range"},
        {480, -1, 1, 1, "Error response: CPU : Address out of range"},
    };
    for (const auto& c : cases) {
        ScriptedExchange exchange({});
        Bytes buffer(c.buffer);
        const auto read = s7::read_area(exchange, c.pdu, {s7::kAreaDataBlock, 1, c.start, c.amount, 2}, buffer);
        ASSERT_FALSE(read.ok()) << c.display;
        EXPECT_EQ(read.error().display(), c.display);
        EXPECT_TRUE(exchange.requests.empty()) << c.display;
    }
}

// PDU 19 leaves one data byte, enough to pass the PDU check. An amount of zero or below then
// succeeds with no request and an empty buffer.
TEST(S7ReadArea, NothingToReadSucceedsAtOnce) {
    for (std::int32_t amount : {0, -5}) {
        ScriptedExchange exchange({});
        EXPECT_TRUE(s7::read_area(exchange, 19, {s7::kAreaDataBlock, 1, 0, amount, 2}, {}).ok());
        EXPECT_TRUE(exchange.requests.empty());
    }
}

TEST(S7ReadArea, AChunkPastTheLastAddressIsRefused) {
    // The first chunk starts at the last addressable byte but one; the second would not fit.
    ScriptedExchange exchange({read_reply(Bytes(222, 0x11))});
    Bytes buffer(300);
    // The first chunk covers 2'097'000 to 2'097'221. The second would start at 2'097'222, past
    // 2'097'151, the largest start bit_address accepts. So it is refused after exactly one
    // request.
    const auto read = s7::read_area(exchange, 240, {s7::kAreaDataBlock, 1, 2'097'000, 300, 2}, buffer);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().display(), "Error response: CPU : Address out of range");
    EXPECT_EQ(exchange.requests.size(), 1u);
}

TEST(S7ReadArea, FailedExchangeEndsTheRead) {
    ScriptedExchange exchange({read_reply(Bytes(222, 0x11)), read_reply(Bytes(222, 0x22), 0x0A)});
    Bytes buffer(500);
    // The second reply's return code 0x0A ends the read with that CPU error, and the third chunk
    // that 500 bytes would need is never requested.
    const auto read = s7::read_area(exchange, 240, {s7::kAreaDataBlock, 1, 0, 500, 2}, buffer);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().display(), "Error response CPU: CPU : Item not available");
    EXPECT_EQ(exchange.requests.size(), 2u);
}
