#pragma once
// The text notation of node ids: "ns=2;s=Line1", "i=2258", "g=…", "b=…".

#include <optional>
#include <string>
#include <string_view>

#include "opcua/types.h"

namespace opcua {

// Parses the text exactly as given (no trimming); none when it is not a node id.
std::optional<NodeId> parse_node_id(std::string_view text);

// "ns=N;" only for a non-zero namespace, GUIDs in lower case, byte strings in Base64.
std::string to_string(const NodeId& node);

std::string format_guid(const Guid& guid);
std::string encode_base64(std::string_view bytes);
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace opcua
