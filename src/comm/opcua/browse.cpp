/*
 * Lists the children of one node for the node picker. browse_nodes spawns run_browse as a detached
 * task and waits on the shared BrowseOutcome for at most browse_limit. run_browse connects,
 * browses and disconnects, then stores the result and signals done under the mutex. In the
 * session, browse_children takes the forward references from browse_level, probes each child with
 * has_children, and reads the data types of the Variable children in one request. It then merges
 * these into OpcUaNodeInfo values. parse_parent_node_id turns typed text into the parent id.
 */
#include "comm/opcua/browse.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "base/utf8.h"
#include "comm/opcua/connect.h"
#include "opcua/data_type_names.h"
#include "opcua/node_id_text.h"
#include "opcua/status_codes.h"
#include "runtime/cancellation.h"
#include "runtime/race.h"

namespace comm {
namespace {

using namespace std::chrono_literals;
using opcua::BrowseResult;
using opcua::ReferenceDescription;

// One limit covers connect, browse and disconnect together, because done is set only after
// connect_and_browse has returned.
constexpr auto browse_limit = 15s;
// Caps the BrowseNext loop, so a server that keeps sending continuation points cannot hold the
// browse open forever.
constexpr int max_browse_next_requests = 256;
// The node class value of a Variable, the same as case 2 in node_class_name.
constexpr std::int32_t variable_class = 2;
// This status and the next one do not make browse_level fail.
constexpr std::uint32_t bad_not_writable = 0x803B0000;
constexpr std::uint32_t bad_continuation_point_invalid = 0x804A0000;
constexpr opcua::StatusCode bad_node_id_invalid{0x80330000};

// What follows "i=", "s=", "g=" or "b=" (after an optional "ns=N;").
std::string_view identifier_of(std::string_view node_id) {
    // "ns=2;s=Motor" becomes "s=Motor" and then "Motor"; a bare "s=" gives an empty identifier.
    if (node_id.starts_with("ns=")) {
        const auto separator = node_id.find(';');
        if (separator != std::string_view::npos) node_id.remove_prefix(separator + 1);
    }
    return node_id.size() > 2 ? node_id.substr(2) : std::string_view();
}

bool has_continuation_point(const BrowseResult& result) {
    // A null byte string and an empty one both mean there is no continuation point.
    return result.continuation_point.bytes && !result.continuation_point.bytes->empty();
}

std::vector<opcua::BrowseDescription> children_of(const opcua::NodeId& node) {
    opcua::BrowseDescription description;  // forward, hierarchical, subtypes, every class and field
    description.node_id = node;
    return {description};
}

// Hands a continuation point back to the server, which keeps only a few per session.
asio::awaitable<void> release(opcua::Session& session, const BrowseResult& result) {
    // Without a point there is nothing to release and no request is sent.
    if (!has_continuation_point(result)) co_return;
    std::vector<opcua::ByteString> points{result.continuation_point};
    (void)co_await session.browse_next(true, std::move(points));
}

// The parent's Browse and its BrowseNext pages, then the forward references of them all.
asio::awaitable<Result<std::vector<ReferenceDescription>>> browse_level(opcua::Session& session,
                                                                        const opcua::NodeId& node) {
    auto first = co_await session.browse(children_of(node), 0);
    if (!first) co_return AppError::other("opc ua browse: " + first.error().text());
    std::vector<BrowseResult> results = std::move(*first);
    // Follows only the last result's continuation point; children_of sends a single description,
    // so there is one result per page.
    for (int sent = 0; !results.empty() && has_continuation_point(results.back()); ++sent) {
        // After 256 BrowseNext requests, paging stops and keeps what has been collected.
        if (sent == max_browse_next_requests) break;
        std::vector<opcua::ByteString> points{results.back().continuation_point};
        auto next = co_await session.browse_next(false, std::move(points));
        if (!next) co_return AppError::other("opc ua browse next: " + next.error().text());
        const bool any_reference =
            std::any_of(next->begin(), next->end(), [](const BrowseResult& page) { return !page.references.empty(); });
        // A page without references ends paging.
        if (!any_reference) break;
        for (auto& page : *next) results.push_back(std::move(page));
    }

    std::optional<opcua::StatusCode> remembered;
    std::vector<ReferenceDescription> collected;
    for (auto& result : results) {
        // Only the last status that is not good is kept.
        if (!result.status.is_good()) remembered = result.status;
        for (auto& reference : result.references) {
            // Inverse references are dropped.
            if (reference.is_forward) collected.push_back(std::move(reference));
        }
    }
    const bool tolerated =
        remembered && (remembered->value == bad_not_writable || remembered->value == bad_continuation_point_invalid);
    // Fails only when nothing was collected. Collected references win over a bad status, and the
    // two tolerated codes never fail; BadNotWritable with no references gives an empty list.
    if (collected.empty() && remembered && remembered->is_bad() && !tolerated) {
        co_return AppError::other("opc ua browse of " + opcua::to_string(node) +
                                  " failed: " + opcua::status_name(*remembered));
    }
    co_return collected;
}

// Whether the node has at least one hierarchical forward reference; failures mean no.
asio::awaitable<bool> has_children(opcua::Session& session, const opcua::NodeId& node) {
    // Asks for at most one reference, which is enough to answer yes or no.
    auto probe = co_await session.browse(children_of(node), 1);
    if (!probe || probe->empty()) co_return false;
    BrowseResult& first = probe->front();
    // A server may answer with an empty first page and a continuation point, so one BrowseNext is
    // tried.
    if (first.references.empty() && has_continuation_point(first)) {
        std::vector<opcua::ByteString> points{first.continuation_point};
        auto next = co_await session.browse_next(false, std::move(points));
        // The old point was used by that BrowseNext. Only a point carried by the new page is
        // released afterwards.
        first.continuation_point = {};
        if (next && !next->empty()) {
            for (auto& reference : next->front().references) first.references.push_back(std::move(reference));
            first.continuation_point = next->front().continuation_point;
        }
    }
    co_await release(session, first);
    // Any failed request along the way makes the answer false.
    co_return !first.references.empty();
}

// Data-type names of the Variable children, by their node id text.
asio::awaitable<std::map<std::string, std::string>> data_types(opcua::Session& session,
                                                               const std::vector<ReferenceDescription>& children) {
    std::map<std::string, std::string> names;
    std::vector<opcua::ReadValueId> ids;
    for (const auto& child : children) {
        // Only Variable children get their DataType attribute read, all in one request.
        if (child.node_class == variable_class) ids.push_back({child.node_id.node_id, opcua::attribute_data_type});
    }
    if (ids.empty()) co_return names;
    auto values = co_await session.read(ids, 0, opcua::TimestampsToReturn::Server);
    // A failed read gives no data types rather than an error.
    if (!values) co_return names;
    // Pairs ids and values by position, and the minimum guards against a short response.
    const std::size_t pairs = std::min(values->size(), ids.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const auto& value = (*values)[i].value;
        // Only a single scalar NodeId value names a data type.
        if (!value || value->is_array || value->values.size() != 1) continue;
        if (const auto* type = std::get_if<opcua::NodeId>(&value->values.front())) {
            // Keyed by the node id text, which node_info looks up through the same to_string.
            names[opcua::to_string(ids[i].node_id)] = opcua::data_type_name(*type);
        }
    }
    co_return names;
}

std::string node_class_name(std::int32_t node_class) {
    switch (node_class) {
    case 1: return "Object";
    case 2: return "Variable";
    case 4: return "Method";
    case 8: return "ObjectType";
    case 16: return "VariableType";
    case 32: return "ReferenceType";
    case 64: return "DataType";
    case 128: return "View";
    default: return "Unspecified";
    }
}

OpcUaNodeInfo node_info(const ReferenceDescription& child, bool children,
                        const std::map<std::string, std::string>& types) {
    OpcUaNodeInfo info;
    info.node_id = opcua::to_string(child.node_id.node_id);
    // Namespace 2 with the name "Motor" gives "2:Motor".
    info.browse_name =
        std::to_string(child.browse_name.namespace_index) + ":" + child.browse_name.name.value_or("[null]");
    info.display_name = child.display_name.text.value_or("[null]");
    info.node_class = node_class_name(child.node_class);
    if (auto type = types.find(info.node_id); type != types.end()) info.data_type = type->second;
    info.has_children = children;
    return info;
}

asio::awaitable<Result<std::vector<OpcUaNodeInfo>>> browse_children(opcua::Session& session, opcua::NodeId parent) {
    auto children = co_await browse_level(session, parent);
    if (!children) co_return children.error();
    std::vector<bool> flags;
    // Probes the children one after another, so the time grows with the number of children.
    for (const auto& child : *children) flags.push_back(co_await has_children(session, child.node_id.node_id));
    const auto types = co_await data_types(session, *children);
    std::vector<OpcUaNodeInfo> infos;
    for (std::size_t i = 0; i < children->size(); ++i) infos.push_back(node_info((*children)[i], flags[i], types));
    co_return infos;
}

// Where a browse leaves its result; the caller may have stopped waiting by then.
struct BrowseOutcome {
    // Guards result between run_browse, which writes it, and browse_nodes, which reads it.
    std::mutex mutex;
    std::optional<Result<std::vector<OpcUaNodeInfo>>> result;
    // Cancelled by run_browse after it stores the result; this wakes browse_nodes.
    runtime::CancellationToken done;
    // Cancelled by browse_nodes on timeout. connect_and_browse checks it once, after connecting.
    runtime::CancellationToken abandoned;
};

asio::awaitable<Result<std::vector<OpcUaNodeInfo>>> connect_and_browse(std::string endpoint, opcua::NodeId parent,
                                                                       std::optional<std::filesystem::path> cert_dir,
                                                                       runtime::CancellationToken abandoned) {
    auto connection = co_await connect(endpoint, std::move(cert_dir));
    if (!connection) co_return connection.error();
    // The result kept when the caller has gone; the browse is skipped but the session is still
    // disconnected.
    Result<std::vector<OpcUaNodeInfo>> infos = AppError::other("opc ua browse abandoned");
    if (!abandoned.is_cancelled()) infos = co_await browse_children(*connection->session, std::move(parent));
    co_await connection->session->disconnect();
    co_return infos;
}

// Runs as a task of its own, so the time limit never waits for a connection attempt to notice
// that nobody waits for it any more.
asio::awaitable<void> run_browse(std::string endpoint, opcua::NodeId parent,
                                 std::optional<std::filesystem::path> cert_dir,
                                 std::shared_ptr<BrowseOutcome> outcome) {
    // The shared pointer keeps the outcome alive after browse_nodes has returned on a timeout.
    auto infos =
        co_await connect_and_browse(std::move(endpoint), std::move(parent), std::move(cert_dir), outcome->abandoned);
    std::lock_guard lock(outcome->mutex);
    outcome->result = std::move(infos);
    outcome->done.cancel();
}

}  // namespace

asio::awaitable<Result<std::vector<OpcUaNodeInfo>>> browse_nodes(std::string endpoint, opcua::NodeId parent,
                                                                 std::optional<std::filesystem::path> cert_dir) {
    auto outcome = std::make_shared<BrowseOutcome>();
    const auto executor = co_await asio::this_coro::executor;
    // endpoint is copied, not moved, because the timeout message still uses it.
    asio::co_spawn(executor, run_browse(endpoint, std::move(parent), std::move(cert_dir), outcome), asio::detached);
    const auto finished = co_await runtime::with_timeout(browse_limit, outcome->done.wait());
    if (!finished) {
        // Lets the detached task skip the browse; a connect or browse already under way runs to
        // its end.
        outcome->abandoned.cancel();
        co_return AppError::other("opc ua browse of " + endpoint + " timed out");
    }
    // run_browse sets result before it cancels done, so result holds a value here.
    std::lock_guard lock(outcome->mutex);
    co_return std::move(*outcome->result);
}

// The identifier of at least one character is checked here: the client's own reader does not
// insist on it for strings and byte strings.
Result<opcua::NodeId> parse_parent_node_id(const std::string& typed) {
    // Strips Unicode White_Space from both ends.
    const std::string_view trimmed = utf8::trim(typed);
    std::optional<opcua::NodeId> parsed = opcua::parse_node_id(trimmed);
    // A text whose identifier is empty, such as "ns=1;s=", is rejected here even when the reader
    // accepts it.
    if (!parsed || identifier_of(trimmed).empty())
        return AppError::other("invalid node id '" + typed + "': " + opcua::status_name(bad_node_id_invalid));
    return std::move(*parsed);
}

}  // namespace comm
