#pragma once
// The one command handler: selects a command by name, reads its arguments, runs its body
// and sends exactly one reply.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/channel.h"

struct AppState;

struct CommandReply {
    // ok: json is the compact JSON result. Otherwise json is the rejection value: the
    // error object ({"Io":"..."}) of a failed body, or a JSON string for a call that
    // never reached a body (unknown command, invalid argument).
    bool ok;
    std::string json;
};

struct CommandCall {
    std::string name;
    // One JSON object; a channel argument is written {"$channel": N}, N an integer.
    std::string args_json;
    // Turns a channel id into a channel; nullptr when the id names none.
    std::function<std::shared_ptr<Channel>(std::int64_t id)> open_channel;
    // Called exactly once, from any thread.
    std::function<void(CommandReply)> reply;
};

// Synchronous commands run inline on the calling thread; asynchronous ones are moved
// whole into a task of the run time, which reads their arguments and replies.
void dispatch_command(AppState& state, CommandCall call);

// The binary calls of recordings, "save_recording" and "load_recording": args_json holds
// the request in the wire form of recording_wire.h. Their work runs on the recording
// keeper's thread; an ok reply of a load is the recording in the wire form (empty when the
// trace has none), of a save the JSON true, or false when the page must send it whole.
void dispatch_binary_command(AppState& state, CommandCall call);
