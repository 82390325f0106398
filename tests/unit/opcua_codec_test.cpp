// The OPC UA binary codec, node id texts, status names and framing, as pure functions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "opcua/binary.h"
#include "opcua/endpoint_url.h"
#include "opcua/framing.h"
#include "opcua/node_id_text.h"
#include "opcua/services.h"
#include "opcua/status_codes.h"

namespace {

using namespace opcua;

// Renders each byte as two lowercase hex digits, high nibble first, with single spaces between
// bytes: bytes 0x2c then 0x01 give "2c 01", and empty input gives an empty string.
std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

template <class F>
std::string encoded(F&& write) {
    Writer w;
    write(w);
    return std::move(w).bytes();
}

// A fixed GUID shared by the encoding, text and round-trip tests; in binary its first three fields
// are written little-endian and its last eight bytes as listed.
Guid sample_guid() { return {0x72962B91, 0xFA75, 0x4AE6, {0x8D, 0x28, 0xB4, 0x04, 0xDC, 0x7D, 0xAF, 0x63}}; }

// Byte layouts that a mirrored encoder/decoder pair could get wrong symmetrically.
TEST(OpcUaCodec, NodeIdsUseTheSmallestEncoding) {
    // Each case takes the shortest form that fits: namespace 0 with a value under 256 takes two
    // bytes, namespace 1 with 300 takes the four-byte form where 300 = 0x012c appears as 2c 01,
    // and a value of 70000 or a namespace of 300 forces the full form with a 16-bit namespace and
    // a 32-bit value.
    struct Case {
        NodeId node;
        std::string bytes;
    } cases[] = {
        {NodeId::numeric(0, 5), "00 05"},
        {NodeId::numeric(1, 300), "01 01 2c 01"},
        {NodeId::numeric(0, 70000), "02 00 00 70 11 01 00"},
        {NodeId::numeric(300, 5), "02 2c 01 05 00 00 00"},
        {NodeId{1, std::string("ab")}, "03 01 00 02 00 00 00 61 62"},
        {NodeId{2, sample_guid()}, "04 02 00 91 2b 96 72 75 fa e6 4a 8d 28 b4 04 dc 7d af 63"},
        {NodeId{3, ByteString{std::string("\x01\x02", 2)}}, "05 03 00 02 00 00 00 01 02"},
    };
    // Exact bytes are checked first, then decoded back, and at_end requires the reader to consume
    // every byte.
    for (const auto& c : cases) {
        const std::string bytes = encoded([&](Writer& w) { w.node_id(c.node); });
        EXPECT_EQ(hex(bytes), c.bytes) << to_string(c.node);
        Reader r(bytes);
        EXPECT_EQ(r.node_id(), c.node) << to_string(c.node);
        EXPECT_TRUE(r.at_end());
    }
}

// A null string is written with length -1 and an empty one with length 0, and the reader keeps
// them apart: nullopt for the first, an empty UaString for the second.
TEST(OpcUaCodec, NullAndEmptyStringsStayApart) {
    EXPECT_EQ(hex(encoded([](Writer& w) { w.string(UaString{}); })), "ff ff ff ff");
    EXPECT_EQ(hex(encoded([](Writer& w) { w.string(UaString{""}); })), "00 00 00 00");
    const std::string null_length("\xff\xff\xff\xff", 4);
    const std::string zero_length(4, '\0');
    Reader null_reader(null_length);
    EXPECT_EQ(null_reader.string(), std::nullopt);
    Reader empty_reader(zero_length);
    EXPECT_EQ(empty_reader.string(), UaString{""});
    Reader null_bytes(null_length);
    EXPECT_EQ(null_bytes.byte_string(), ByteString{});
}

// The encoding byte c0 is the two-byte form 00 with the URI and server index flags set; the
// length-prefixed "urn:x" follows the node id, then the server index 2 in four bytes.
TEST(OpcUaCodec, ExpandedNodeIdCarriesUriAndServerIndexFlags) {
    const ExpandedNodeId id{NodeId::numeric(0, 5), std::string("urn:x"), 2};
    const std::string bytes = encoded([&](Writer& w) { w.expanded_node_id(id); });
    EXPECT_EQ(hex(bytes), "c0 05 05 00 00 00 75 72 6e 3a 78 02 00 00 00");
    Reader r(bytes);
    EXPECT_EQ(r.expanded_node_id(), id);
}

// Mask 3f has one bit for each of the six fields set, and the fields follow in mask order: the
// variant (type 06, then Int32 7), the status, source timestamp 1, source picoseconds 2, server
// timestamp 3 and server picoseconds 4, timestamps in eight bytes and picoseconds in two.
TEST(OpcUaCodec, DataValueFieldsFollowTheMaskOrder) {
    DataValue value;
    value.value = Variant::scalar(std::int32_t{7});
    value.status = StatusCode{0x80340000};
    value.source_timestamp = DateTime{1};
    value.source_picoseconds = 2;
    value.server_timestamp = DateTime{3};
    value.server_picoseconds = 4;
    const std::string bytes = encoded([&](Writer& w) { w.data_value(value); });
    EXPECT_EQ(hex(bytes), "3f 06 07 00 00 00 00 00 34 80 01 00 00 00 00 00 00 00 02 00 03 00 00 00 00 00 00 00 04 00");
    Reader r(bytes);
    EXPECT_EQ(r.data_value(), value);
}

// The bytes hold locale 1 before localized_text 2, each in four bytes, then the inner info with
// its own mask byte 01 and symbolic_id 3; the round trip shows the reader expects the same order.
TEST(OpcUaCodec, DiagnosticInfoPutsLocaleBeforeLocalizedText) {
    DiagnosticInfo info;
    info.locale = 1;
    info.localized_text = 2;
    info.inner_diagnostic_info = std::make_shared<DiagnosticInfo>();
    info.inner_diagnostic_info->symbolic_id = 3;
    const std::string bytes = encoded([&](Writer& w) { w.diagnostic_info(info); });
    EXPECT_EQ(hex(bytes), "4c 01 00 00 00 02 00 00 00 01 03 00 00 00");
    Reader r(bytes);
    EXPECT_EQ(r.diagnostic_info(), info);
}

// Type byte c4 is Int16 with the array and dimensions flags set, followed by count 6, six two-byte
// values, dimension count 2, and dimensions 2 and 3; values stay flat and dimensions only describe
// the shape.
TEST(OpcUaCodec, VariantArraysKeepTheirDimensions) {
    Variant matrix;
    matrix.type = BuiltinType::Int16;
    matrix.is_array = true;
    matrix.values = {std::int16_t{1}, std::int16_t{2}, std::int16_t{3},
                     std::int16_t{4}, std::int16_t{5}, std::int16_t{6}};
    matrix.dimensions = {2, 3};
    const std::string bytes = encoded([&](Writer& w) { w.variant(matrix); });
    EXPECT_EQ(hex(bytes), "c4 06 00 00 00 01 00 02 00 03 00 04 00 05 00 06 00 02 00 00 00 02 00 00 00 03 00 00 00");
    Reader r(bytes);
    EXPECT_EQ(r.variant(), matrix);
}

// Every built-in type survives a round trip, as a scalar and inside an array.
TEST(OpcUaCodec, EveryBuiltinTypeRoundTrips) {
    auto inner = std::make_shared<DataValue>();
    inner->value = Variant::scalar(3.5);
    auto diagnostics = std::make_shared<DiagnosticInfo>();
    diagnostics->additional_info = "why";
    const Scalar scalars[] = {
        true,
        std::int8_t{-3},
        std::uint8_t{200},
        std::int16_t{-300},
        std::uint16_t{60000},
        std::int32_t{-70000},
        std::uint32_t{4000000000u},
        std::int64_t{-5000000000},
        std::uint64_t{18446744073709551615u},
        1.25f,
        -2.5,
        UaString{"text"},
        DateTime{132000000000000000},
        sample_guid(),
        ByteString{std::string("\0\1", 2)},
        XmlElement{std::string("<a/>")},
        NodeId{4, std::string("node")},
        ExpandedNodeId{NodeId::numeric(0, 85), std::nullopt, 1},
        StatusCode{0x80AB0000},
        QualifiedName{2, std::string("Name")},
        LocalizedText{std::string("en"), std::string("Hello")},
        ExtensionObject{NodeId::numeric(0, 321), ExtensionObject::Encoding::Binary, std::string("\4\0\0\0abcd", 8)},
        inner,
        diagnostics,
    };
    // Each scalar is round-tripped alone and as a two-element array of its own type;
    // scalar.index() in the messages tells which alternative failed.
    for (const Scalar& scalar : scalars) {
        const Variant single = Variant::scalar(scalar);
        const std::string scalar_bytes = encoded([&](Writer& w) { w.variant(single); });
        Reader r1(scalar_bytes);
        EXPECT_EQ(r1.variant(), single) << "type " << scalar.index();

        Variant array;
        array.type = single.type;
        array.is_array = true;
        array.values = {scalar, scalar};
        const std::string array_bytes = encoded([&](Writer& w) { w.variant(array); });
        Reader r2(array_bytes);
        EXPECT_EQ(r2.variant(), array) << "array of type " << scalar.index();
    }
    // Variant elements are held through shared_ptr and appear only inside an array; a scalar
    // Variant holding a Variant is among the refused inputs below.
    Variant nested;
    nested.type = BuiltinType::Variant;
    nested.is_array = true;
    nested.values = {std::make_shared<Variant>(Variant::scalar(std::int32_t{1}))};
    const std::string nested_bytes = encoded([&](Writer& w) { w.variant(nested); });
    Reader r3(nested_bytes);
    EXPECT_EQ(r3.variant(), nested);
}

// Each input must make variant() throw DecodeError. The array case declares 2147483647 Int32
// elements in a five-byte message, and the string cases declare a length of 16 with two bytes
// present, or a length of -2.
TEST(OpcUaCodec, MalformedInputIsRefusedWithoutHarm) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated Int32", std::string("\x06\x01\x02", 3)},
        {"array count beyond the message", std::string("\x86\xff\xff\xff\x7f", 5)},
        {"unknown variant type", std::string("\x3f", 1)},
        {"scalar variant holding a variant", std::string("\x18\x00", 2)},
        {"string longer than the message", std::string("\x0c\x10\x00\x00\x00"
                                                       "ab",
                                                       7)},
        {"negative string length", std::string("\x0c\xfe\xff\xff\xff", 5)},
        {"unknown node id encoding", std::string("\x11\x07", 2)},
        {"deep nesting", std::string(200, '\x98') + std::string("\x01\x00\x00\x00", 4)},
    };
    for (const auto& c : cases) {
        Reader r(c.bytes);
        EXPECT_THROW((void)r.variant(), DecodeError) << c.what;
    }
}

