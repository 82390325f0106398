#pragma once
// The children of one node of an OPC UA server's address space, for the node picker.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/result.h"
#include "json/json.h"
#include "opcua/types.h"

// One child of a browsed node.
struct OpcUaNodeInfo {
    std::string node_id;                   // text notation, without "ns=0;"
    std::string browse_name;               // "{namespace}:{name}", "[null]" for a null name
    std::string display_name;              // the text, "[null]" for a null text
    std::string node_class;                // "Object", "Variable", …
    std::optional<std::string> data_type;  // Variables only
    bool has_children = false;
    bool operator==(const OpcUaNodeInfo&) const = default;
};

constexpr auto json_schema(json::Tag<OpcUaNodeInfo>) {
    return json::record<OpcUaNodeInfo>("OpcUaNodeInfo", json::required("nodeId", &OpcUaNodeInfo::node_id),
                                       json::required("browseName", &OpcUaNodeInfo::browse_name),
                                       json::required("displayName", &OpcUaNodeInfo::display_name),
                                       json::required("nodeClass", &OpcUaNodeInfo::node_class),
                                       json::nullable("dataType", &OpcUaNodeInfo::data_type),
                                       json::required("hasChildren", &OpcUaNodeInfo::has_children));
}

namespace comm {

// Lists the children of parent on the server at endpoint (used exactly as given) through a
// session of its own, within 15 s for everything, the connection included.
asio::awaitable<Result<std::vector<OpcUaNodeInfo>>> browse_nodes(std::string endpoint, opcua::NodeId parent,
                                                                 std::optional<std::filesystem::path> cert_dir);

// The parent node as the user typed it: trimmed, in the text notation, with an identifier of
// at least one character; otherwise an Other error that names the text.
[[nodiscard]] Result<opcua::NodeId> parse_parent_node_id(const std::string& typed);

}  // namespace comm
