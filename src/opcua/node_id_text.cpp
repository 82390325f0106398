/*
 * Converts node ids to and from the text form 'ns=N;X=value', where X is i (decimal), s (string
 * taken verbatim), g (GUID as 8-4-4-4-12 hex) or b (Base64 bytes). Parsing is strict: any stray
 * character, sign, wrong length or out-of-range number makes the helpers return nothing rather
 * than throw. to_string writes the same notation that parse_node_id reads, printing hex in lower
 * case and omitting namespace 0.
 */
#include "opcua/node_id_text.h"

#include <charconv>
#include <cstdio>

namespace opcua {
namespace {

constexpr std::string_view base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

template <class Number>
std::optional<Number> parse_decimal(std::string_view text) {
    Number value{};
    // A leading sign is refused outright, so only bare digits pass. from_chars then fails on
    // overflow, e.g. 'ns=70000;' for the 16-bit namespace.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

template <class Number>
std::optional<Number> parse_hex(std::string_view text) {
    // The width is fixed at two hex digits per byte of Number, e.g. 8 for a 32-bit field, so a
    // short group such as '1a' is refused.
    if (text.size() != sizeof(Number) * 2) return std::nullopt;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<Guid> parse_guid(std::string_view text) {
    // The 36-character length and the dash positions are checked first, so the substr calls below
    // stay in range.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    const auto d1 = parse_hex<std::uint32_t>(text.substr(0, 8));
    const auto d2 = parse_hex<std::uint16_t>(text.substr(9, 4));
    const auto d3 = parse_hex<std::uint16_t>(text.substr(14, 4));
    if (!d1 || !d2 || !d3) return std::nullopt;
    Guid guid{*d1, *d2, *d3, {}};
    // The fourth and fifth groups together hold the 16 hex digits of the eight data4 bytes, two
    // digits per byte.
    const std::string tail = std::string(text.substr(19, 4)) + std::string(text.substr(24, 12));
    for (std::size_t i = 0; i < 8; ++i) {
        const auto byte = parse_hex<std::uint8_t>(std::string_view(tail).substr(i * 2, 2));
        if (!byte) return std::nullopt;
        guid.data4[i] = *byte;
    }
    return guid;
}

int base64_value(char c) {
    const auto position = base64_alphabet.find(c);
    // -1 marks a character outside the alphabet, '=' included, and the decoder rejects it.
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    // Only padded Base64 is accepted, so the length must be a multiple of 4.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int padding = 0;
        // Padding is honoured only in the last group. An '=' anywhere earlier fails as a
        // non-alphabet character.
        if (i + 4 == text.size()) {
            if (text[i + 3] == '=') padding = 1;
            if (text[i + 2] == '=') {
                // An '=' in the third place without one in the fourth is malformed.
                if (padding == 0) return std::nullopt;
                padding = 2;
            }
        }
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            // Padding positions count as zero bits, so the group still fills 24 bits. With one '='
            // only the top two bytes are kept; with two, only the top byte.
            const bool is_padding = j >= 4 - static_cast<std::size_t>(padding);
            const int value = is_padding ? 0 : base64_value(text[i + j]);
            if (value < 0) return std::nullopt;
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        bytes.push_back(static_cast<char>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<char>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<char>(group));
    }
    return bytes;
}

std::string encode_base64(std::string_view bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // count is 1 to 3, the bytes in this group; missing bytes are filled with zero bits.
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            group = (group << 8) | (j < count ? static_cast<std::uint8_t>(bytes[i + j]) : 0u);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            // count + 1 characters carry data and the rest are '='. One byte gives two characters
            // plus '==', and two bytes give three characters plus '='.
            text.push_back(j <= count ? base64_alphabet[(group >> (18 - 6 * j)) & 0x3F] : '=');
        }
    }
    return text;
}

std::optional<NodeId> parse_node_id(std::string_view text) {
    NodeId node;
    if (text.starts_with("ns=")) {
        const auto separator = text.find(';');
        if (separator == std::string_view::npos) return std::nullopt;
        // The text between 'ns=' and the first ';' must be a decimal that fits in 16 bits.
        const auto ns = parse_decimal<std::uint16_t>(text.substr(3, separator - 3));
        if (!ns) return std::nullopt;
        node.namespace_index = *ns;
        text.remove_prefix(separator + 1);
    }
    // What remains must be a type letter followed by '='.
    if (text.size() < 2 || text[1] != '=') return std::nullopt;
    const std::string_view body = text.substr(2);
    switch (text[0]) {
    case 'i': {
        const auto number = parse_decimal<std::uint32_t>(body);
        if (!number) return std::nullopt;
        node.identifier = *number;
        return node;
    }
    // A string identifier takes the rest verbatim, including any further ';' or '='.
    case 's': node.identifier = std::string(body); return node;
    case 'g': {
        const auto guid = parse_guid(body);
        if (!guid) return std::nullopt;
        node.identifier = *guid;
        return node;
    }
    case 'b': {
        auto bytes = decode_base64(body);
        if (!bytes) return std::nullopt;
        node.identifier = ByteString{std::move(bytes)};
        return node;
    }
    default: return std::nullopt;
    }
}

std::string format_guid(const Guid& guid) {
    // 32 hex digits, four dashes and the terminating NUL fill the 37 bytes exactly.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", guid.data1, guid.data2,
                  guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                  guid.data4[6], guid.data4[7]);
    return text;
}

std::string to_string(const NodeId& node) {
    std::string text;
    // Namespace 0 is left implicit, which matches parse_node_id, where the 'ns=' part is optional.
    if (node.namespace_index != 0) text = "ns=" + std::to_string(node.namespace_index) + ";";
    std::visit(
        [&text](const auto& id) {
            using T = std::decay_t<decltype(id)>;
            // The last branch handles byte strings; a null byte string prints as a bare 'b='.
            if constexpr (std::is_same_v<T, std::uint32_t>) text += "i=" + std::to_string(id);
            else if constexpr (std::is_same_v<T, std::string>) text += "s=" + id;
            else if constexpr (std::is_same_v<T, Guid>) text += "g=" + format_guid(id);
            else text += "b=" + encode_base64(id.bytes.value_or(""));
        },
        node.identifier);
    return text;
}

}  // namespace opcua