// Conversions follow double rounding: Int64 9007199254740993 is 2^53 + 1, which no double holds,
// so it rounds to 2^53, and UInt64 max rounds up to 2^64; text, DateTime and StatusCode give
// nullopt even when the text looks numeric.
TEST(OpcUaCodec, VariantConversionToNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Scalar scalar;
        std::optional<double> number;
    } cases[] = {
        {true, 1.0},
        {false, 0.0},
        {std::int8_t{-8}, -8.0},
        {std::uint16_t{65535}, 65535.0},
        {std::int32_t{-2147483647 - 1}, -2147483648.0},
        {std::uint32_t{4294967295u}, 4294967295.0},
        {std::int64_t{9007199254740993}, 9007199254740992.0},
        {std::uint64_t{18446744073709551615u}, 18446744073709551616.0},
        {1.5f, 1.5},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<double>::infinity()},
        {UaString{"12"}, std::nullopt},
        {DateTime{1}, std::nullopt},
        {StatusCode{0}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_double(Variant::scalar(c.scalar)), c.number) << "type " << c.scalar.index();
    }
    // NaN is checked with isnan because it never compares equal to itself.
    EXPECT_TRUE(std::isnan(*to_double(Variant::scalar(nan))));
    EXPECT_EQ(to_double(Variant{}), std::nullopt);
    // Any array gives nullopt, even one holding a single Double.
    Variant array;
    array.type = BuiltinType::Double;
    array.is_array = true;
    array.values = {1.0};
    EXPECT_EQ(to_double(array), std::nullopt);
}

