// The S7 client over real sockets against a scripted PLC: the request frames byte for byte,
// and every way a PLC can fail the client.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "s7/client.h"
#include "s7_fake_plc.h"

using namespace std::chrono_literals;

namespace {

// Each case that expects a reply passes this value to options_for as both the read and the write
// time-out.
constexpr auto kPatient = 20s;   // time-out where a reply is expected: sanitizer builds are slow
constexpr auto kImpatient = 1s;  // time-out where silence is expected

s7::Options options_for(const std::string& host, std::chrono::milliseconds timeout = kPatient, std::uint16_t rack = 0,
                        std::uint16_t slot = 1) {
    s7::Options options(*s7::IpAddress::parse(host), rack, slot, s7::kConnectionTypePg);
    options.read_timeout = timeout;
    options.write_timeout = timeout;
    return options;
}

// Connects and negotiates; the display of the first failure otherwise.
s7::Result<s7::Client> connected_client(const s7::Options& options) {
    // The TCP connection comes first, then the negotiation on it. Each error is passed on
    // unchanged so the tests can compare its display text.
    auto transport = s7::Transport::connect(options);
    if (!transport) return std::move(transport).error();
    if (auto negotiated = transport->negotiate(); !negotiated) return std::move(negotiated).error();
    return s7::Client(std::move(*transport));
}

// A negative amount yields an empty buffer through std::max rather than a huge size_t. The read is
// a byte-wise read of a data block.
s7::Result<Bytes> read_db(s7::Client& client, std::int32_t db, std::int32_t start, std::int32_t amount) {
    Bytes buffer(static_cast<std::size_t>(std::max(amount, 0)));
    if (auto read = client.read(s7::kAreaDataBlock, db, start, amount, s7::kWordLengthByte, buffer); !read) {
        return std::move(read).error();
    }
    return buffer;
}

// This is the same seven-byte packet that the framing tests show receive_packet skipping, with 7
// as its length at offsets 2 and 3.
const Bytes kEmptyPacket = {0x03, 0x00, 0x00, 0x07, 0x02, 0xF0, 0x80};

// Each round waits at most about one poll before sending again. The client ends the stream once
// kMaxEmptyPackets is exceeded, and the test expects "PDU length connection error 7".
void send_empty_packets_until_closed(PlcPeer& peer) {
    // Stops once the client has gone and the send fails.
    while (!peer.wait_for_close(1ms)) peer.send(kEmptyPacket);
}

// Sends the bytes (if any), then waits for the client to give up.
FakePlc::Script answering(Bytes bytes) {
    // With empty bytes the send writes nothing, so the script amounts to silence until the client
    // closes.
    return [bytes = std::move(bytes)](PlcPeer& peer) {
        peer.send(bytes);
        peer.wait_for_close();
    };
}

// The request bytes are read but not checked, so `answer` runs exactly where the client waits for
// the connection confirm.
FakePlc::Script after_connection_request(FakePlc::Script answer) {
    return [answer = std::move(answer)](PlcPeer& peer) {
        (void)peer.receive(s7::kConnectionRequestSize);
        answer(peer);
    };
}

// The setup request is checked byte for byte before `answer` runs, where the client waits for the
// setup reply.
FakePlc::Script after_setup_request(FakePlc::Script answer) {
    return after_connection_request([answer = std::move(answer)](PlcPeer& peer) {
        peer.send(connection_confirm());
        peer.expect(setup_request());
        answer(peer);
    });
}

// Reads 4 bytes of DB1 from a PLC that sets up the connection and answers the read with `answer`.
s7::Result<Bytes> read_answered_by(const FakePlc::Script& answer, std::chrono::milliseconds timeout = kPatient) {
    // The script holds `answer` by reference. The client is declared after the PLC, so it is
    // destroyed first and its close ends the script's wait_for_close; the PLC's destructor then
    // joins the script thread before the referenced answer goes out of scope.
    FakePlc plc([&](PlcPeer& peer) {
        peer.accept_handshake();
        peer.expect(read_request_for(1, 0, 4));
        answer(peer);
    });
    auto client = connected_client(options_for(plc.host(), timeout));
    if (!client) return std::move(client).error();
    return read_db(*client, 1, 0, 4);
}

}  // namespace

