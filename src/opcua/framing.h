#pragma once
// The opc.tcp framing: Hello/Acknowledge/Error and the secure-conversation chunks of
// security policy None. Pure functions over bytes; the socket work is in channel.cpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "opcua/types.h"

namespace opcua {

inline constexpr std::size_t message_header_size = 8;

struct TransportLimits {
    std::uint32_t receive_buffer_size = 65535;
    std::uint32_t send_buffer_size = 65535;
    std::uint32_t max_message_size = 16 * 1024 * 1024;
    std::uint32_t max_chunk_count = 512;
};

struct MessageHeader {
    std::string type;  // "HEL", "ACK", "ERR", "OPN", "MSG", "CLO", "RHE"
    char chunk_type = 'F';
    std::uint32_t size = 0;
};

// Header of the next frame, once at least its eight bytes are there.
[[nodiscard]] Result<MessageHeader> decode_message_header(std::string_view bytes);

[[nodiscard]] std::string encode_hello(const TransportLimits& limits, std::string_view endpoint_url);
// The server's limits from an Acknowledge frame, or the reason given by an Error frame.
[[nodiscard]] Result<TransportLimits> decode_acknowledge(std::string_view frame);
// "BadXxx: reason" from an Error frame.
[[nodiscard]] std::string describe_error_frame(std::string_view frame);

struct Chunk {
    std::string type;       // "OPN", "MSG" or "CLO"
    char chunk_type = 'F';  // 'F' final, 'C' intermediate, 'A' abort
    std::uint32_t channel_id = 0;
    std::uint32_t token_id = 0;  // symmetric chunks only
    std::uint32_t sequence_number = 0;
    std::uint32_t request_id = 0;
    std::string body;
};

[[nodiscard]] Result<Chunk> decode_chunk(std::string_view frame);

struct ChunkingState {
    std::uint32_t channel_id = 0;
    std::uint32_t token_id = 0;
    std::uint32_t next_sequence_number = 1;
};

// Splits one message body into frames no larger than max_chunk_size, consuming sequence
// numbers; OPN frames carry the asymmetric header of policy None.
[[nodiscard]] std::vector<std::string> encode_chunks(std::string_view type, ChunkingState& state,
                                                     std::uint32_t request_id, std::string_view body,
                                                     std::uint32_t max_chunk_size);

struct AssembledMessage {
    std::string type;
    std::uint32_t request_id = 0;
    std::string body;
    // Set when the sender aborted the message: the error it gave instead of a body.
    std::optional<std::string> aborted;
};

// Collects the chunks of each request id until its final chunk arrives.
class MessageAssembler {
public:
    explicit MessageAssembler(TransportLimits limits) : limits_(limits) {}

    // A complete message, none while chunks are still missing, or an error that breaks the
    // connection (limits exceeded).
    [[nodiscard]] Result<std::optional<AssembledMessage>> add(Chunk chunk);

private:
    struct Partial {
        std::uint32_t request_id = 0;
        std::string type;
        std::string body;
        std::uint32_t chunks = 0;
    };
    TransportLimits limits_;
    std::vector<Partial> partials_;
};

}  // namespace opcua