// ns=0 is accepted on input but dropped on output; a string id keeps everything after s=,
// semicolons included; GUID text is read in any case and printed in lowercase; b= carries base64,
// so AQID is bytes 1 2 3.
TEST(OpcUaNodeIdText, ParsesAndPrintsTheStandardNotation) {
    struct Case {
        std::string text;
        NodeId node;
        std::string printed;
    } cases[] = {
        {"i=2258", NodeId::numeric(0, 2258), "i=2258"},
        {"ns=0;i=84", NodeId::numeric(0, 84), "i=84"},
        {"ns=2;s=Line 1;Speed", NodeId{2, std::string("Line 1;Speed")}, "ns=2;s=Line 1;Speed"},
        {"ns=1;s=", NodeId{1, std::string()}, "ns=1;s="},
        {"ns=3;g=72962B91-FA75-4AE6-8D28-B404DC7DAF63", NodeId{3, sample_guid()},
         "ns=3;g=72962b91-fa75-4ae6-8d28-b404dc7daf63"},
        {"ns=4;b=AQID", NodeId{4, ByteString{std::string("\1\2\3")}}, "ns=4;b=AQID"},
        {"b=AQ==", NodeId{0, ByteString{std::string("\1")}}, "b=AQ=="},
        {"ns=65535;i=4294967295", NodeId::numeric(65535, 4294967295u), "ns=65535;i=4294967295"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_node_id(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.node) << c.text;
        EXPECT_EQ(to_string(*parsed), c.printed);
    }
}

TEST(OpcUaNodeIdText, RefusesWhatIsNoNodeId) {
    // Refused: empty values, signs, trailing characters, values past the 32-bit or 16-bit range,
    // surrounding spaces, a namespace with no identifier, unknown or uppercase prefixes, malformed
    // GUID groups, base64 of bad length, padding or characters, and the nsu= form.
    for (const char* text : {"",
                             "i=",
                             "i=-1",
                             "i=+1",
                             "i=12x",
                             "i=4294967296",
                             " i=1",
                             "i=1 ",
                             "ns=1;",
                             "ns=x;i=1",
                             "ns=65536;i=1",
                             "ns=1",
                             "x=1",
                             "I=1",
                             "g=72962B91-FA75-4AE6-8D28-B404DC7DAF6",
                             "g=72962B91FA75-4AE6-8D28-B404DC7DAF630",
                             "b=A",
                             "b=A===",
                             "b=*AAA",
                             "nsu=urn:x;i=1"}) {
        EXPECT_FALSE(parse_node_id(text)) << text;
    }
}

// Only the high 16 bits choose the name, so 0x80340400 is still BadNodeIdUnknown; a code with no
// name prints as 0x and eight uppercase hex digits.
TEST(OpcUaStatusNames, NamesCodesAndIgnoresInfoBits) {
    struct Case {
        std::uint32_t code;
        const char* name;
    } cases[] = {
        {0x00000000, "Good"},
        {0x80340000, "BadNodeIdUnknown"},
        {0x80330000, "BadNodeIdInvalid"},
        {0x803B0000, "BadNotWritable"},
        {0x804A0000, "BadContinuationPointInvalid"},
        {0x80790000, "BadNoSubscription"},
        {0x80250000, "BadSessionIdInvalid"},
        {0x80560000, "BadTooManySessions"},
        {0x40920000, "UncertainInitialValue"},
        {0x00A50000, "GoodNoData"},
        {0x80340400, "BadNodeIdUnknown"},
        {0x811E0000, "BadEdited_OutOfRange_DominantValueChanged_DependentValueChanged"},
        {0x80FF0000, "0x80FF0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(status_name(StatusCode{c.code}), c.name);
}

// Without a port, or with an empty one, 4840 is used; brackets around an IPv6 host are removed and
// any path is ignored.
TEST(OpcUaEndpointUrl, SplitsHostAndPort) {
    struct Case {
        std::string url;
        std::string host;
        std::uint16_t port;
    } cases[] = {
        {"opc.tcp://127.0.0.1:4841", "127.0.0.1", 4841},
        {"opc.tcp://plc-7/UA/Server", "plc-7", 4840},
        {"opc.tcp://[::1]:48010/path", "::1", 48010},
        {"opc.tcp://host:", "host", 4840},
    };
    for (const auto& c : cases) {
        auto address = parse_endpoint_url(c.url);
        ASSERT_TRUE(address) << c.url << ": " << address.error().text();
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port, c.port);
    }
    for (const char* bad : {"", "http://host:4840", "opc.tcp://", "opc.tcp://:4840", "opc.tcp://host:99999",
                            "opc.tcp://host:x", "opc.tcp://[::1"}) {
        auto address = parse_endpoint_url(bad);
        ASSERT_FALSE(address) << bad;
        EXPECT_TRUE(address.error().text().starts_with("BadTcpEndpointUrlInvalid: ")) << address.error().text();
    }
}

// The size field 2d is 45: 8 header bytes, 20 bytes of version and four limits, 4 bytes of URL
// length and 13 URL bytes; 8192 = 0x2000 appears little-endian as 00 20 00 00.
TEST(OpcUaFraming, HelloCarriesLimitsAndUrl) {
    const std::string hello = encode_hello(TransportLimits{8192, 8192, 0, 0}, "opc.tcp://h:1");
    EXPECT_EQ(hex(hello),
              "48 45 4c 46 2d 00 00 00 00 00 00 00 00 20 00 00 00 20 00 00 00 00 00 00 00 00 00 00 "
              "0d 00 00 00 6f 70 63 2e 74 63 70 3a 2f 2f 68 3a 31");
}

TEST(OpcUaFraming, AcknowledgeAndErrorFrames) {
    // After the 8-byte header come version 0, receive buffer 4096 (00 10 00 00), send buffer 8192,
    // max message size 1048576 (00 00 10 00) and max chunk count 8, for 28 bytes in all as the
    // header states.
    const std::string ack(
        "ACKF\x1c\0\0\0"
        "\0\0\0\0"
        "\0\x10\0\0"
        "\0\x20\0\0"
        "\0\0\x10\0"
        "\x08\0\0\0",
        28);
    auto limits = decode_acknowledge(ack);
    ASSERT_TRUE(limits) << limits.error().text();
    EXPECT_EQ(limits->receive_buffer_size, 4096u);
    EXPECT_EQ(limits->send_buffer_size, 8192u);
    EXPECT_EQ(limits->max_message_size, 1048576u);
    EXPECT_EQ(limits->max_chunk_count, 8u);

    // An ERR frame becomes an error made of the status name and the reason: bytes 00 00 7e 80 read
    // as 0x807e0000, then reason length 5 and "nope!".
    const std::string err(
        "ERRF\x15\0\0\0"
        "\0\0\x7e\x80"
        "\x05\0\0\0"
        "nope!",
        21);
    auto refused = decode_acknowledge(err);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "BadTcpMessageTypeInvalid: nope!");
}

// The body is 5000 bytes of i * 7 cut to a byte, so a chunk placed wrong changes the result.
// Frames must stay within 1024 bytes and carry sequence numbers from 100 upward, and the state
// must end at 100 plus the frame count; the assembler gives an empty optional until the last
// chunk.
TEST(OpcUaFraming, LongMessagesTravelInChunksAndReassemble) {
    std::string body;
    for (int i = 0; i < 5000; ++i) body.push_back(static_cast<char>(i * 7));
    ChunkingState state{9, 4, 100};
    const auto frames = encode_chunks("MSG", state, 77, body, 1024);
    ASSERT_GT(frames.size(), 5u);
    EXPECT_EQ(state.next_sequence_number, 100 + frames.size());

    MessageAssembler assembler(TransportLimits{});
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_LE(frames[i].size(), 1024u);
        auto chunk = decode_chunk(frames[i]);
        ASSERT_TRUE(chunk) << chunk.error().text();
        EXPECT_EQ(chunk->channel_id, 9u);
        EXPECT_EQ(chunk->token_id, 4u);
        EXPECT_EQ(chunk->sequence_number, 100 + i);
        auto message = assembler.add(std::move(*chunk));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->has_value(), i + 1 == frames.size());
        if (*message) {
            EXPECT_EQ((*message)->request_id, 77u);
            EXPECT_EQ((*message)->body, body);
        }
    }
}

