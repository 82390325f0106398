/*
 * Declares the command bodies in three forms that dispatch chooses between. A SyncBody returns its
 * reply directly. An AsyncBody is a coroutine that returns the reply when it completes. A
 * BinaryBody gets the whole CommandCall instead of Arguments and sends the reply through it.
 */
#pragma once
// The command bodies. Each reads its own arguments first (any failure rejects the call
// before anything changes), then does its work and returns the reply.

#include <asio/awaitable.hpp>

#include "commands/arguments.h"
#include "commands/bridge.h"

// A forward declaration is enough, because the bodies take the state by reference.
struct AppState;

namespace commands {

using SyncBody = CommandReply (*)(AppState&, Arguments&);
using AsyncBody = asio::awaitable<CommandReply> (*)(AppState&, Arguments&);

CommandReply list_projects(AppState&, Arguments&);
CommandReply create_project(AppState&, Arguments&);
CommandReply load_project(AppState&, Arguments&);
CommandReply save_project(AppState&, Arguments&);
CommandReply add_trace(AppState&, Arguments&);
CommandReply delete_project(AppState&, Arguments&);

CommandReply list_measures(AppState&, Arguments&);
CommandReply create_measure(AppState&, Arguments&);
CommandReply update_measure(AppState&, Arguments&);
CommandReply delete_measure(AppState&, Arguments&);

// Async bodies run in a task of the run time; the Arguments they read live in that task's frame.
asio::awaitable<CommandReply> start_stream(AppState&, Arguments&);
CommandReply stop_stream(AppState&, Arguments&);

CommandReply save_trace_data(AppState&, Arguments&);
CommandReply load_trace_data(AppState&, Arguments&);
CommandReply delete_trace_data(AppState&, Arguments&);
CommandReply export_trace_file(AppState&, Arguments&);
CommandReply import_trace_file(AppState&, Arguments&);

using BinaryBody = void (*)(AppState&, CommandCall);
// Binary bodies read args_json themselves and must call call.reply.
void save_recording(AppState&, CommandCall);
void load_recording(AppState&, CommandCall);

CommandReply exit_app(AppState&, Arguments&);
CommandReply get_app_info(AppState&, Arguments&);
CommandReply get_settings(AppState&, Arguments&);
CommandReply save_settings(AppState&, Arguments&);

asio::awaitable<CommandReply> check_for_updates(AppState&, Arguments&);
asio::awaitable<CommandReply> browse_opcua_nodes(AppState&, Arguments&);
// Runs asynchronously, because the preview waits on a device connection.
asio::awaitable<CommandReply> preview_tcp_telegrams(AppState&, Arguments&);
CommandReply stop_tcp_preview(AppState&, Arguments&);

}  // namespace commands
