// The S7 client against the snap7 library's server: an independent implementation of the
// PLC side that no one here wrote.
#include <gtest/gtest.h>

#include "s7/client.h"
#include "s7_snap7_server.h"

using s7::Bytes;

namespace {

// Parses the host with an unchecked dereference, so callers must pass a valid IP text. It connects
// and negotiates, and returns the error of the first step that fails, so a test sees why the
// connection did not come up.
s7::Result<s7::Client> connect_to(const std::string& host) {
    s7::Options options(*s7::IpAddress::parse(host), 0, 1, s7::kConnectionTypePg);
    options.read_timeout = std::chrono::seconds(20);
    options.write_timeout = std::chrono::seconds(20);
    auto transport = s7::Transport::connect(options);
    if (!transport) return std::move(transport).error();
    if (auto negotiated = transport->negotiate(); !negotiated) return std::move(negotiated).error();
    return s7::Client(std::move(*transport));
}

// Byte i is i*7 + i/256 truncated to 8 bits, so the pattern shifts by one every 256 bytes. E.g.
// byte 0 is 0 and byte 256 is (1792 + 1) mod 256 = 1, so a chunk put back at a wrong multiple of
// 256 would not compare equal.
Bytes counting_bytes(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

}  // namespace

TEST(S7ClientWithSnap7, ReadsDataBlockBytesInPduSizedChunks) {
    const Bytes db = counting_bytes(2000);
    Snap7Server server({{1, db}, {42, Bytes{0xCA, 0xFE}}});
    auto client = connect_to(server.host());
    ASSERT_TRUE(client.ok()) << client.error().display();
    // The chunk sizes below are chosen around this negotiated PDU length, so the test stops here
    // if the server offers another one.
    EXPECT_EQ(client->options().pdu_length, 480);

    const struct {
        std::int32_t db, start, amount;
    } reads[] = {{1, 0, 1}, {1, 10, 4}, {1, 1999, 1}, {1, 0, 462}, {1, 3, 463}, {1, 100, 1900}, {42, 0, 2}};
    for (const auto& r : reads) {
        Bytes buffer(static_cast<std::size_t>(r.amount));
        const auto read = client->read(s7::kAreaDataBlock, r.db, r.start, r.amount, s7::kWordLengthByte, buffer);
        ASSERT_TRUE(read.ok()) << r.db << "@" << r.start << ": " << read.error().display();
        // Each read is compared with the same slice of the bytes the server was given.
        const Bytes& source = r.db == 1 ? db : Bytes{0xCA, 0xFE};
        EXPECT_EQ(buffer, Bytes(source.begin() + r.start, source.begin() + r.start + r.amount)) << r.start;
    }
}

// A 4-byte read at offset 14 of a 16-byte block runs past its end, and DB 2 does not exist; each
// must surface the server's own reason in display().
TEST(S7ClientWithSnap7, RefusedReadsNameTheCause) {
    Snap7Server server({{1, Bytes(16, 0x11)}});
    auto client = connect_to(server.host());
    ASSERT_TRUE(client.ok()) << client.error().display();
    const struct {
        std::int32_t db, start, amount;
        std::string display;
    } reads[] = {
        {1, 14, 4, "Error response CPU: CPU : Address out of range"},
        {2, 0, 4, "Error response CPU: CPU : Item not available"},
    };
    for (const auto& r : reads) {
        Bytes buffer(4);
        const auto read = client->read(s7::kAreaDataBlock, r.db, r.start, r.amount, s7::kWordLengthByte, buffer);
        ASSERT_FALSE(read.ok()) << r.display;
        EXPECT_EQ(read.error().display(), r.display);
    }
}