// An abort chunk of type A for request 5 ends the message the first chunk began; the assembler
// returns a finished message whose aborted field holds the status name and "full", not an error.
TEST(OpcUaFraming, AbortedMessageReportsTheServersReason) {
    ChunkingState state{1, 1, 1};
    auto first = decode_chunk(encode_chunks("MSG", state, 5, std::string(3000, 'x'), 1024).front());
    ASSERT_TRUE(first);
    MessageAssembler assembler(TransportLimits{});
    ASSERT_TRUE(assembler.add(std::move(*first)));
    Chunk abort{"MSG",
                'A',
                1,
                1,
                9,
                5,
                std::string("\0\0\x80\x80\x04\0\0\0"
                            "full",
                            12)};
    auto aborted = assembler.add(abort);
    ASSERT_TRUE(aborted);
    ASSERT_TRUE(*aborted);
    EXPECT_EQ((*aborted)->aborted, "BadTcpMessageTooLarge: full");
}

TEST(OpcUaFraming, TooManyChunksBreakTheConnection) {
    ChunkingState state{1, 1, 1};
    const auto frames = encode_chunks("MSG", state, 5, std::string(5000, 'x'), 1024);
    // A limit of 3 chunks is too few for 5000 bytes in 1024-byte frames, so the loop stops at the
    // assembler's first error.
    MessageAssembler assembler(TransportLimits{65535, 65535, 0, 3});
    Result<std::optional<AssembledMessage>> outcome = std::optional<AssembledMessage>{};
    for (const auto& frame : frames) {
        outcome = assembler.add(*decode_chunk(frame));
        if (!outcome) break;
    }
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().text().starts_with("BadTcpMessageTooLarge")) << outcome.error().text();
}

