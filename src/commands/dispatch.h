#pragma once
// The one command handler: selects a command by name, reads its arguments, runs its body
// and sends exactly one reply.

#include <array>
#include <string_view>
#include <vector>

#include "commands/bridge.h"

struct AppState;

// Synchronous commands run inline on the calling thread; asynchronous ones are moved
// whole into a task of the run time, which reads their arguments and replies.
void dispatch_command(AppState& app, CommandCall call);

// The binary calls of recordings, "save_recording" and "load_recording": args_json holds
// the request in the wire form of stores/recording_wire.h. Their work runs on the recording
// keeper's thread; an ok reply of a load is the recording in the wire form (empty when the
// trace has none), of a save the JSON true, or false when the page must send it whole.
void dispatch_binary_command(AppState& app, CommandCall call);

namespace commands {

// A command as the command table lists it: its name and the keys of its arguments, in the
// order its body reads them (unused places empty).
struct CommandSignature {
    std::string_view name;
    std::array<std::string_view, 5> arguments{};
};

// The command table's entries, in its order.
std::vector<CommandSignature> command_signatures();

}  // namespace commands
