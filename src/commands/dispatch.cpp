/*
 * Routes a CommandCall by name through a constant table, where each entry pairs a signature with
 * either a sync or an async body. A sync body runs inline with an Arguments built on the caller's
 * stack, and the caller sends its reply. An async body runs in a run-time task that owns the moved
 * call. Because Arguments holds a reference to the call, the call must stay alive in that task for
 * as long as the arguments are read. Binary calls go through a second table that bypasses
 * Arguments. An unknown name in either table gets a JSON string reply.
 */
#include "commands/dispatch.h"

#include <array>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/bodies.h"
#include "commands/state.h"
#include "json/writer.h"

namespace commands {
namespace {

struct Command {
    CommandSignature signature;
    // A sync body runs inline on the caller's thread; an async one in a task of the run time.
    std::variant<SyncBody, AsyncBody> body;
};

// The size must not be smaller than the number of entries, or the table does not compile. Each key
// list is in the order its body reads it, and holds at most five keys.
constexpr std::array<Command, 25> command_table{{
    {{"list_projects"}, list_projects},
    {{"create_project", {"name", "description"}}, create_project},
    {{"load_project", {"id"}}, load_project},
    {{"save_project", {"project"}}, save_project},
    {{"add_trace", {"projectId"}}, add_trace},
    {{"delete_project", {"id"}}, delete_project},
    {{"list_measures"}, list_measures},
    {{"create_measure", {"draft"}}, create_measure},
    {{"update_measure", {"measure"}}, update_measure},
    {{"delete_measure", {"id"}}, delete_measure},
    {{"start_stream", {"channel", "projectId", "traceId"}}, start_stream},
    {{"stop_stream", {"traceId"}}, stop_stream},
    {{"save_trace_data", {"traceId", "data"}}, save_trace_data},
    {{"load_trace_data", {"traceId"}}, load_trace_data},
    {{"delete_trace_data", {"traceId"}}, delete_trace_data},
    {{"export_trace_file", {"path", "file"}}, export_trace_file},
    {{"import_trace_file", {"path"}}, import_trace_file},
    {{"exit_app"}, exit_app},
    {{"get_app_info"}, get_app_info},
    {{"get_settings"}, get_settings},
    {{"save_settings", {"settings"}}, save_settings},
    {{"check_for_updates"}, check_for_updates},
    {{"browse_opcua_nodes", {"endpoint", "parentNodeId"}}, browse_opcua_nodes},
    {{"preview_tcp_telegrams", {"channel", "sessionId", "host", "port", "timeoutMs"}}, preview_tcp_telegrams},
    {{"stop_tcp_preview", {"sessionId"}}, stop_tcp_preview},
}};

// A linear search, which is cheap for 25 entries; the first entry with the name wins.
const Command* find_command(std::string_view name) {
    for (const Command& command : command_table)
        if (command.signature.name == name) return &command;
    return nullptr;
}

constexpr std::array<std::pair<std::string_view, BinaryBody>, 2> binary_table{{
    {"save_recording", save_recording},
    {"load_recording", load_recording},
}};

// The call is taken by value, so it lives in this coroutine frame. The Arguments built from it are
// then valid across every suspension of the body.
asio::awaitable<void> run_async(AppState& app, AsyncBody body, const CommandSignature& signature, CommandCall call) {
    Arguments args(signature, call);
    CommandReply reply = co_await body(app, args);
    // The reply goes out only after the body has completed.
    call.reply(std::move(reply));
}

}  // namespace

std::vector<CommandSignature> command_signatures() {
    std::vector<CommandSignature> signatures;
    signatures.reserve(command_table.size());
    for (const Command& command : command_table) signatures.push_back(command.signature);
    return signatures;
}

}  // namespace commands

void dispatch_command(AppState& app, CommandCall call) {
    using namespace commands;
    const Command* command = find_command(call.name);
    if (command == nullptr) {
        // A call that reaches no body is rejected with a JSON string, not an error object.
        call.reply({false, json::quoted(unknown_command_text(call.name))});
        return;
    }
    if (const auto* sync = std::get_if<SyncBody>(&command->body)) {
        Arguments args(command->signature, call);
        call.reply((*sync)(app, args));
        return;
    }
    // The call is moved into the task, so it lives on after this function returns.
    app.runtime.spawn(run_async(app, std::get<AsyncBody>(command->body), command->signature, std::move(call)));
}

void dispatch_binary_command(AppState& app, CommandCall call) {
    using namespace commands;
    for (const auto& [name, body] : binary_table) {
        // The body takes over the call and sends the reply itself.
        if (name == call.name) return body(app, std::move(call));
    }
    // Like dispatch_command, an unknown binary name gets a JSON string rejection.
    call.reply({false, json::quoted(unknown_command_text(call.name))});
}