// Responses are built by hand: type id, then a header of timestamp, request handle, service
// result, diagnostics mask 0, a null string table and an empty extension object; type ids 397 and
// 634 decode as ServiceFault and ReadResponse, and cutting 3 bytes gives BadDecodingError.
TEST(OpcUaServices, ServiceFaultAndReadResponseDecode) {
    Writer fault;
    fault.node_id(NodeId::numeric(0, 397));
    fault.date_time({});
    fault.u32(12);
    fault.status_code({0x80250000});
    fault.u8(0);
    fault.i32(-1);
    fault.extension_object({});
    auto decoded = decode_response(fault.bytes());
    ASSERT_TRUE(decoded) << decoded.error().text();
    ASSERT_TRUE(std::holds_alternative<ServiceFault>(*decoded));
    EXPECT_EQ(header_of(*decoded).request_handle, 12u);
    EXPECT_EQ(status_name(header_of(*decoded).service_result), "BadSessionIdInvalid");

    Writer read;
    read.node_id(NodeId::numeric(0, 634));
    read.date_time({});
    read.u32(1);
    read.status_code({});
    read.u8(0);
    read.i32(0);
    read.extension_object({});
    read.i32(1);
    DataValue value;
    value.value = Variant::scalar(2.5);
    read.data_value(value);
    read.i32(-1);
    auto response = decode_response(read.bytes());
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(std::get<ReadResponse>(*response).results, std::vector<DataValue>{value});

    auto truncated = decode_response(read.bytes().substr(0, read.size() - 3));
    ASSERT_FALSE(truncated);
    EXPECT_TRUE(truncated.error().text().starts_with("BadDecodingError: "));
}

}  // namespace
