/*
 * Encodes and decodes opc.tcp frames: the Hello/Acknowledge handshake, Error frames, and the
 * OPN/MSG/CLO chunks of security policy None. Every frame begins with an 8-byte header: a 3-letter
 * type, a chunk-type byte and a 32-bit total size. Writers leave the size at zero, and
 * finish_frame fills it in once the frame is complete. Decoders run inside decoding(), which turns
 * a DecodeError thrown while reading into a BadDecodingError result. encode_chunks splits an
 * outgoing body and advances the caller's ChunkingState, while MessageAssembler joins incoming
 * chunks per request id within the negotiated limits.
 */
#include "opcua/framing.h"

#include <algorithm>

#include "opcua/binary.h"
#include "opcua/services.h"
#include "opcua/status_codes.h"

namespace opcua {
namespace {

constexpr std::uint32_t protocol_version = 0;
constexpr std::size_t sequence_header_size = 8;
// The frame header plus the secure channel id and the token id of a symmetric security header: 8 +
// 4 + 4 = 16 bytes.
constexpr std::size_t symmetric_prefix_size = message_header_size + 4 + 4;  // + channel id + token id
constexpr std::size_t max_endpoint_url_length = 4096;

std::string bad(std::string_view name, std::string_view detail) {
    return std::string(name) + ": " + std::string(detail);
}

// Returns decode's value, or turns a DecodeError escaping from it into a 'BadDecodingError: …'
// error, so callers get a Result instead of an exception.
template <class F>
auto decoding(F&& decode) -> Result<decltype(decode())> {
    try {
        return decode();
    } catch (const DecodeError& error) {
        return AppError::other(bad("BadDecodingError", error.what));
    }
}

void write_message_header(Writer& w, std::string_view type, char chunk_type) {
    w.raw(type);
    w.u8(static_cast<std::uint8_t>(chunk_type));
    w.u32(0);  // size, patched at the end
}

std::string finish_frame(Writer&& w) {
    // The size field sits at offset 4, after the three type letters and the chunk-type byte. It
    // counts the whole frame, header included.
    w.patch_u32(4, static_cast<std::uint32_t>(w.size()));
    return std::move(w).bytes();
}

// The status code and reason text that Error frames and aborted chunks carry.
std::string describe_status_and_reason(std::string_view body, std::string_view fallback) {
    auto described = decoding([&] {
        Reader r(body);
        const StatusCode code = r.status_code();
        const UaString reason = r.string();
        return bad(status_name(code), reason.value_or(std::string(fallback)));
    });
    // If the body is too short to hold a status and a reason, the BadDecodingError text is
    // returned in place of a description. A null reason falls back to the given text.
    return described ? *described : described.error().text();
}

bool is_secure_type(std::string_view type) { return type == "OPN" || type == "MSG" || type == "CLO"; }

}  // namespace

Result<MessageHeader> decode_message_header(std::string_view bytes) {
    return decoding([&] {
        Reader r(bytes);
        MessageHeader header;
        header.type = std::string(r.raw(3));
        header.chunk_type = static_cast<char>(r.u8());
        header.size = r.u32();
        // The size counts the header itself, so any value below 8 cannot be a real frame.
        if (header.size < message_header_size) throw DecodeError{"frame size below its header"};
        return header;
    });
}

std::string encode_hello(const TransportLimits& limits, std::string_view endpoint_url) {
    Writer w;
    write_message_header(w, "HEL", 'F');
    w.u32(protocol_version);
    w.u32(limits.receive_buffer_size);
    w.u32(limits.send_buffer_size);
    w.u32(limits.max_message_size);
    w.u32(limits.max_chunk_count);
    // Endpoint URLs longer than 4096 bytes are cut to that length.
    w.string(endpoint_url.substr(0, max_endpoint_url_length));
    return finish_frame(std::move(w));
}

Result<TransportLimits> decode_acknowledge(std::string_view frame) {
    auto header = decode_message_header(frame);
    if (!header) return header.error();
    // An Error frame sent in place of the Acknowledge is checked before the type test, so the
    // server's own status and reason reach the caller.
    if (header->type == "ERR") return AppError::other(describe_error_frame(frame));
    if (header->type != "ACK") return AppError::other(bad("BadTcpMessageTypeInvalid", "expected an acknowledge"));
    return decoding([&] {
        Reader r(frame.substr(message_header_size));
        (void)r.u32();  // protocol version
        TransportLimits limits;
        limits.receive_buffer_size = r.u32();
        limits.send_buffer_size = r.u32();
        limits.max_message_size = r.u32();
        limits.max_chunk_count = r.u32();
        return limits;
    });
}

std::string describe_error_frame(std::string_view frame) {
    // std::min keeps substr in range for frames shorter than the header. Such a frame yields an
    // empty body and therefore the BadDecodingError text.
    return describe_status_and_reason(frame.substr(std::min(frame.size(), message_header_size)),
                                      "the server closed the connection");
}

Result<Chunk> decode_chunk(std::string_view frame) {
    return decoding([&] {
        Reader r(frame);
        Chunk chunk;
        chunk.type = std::string(r.raw(3));
        // Only OPN, MSG and CLO frames are chunks; any other type is rejected here.
        if (!is_secure_type(chunk.type)) throw DecodeError{"not a secure-conversation message: " + chunk.type};
        chunk.chunk_type = static_cast<char>(r.u8());
        if (chunk.chunk_type != 'F' && chunk.chunk_type != 'C' && chunk.chunk_type != 'A') {
            throw DecodeError{"unknown chunk type"};
        }
        // The declared size must equal the number of bytes given, so the caller has to pass
        // exactly one whole frame.
        if (r.u32() != frame.size()) throw DecodeError{"frame size mismatch"};
        chunk.channel_id = r.u32();
        if (chunk.type == "OPN") {
            const UaString policy = r.string();
            // Only policy None is accepted. The sender certificate and receiver thumbprint that
            // follow are read and dropped.
            if (policy != std::string(security_policy_none)) throw DecodeError{"unsupported security policy"};
            (void)r.byte_string();  // sender certificate
            (void)r.byte_string();  // receiver thumbprint
        } else {
            chunk.token_id = r.u32();
        }
        chunk.sequence_number = r.u32();
        chunk.request_id = r.u32();
        // The rest of the frame, after the sequence number and request id, is this chunk's share
        // of the message body.
        chunk.body = std::string(r.raw(r.remaining()));
        return chunk;
    });
}

std::vector<std::string> encode_chunks(std::string_view type, ChunkingState& state, std::uint32_t request_id,
                                       std::string_view body, std::uint32_t max_chunk_size) {
    // The OPN security header is larger than the symmetric one; size chunks for the larger.
    const std::size_t overhead = symmetric_prefix_size + sequence_header_size + 64;
    // Example: max_chunk_size 65535 leaves 65535 - (16 + 8 + 64) = 65447 body bytes per chunk. A
    // limit of 88 or less falls back to 1024.
    const std::size_t room = max_chunk_size > overhead ? max_chunk_size - overhead : 1024;
    std::vector<std::string> frames;
    std::size_t offset = 0;
    // A do-while, so that an empty body still produces one final frame.
    do {
        const std::size_t length = std::min(room, body.size() - offset);
        // Only the frame that reaches the end of the body is marked 'F'. Example: a 100000-byte
        // body with room 65447 yields a 'C' frame of 65447 bytes, then an 'F' frame of 34553.
        const bool last = offset + length == body.size();
        Writer w;
        write_message_header(w, type, last ? 'F' : 'C');
        w.u32(state.channel_id);
        if (type == "OPN") {
            w.string(security_policy_none);
            w.byte_string({});
            w.byte_string({});
        } else {
            w.u32(state.token_id);
        }
        // Every frame, intermediate ones included, takes the next sequence number from the shared
        // state. Frames must therefore be sent in the order they are encoded.
        w.u32(state.next_sequence_number);
        // Sequence numbers wrap to a small value before they would overflow.
        state.next_sequence_number = state.next_sequence_number >= 0xFFFFFBFFu ? 1 : state.next_sequence_number + 1;
        w.u32(request_id);
        w.raw(body.substr(offset, length));
        frames.push_back(finish_frame(std::move(w)));
        offset += length;
    } while (offset < body.size());
    return frames;
}

// Chunks are matched to an unfinished message by request id alone, so chunks of different messages
// may interleave.
Result<std::optional<AssembledMessage>> MessageAssembler::add(Chunk chunk) {
    auto partial = std::find_if(partials_.begin(), partials_.end(),
                                [&](const Partial& p) { return p.request_id == chunk.request_id; });
    // An abort discards anything collected for the request. It returns a message with an empty
    // body, with the decoded status and reason placed in aborted.
    if (chunk.chunk_type == 'A') {
        if (partial != partials_.end()) partials_.erase(partial);
        AssembledMessage aborted{std::move(chunk.type), chunk.request_id, {}, std::nullopt};
        aborted.aborted = describe_status_and_reason(chunk.body, "the server aborted the response");
        return std::optional(std::move(aborted));
    }
    if (partial == partials_.end()) {
        // The first chunk of a request fixes the message type kept for it.
        partials_.push_back({chunk.request_id, chunk.type, {}, 0});
        partial = std::prev(partials_.end());
    }
    partial->body += chunk.body;
    ++partial->chunks;
    // A zero limit means no limit. Both checks include the chunk just added, so a message of
    // exactly max_chunk_count chunks is still accepted.
    const bool too_many = limits_.max_chunk_count != 0 && partial->chunks > limits_.max_chunk_count;
    const bool too_large = limits_.max_message_size != 0 && partial->body.size() > limits_.max_message_size;
    if (too_many || too_large)
        return AppError::other(bad("BadTcpMessageTooLarge", "the server's response exceeds our limits"));
    // An intermediate chunk returns an empty optional, because there is nothing to hand on yet.
    if (chunk.chunk_type == 'C') return std::optional<AssembledMessage>{};
    AssembledMessage message{std::move(partial->type), partial->request_id, std::move(partial->body), std::nullopt};
    // Erasing the finished entry lets the same request id start a new message later.
    partials_.erase(partial);
    return std::optional(std::move(message));
}

}  // namespace opcua
