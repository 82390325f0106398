// Feeds arbitrary bytes, as if a server sent them, through the whole receive path of the
// OPC UA client: frame headers, Acknowledge/Error frames, chunk decoding, reassembly and the
// response decoder.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "opcua/framing.h"
#include "opcua/services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    opcua::MessageAssembler assembler(opcua::TransportLimits{65535, 65535, 1 << 20, 16});
    while (bytes.size() >= opcua::message_header_size) {
        auto header = opcua::decode_message_header(bytes);
        if (!header || header->size > bytes.size()) break;
        const std::string_view frame = bytes.substr(0, header->size);
        bytes.remove_prefix(header->size);
        if (header->type == "ACK" || header->type == "ERR") {
            (void)opcua::decode_acknowledge(frame);
            continue;
        }
        auto chunk = opcua::decode_chunk(frame);
        if (!chunk) continue;
        auto message = assembler.add(std::move(*chunk));
        if (!message) break;
        if (*message && !(*message)->aborted) (void)opcua::decode_response((*message)->body);
    }
    return 0;
}
