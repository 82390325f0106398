#pragma once
// Command calls of the page. The page POSTs the JSON arguments to "/__invoke/<command>"
// of our scheme; the response carries the reply, marked by the header "Kqx-Reply":
// "ok" (resolve with the body), "error" (reject with the body) or "ticket" (the body is a
// ticket number). A reply too large to stream quickly is parked under a ticket and
// handed over through a script message, the fastest way back into the page.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/page_channels.h"
#include "shell/shell.h"

namespace shell {

inline constexpr std::string_view invoke_path_prefix = "/__invoke/";
// Calls whose body and ok reply are raw bytes (recordings in their binary form).
inline constexpr std::string_view binary_path_prefix = "/__binary/";

class CommandTransport : public std::enable_shared_from_this<CommandTransport> {
public:
    // Replies at least this large are parked instead of streamed.
    static constexpr std::size_t park_threshold = 1 << 20;

    CommandTransport(std::function<void(CommandCall)> dispatch, std::shared_ptr<ChannelHub> channels)
        : dispatch_(std::move(dispatch)), channels_(std::move(channels)) {}

    // Main thread: one call; the command name is the part of the path after the prefix.
    void invoke(WebKitURISchemeRequest* request, std::string name, bool binary);

    // Main thread: the reply parked under the ticket, once.
    std::optional<CommandReply> take(std::uint64_t ticket);
    // Main thread: parked replies of the old document are never taken.
    void new_document() { parked_.clear(); }

    // Main thread: answers the request with the reply (a binary call's ok reply as raw bytes).
    void finish(WebKitURISchemeRequest* request, bool binary, CommandReply reply);

private:
    std::function<void(CommandCall)> dispatch_;
    std::shared_ptr<ChannelHub> channels_;
    std::map<std::uint64_t, CommandReply> parked_;
    std::uint64_t next_ticket_ = 1;
};

// The whole request body.
std::string read_request_body(WebKitURISchemeRequest* request);

// Answers a scheme request with bytes, a status, a content type and extra headers.
void respond(WebKitURISchemeRequest* request, int status, std::string body, std::string_view content_type,
             std::initializer_list<std::pair<const char*, const char*>> headers = {});

}  // namespace shell