// The expected low TSAP byte is rack times 32 plus slot: rack 1, slot 3 gives 32 + 3 = 0x23.
TEST(S7Client, ConnectionRequestCarriesRackAndSlot) {
    const struct {
        std::uint16_t rack, slot;
        std::uint8_t tsap_high, tsap_low;
    } cases[] = {{0, 1, 0x01, 0x01}, {0, 2, 0x01, 0x02}, {1, 3, 0x01, 0x23}};
    for (const auto& c : cases) {
        FakePlc plc([&](PlcPeer& peer) {
            peer.expect(connection_request_for(c.tsap_high, c.tsap_low));
            peer.send(connection_confirm());
            peer.expect(setup_request());
            // The granted 480 is what the client must report afterwards as its pdu_length.
            peer.send(setup_reply(480));
            peer.wait_for_close();
        });
        const auto client = connected_client(options_for(plc.host(), kPatient, c.rack, c.slot));
        ASSERT_TRUE(client.ok()) << client.error().display();
        EXPECT_EQ(client->options().pdu_length, 480);
        // The local TSAP is 0x0100 whatever the rack and slot.
        EXPECT_EQ(client->options().local_tsap, 0x0100);
        EXPECT_EQ(client->options().remote_tsap, c.tsap_high << 8 | c.tsap_low);
    }
}

