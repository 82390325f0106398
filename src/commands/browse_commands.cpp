// Listing the children of one node of an OPC UA server for the page's node picker.

#include <string>
#include <string_view>

#include "comm/opcua/browse.h"
#include "commands/bodies.h"
#include "commands/reply.h"
#include "lib.h"
#include "opcua/node_id_text.h"
#include "opcua/status_codes.h"
#include "text.h"

namespace commands {
namespace {

constexpr opcua::StatusCode bad_node_id_invalid{0x80330000};

// What follows "i=", "s=", "g=" or "b=" (after an optional "ns=N;").
std::string_view identifier_of(std::string_view node_id) {
    if (node_id.starts_with("ns=")) {
        const auto separator = node_id.find(';');
        if (separator != std::string_view::npos) node_id.remove_prefix(separator + 1);
    }
    return node_id.size() > 2 ? node_id.substr(2) : std::string_view();
}

// The parent as typed by the user: trimmed, and with an identifier of at least one character,
// which the client's own reader does not insist on for strings and byte strings.
Result<opcua::NodeId> parent_node(const std::string& typed) {
    const std::string_view trimmed = text::trim_white_space(typed);
    std::optional<opcua::NodeId> parsed = opcua::parse_node_id(trimmed);
    if (!parsed || identifier_of(trimmed).empty())
        return AppError::other("invalid node id '" + typed + "': " + opcua::status_name(bad_node_id_invalid));
    return std::move(*parsed);
}

}  // namespace

asio::awaitable<CommandReply> browse_opcua_nodes(AppState& app, Arguments& args) {
    auto endpoint = args.required<std::string>("endpoint");
    auto parent_node_id = args.required<std::string>("parentNodeId");
    if (!args) co_return args.rejection();

    Result<opcua::NodeId> parent = parent_node(*parent_node_id);
    if (!parent) co_return rejection_of(parent.error());
    // browse_nodes bounds the whole browse, the connection included, by its own time limit.
    auto browse = comm::browse_nodes(std::move(*endpoint), std::move(*parent), app.data_dir / "pki");
    Result<std::vector<OpcUaNodeInfo>> children = co_await std::move(browse);
    co_return reply_with(children);
}

}  // namespace commands
