#pragma once
// The one call type between a host (the window shell or korvanqx-drive) and the core: the
// host builds a CommandCall and hands it, as it is, to the command handler.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/channel.h"

struct CommandReply {
    // ok: json is the compact JSON result. Otherwise json is the rejection value: the
    // error object ({"Io":"..."}) of a failed body, or a JSON string for a call that
    // never reached a body (unknown command, invalid argument).
    bool ok;
    std::string json;
};

struct CommandCall {
    std::string name;
    // One JSON object; a channel argument is written {"$channel": N}, N an integer. For a
    // binary call, the raw request body.
    std::string args_json;
    // Turns a channel id into a channel; nullptr when the id names none.
    std::function<std::shared_ptr<Channel>(std::int64_t id)> open_channel;
    // Called exactly once, from any thread.
    std::function<void(CommandReply)> reply;
    // A binary call (the page POSTs it to "/__binary/<name>"): an ok reply is raw bytes.
    bool binary = false;
};
