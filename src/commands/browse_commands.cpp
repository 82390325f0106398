// Listing the children of one node of an OPC UA server for the page's node picker.

#include <string>

#include "comm/opcua/browse.h"
#include "commands/bodies.h"
#include "commands/reply.h"
#include "commands/state.h"

namespace commands {

asio::awaitable<CommandReply> browse_opcua_nodes(AppState& app, Arguments& args) {
    auto endpoint = args.required<std::string>("endpoint");
    auto parent_node_id = args.required<std::string>("parentNodeId");
    if (!args) co_return args.rejection();

    Result<opcua::NodeId> parent = comm::parse_parent_node_id(*parent_node_id);
    if (!parent) co_return rejection_of(parent.error());
    // browse_nodes bounds the whole browse, the connection included, by its own time limit.
    auto browse = comm::browse_nodes(std::move(*endpoint), std::move(*parent), app.data_dir / "pki");
    Result<std::vector<OpcUaNodeInfo>> children = co_await std::move(browse);
    co_return reply_with(children);
}

}  // namespace commands