// The second read uses the largest DB number and the largest start whose bit address, 2'097'151 ×
// 8 = 0xFFFFF8, still fits 24 bits.
TEST(S7Client, ReadRequestsAreByteExactAndRepliesCopied) {
    FakePlc plc([](PlcPeer& peer) {
        peer.accept_handshake();
        peer.expect(read_request_for(7, 10, 4));
        peer.send(read_reply(Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
        peer.expect(read_request_for(65535, 2'097'151, 1));
        peer.send(read_reply(Bytes{0x5A}));
        peer.wait_for_close();
    });
    auto client = connected_client(options_for(plc.host()));
    ASSERT_TRUE(client.ok()) << client.error().display();
    EXPECT_EQ(*read_db(*client, 7, 10, 4), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(*read_db(*client, 65535, 2'097'151, 1), (Bytes{0x5A}));
}

// A PDU of 240 leaves 222 data bytes per reply, so 300 bytes split into 222 from start 0 and 78
// from start 222.
TEST(S7Client, GrantedPduLengthLimitsEachChunk) {
    FakePlc plc([](PlcPeer& peer) {
        peer.accept_handshake(240);
        peer.expect(read_request_for(3, 0, 222));
        peer.send(read_reply(Bytes(222, 0xA1)));
        peer.expect(read_request_for(3, 222, 78));
        peer.send(read_reply(Bytes(78, 0xB2)));
        peer.wait_for_close();
    });
    auto client = connected_client(options_for(plc.host()));
    ASSERT_TRUE(client.ok()) << client.error().display();
    EXPECT_EQ(client->options().pdu_length, 240);
    // All 300 bytes start as the second chunk's value, then the first 222 are overwritten with the
    // first chunk's.
    Bytes expected(300, 0xB2);
    std::fill_n(expected.begin(), 222, std::uint8_t{0xA1});
    EXPECT_EQ(*read_db(*client, 3, 0, 300), expected);
}

// Each script is followed by wait_for_close so the PLC keeps the connection open until the client
// is done.
TEST(S7Client, RepliesAreAssembledAndEmptyPacketsSkipped) {
    const Bytes reply = read_reply(Bytes{1, 2, 3, 4});
    const struct {
        const char* name;
        FakePlc::Script answer;
    } cases[] = {
        {"two segments",
         [&](PlcPeer& peer) {
             // The reply is split after byte 10, with a pause, so the first part arrives on its
             // own before the rest.
             peer.send(Bytes(reply.begin(), reply.begin() + 10));
             std::this_thread::sleep_for(50ms);
             peer.send(Bytes(reply.begin() + 10, reply.end()));
         }},
        // Each byte comes within the receive time-out, so the exchange waits for all of them.
        {"trickled", [&](PlcPeer& peer) { peer.send_slowly(reply, 20ms); }},
        {"empty packets first",
         [&](PlcPeer& peer) {
             peer.send(kEmptyPacket);
             peer.send(kEmptyPacket);
             peer.send(reply);
         }},
    };
    for (const auto& c : cases) {
        const auto read = read_answered_by([&](PlcPeer& peer) {
            c.answer(peer);
            peer.wait_for_close();
        });
        ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().display();
        EXPECT_EQ(*read, (Bytes{1, 2, 3, 4})) << c.name;
    }
}

// Silent cases use kImpatient because they can only end by the read time-out, which shows as
// WouldBlock. Failures before the confirm carry the "connection error: " prefix in the displays
// listed.
TEST(S7Client, HandshakeFailures) {
    const struct {
        const char* name;
        FakePlc::Script script;
        std::chrono::milliseconds timeout;
        std::string display;
    } cases[] = {
        {"closes instead of confirming", after_connection_request([](PlcPeer&) {}), kPatient,
         "connection error: IO error: UnexpectedEof"},
        {"resets instead of confirming", after_connection_request([](PlcPeer& peer) { peer.reset_on_close(); }),
         kPatient, "connection error: IO error: ConnectionReset"},
        {"answers with 11 bytes", after_connection_request(answering(packet_of_length(11, 0xD0))), kPatient,
         "connection error: PDU length connection error 11"},
        {"silent after the request", after_connection_request(answering({})), kImpatient,
         "connection error: IO error: WouldBlock"},
        {"confirms with 23 bytes", after_connection_request(answering(packet_of_length(23, 0xD0))), kPatient,
         "PDU length connection error 23"},
        {"22 bytes that are no confirm", after_connection_request(answering(packet_of_length(22, 0xF0))), kPatient,
         "ISO connection error"},
        {"silent on the setup", after_connection_request(answering(connection_confirm())), kImpatient,
         "IO error: WouldBlock"},
        {"setup refused", after_setup_request(answering(setup_reply(480, 0x81))), kPatient,
         "Error response: CLI : Error in PDU negotiation"},
        {"setup grants PDU length 0", after_setup_request(answering(setup_reply(0))), kPatient,
         "Error response: CLI : Error in PDU negotiation"},
        {"setup answered with 15 bytes", after_setup_request(answering(packet_of_length(15))), kPatient,
         "PDU length connection error 15"},
    };
    // A fresh PLC per case keeps one script per listener. The failed client's transport is gone by
    // the end of the iteration, which ends the script's wait.
    for (const auto& c : cases) {
        FakePlc plc(c.script);
        const auto client = connected_client(options_for(plc.host(), c.timeout));
        ASSERT_FALSE(client.ok()) << c.name;
        EXPECT_EQ(client.error().display(), c.display) << c.name;
    }
}

// Each reply is answered after a byte-exact check of a read of 4 bytes from DB1.
TEST(S7Client, ReadFailures) {
    const Bytes reply = read_reply(Bytes{1, 2, 3, 4});
    const struct {
        const char* name;
        FakePlc::Script answer;
        std::chrono::milliseconds timeout;
        std::string display;
    } cases[] = {
        {"silent", answering({}), kImpatient, "IO error: WouldBlock"},
        {"closes", [](PlcPeer&) {}, kPatient, "IO error: UnexpectedEof"},
        {"resets", [](PlcPeer& peer) { peer.reset_on_close(); }, kPatient, "IO error: ConnectionReset"},
        {"reply of 24 bytes", answering(packet_of_length(24)), kPatient,
         "Error response: ISO : Invalid Buffer passed to Send/Receive"},
        {"fewer data bytes than asked", answering(read_reply(Bytes{1, 2})), kPatient,
         "Error response: ISO : Invalid Buffer passed to Send/Receive"},
        {"address out of range", answering(read_reply(Bytes{}, 0x05)), kPatient,
         "Error response CPU: CPU : Address out of range"},
        {"invalid transport size", answering(read_reply(Bytes{}, 0x06)), kPatient,
         "Error response CPU: CPU : Invalid Transport size"},
        {"item not available", answering(read_reply(Bytes{}, 0x0A)), kPatient,
         "Error response CPU: CPU : Item not available"},
        {"unknown return code", answering(read_reply(Bytes{1, 2, 3, 4}, 0x03)), kPatient,
         "Error response CPU: CLI : function refused by CPU (Unknown error)"},
        {"packet length 488", answering(packet_of_length(488)), kPatient, "PDU length connection error 488"},
        {"packet length 15", answering(packet_of_length(15)), kPatient, "PDU length connection error 15"},
        {"half a reply, then silence", answering(Bytes(reply.begin(), reply.begin() + 12)), kImpatient,
         "IO error: WouldBlock"},
        {"endless empty packets", send_empty_packets_until_closed, kPatient, "PDU length connection error 7"},
    };
    for (const auto& c : cases) {
        const auto read = read_answered_by(c.answer, c.timeout);
        ASSERT_FALSE(read.ok()) << c.name;
        EXPECT_EQ(read.error().display(), c.display) << c.name;
    }
}

// The 29-byte reply at 40 ms a byte would take about 1160 ms. Each byte comes well within the 1 s
// read time-out, so only the 300 ms deadline can end the read.
TEST(S7Client, DeadlineEndsATrickledReply) {
    FakePlc plc([](PlcPeer& peer) {
        peer.accept_handshake();
        peer.expect(read_request_for(1, 0, 4));
        peer.send_slowly(read_reply(Bytes{1, 2, 3, 4}), 40ms);
        peer.wait_for_close();
    });
    auto client = connected_client(options_for(plc.host(), kImpatient));
    ASSERT_TRUE(client.ok()) << client.error().display();
    client->set_deadline(std::chrono::steady_clock::now() + 300ms);
    const auto read = read_db(*client, 1, 0, 4);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().display(), "IO error: WouldBlock");
}

// PDU 18 leaves no room for data in a read reply, so the client must fail before it sends
// anything.
TEST(S7Client, PduWithoutRoomForDataFailsWithoutARequest) {
    FakePlc plc([](PlcPeer& peer) {
        peer.accept_handshake(18);
        EXPECT_TRUE(peer.receive(1).empty());  // the client closes without asking
    });
    {
        auto client = connected_client(options_for(plc.host()));
        ASSERT_TRUE(client.ok()) << client.error().display();
        const auto read = read_db(*client, 1, 0, 4);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().display(), "PDU length connection error 18");
    }
}

TEST(S7Client, ConnectFailures) {
    // Nothing listens on this host, so the connect itself fails.
    const auto refused = s7::Transport::connect(options_for(unused_loopback_host()));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().display(), "IO error: ConnectionRefused");

    FakePlc plc([](PlcPeer& peer) { peer.wait_for_close(); });
    // A zero time-out is refused as InvalidInput even though a PLC is listening.
    const auto zero_timeout = s7::Transport::connect(options_for(plc.host(), 0ms));
    ASSERT_FALSE(zero_timeout.ok());
    EXPECT_EQ(zero_timeout.error().display(), "IO error: InvalidInput");
}

TEST(S7Client, ConnectsOverIpv6) {
    // The listener is bound to the IPv6 loopback, and the client reaches it through "::1".
    FakePlc plc(
        [](PlcPeer& peer) {
            peer.accept_handshake();
            peer.expect(read_request_for(2, 4, 2));
            peer.send(read_reply(Bytes{0x12, 0x34}));
            peer.wait_for_close();
        },
        LoopbackListener::ipv6());
    auto client = connected_client(options_for("::1"));
    ASSERT_TRUE(client.ok()) << client.error().display();
    EXPECT_EQ(*read_db(*client, 2, 4, 2), (Bytes{0x12, 0x34}));
}
