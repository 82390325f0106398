#pragma once
// Channels from the core to the page. The page passes a channel as the argument value
// {"$channel": N}, N a positive integer it chose; the core's messages for N reach the
// page's channel object in sending order. A channel belongs to the document that made
// the call: once that document is gone (a new one loaded, the view closed or crashed)
// every send reports failure. An id outside 1..2^53-1 names no channel; the command
// is then refused with "invalid args `channel` for command `<name>`: invalid channel
// reference: no channel <N>".

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <webkit2/webkit2.h>

#include "base/channel.h"

namespace shell {

// Largest id the page can hold exactly as a number.
inline constexpr std::int64_t max_channel_id = (std::int64_t{1} << 53) - 1;

class ChannelHub : public std::enable_shared_from_this<ChannelHub> {
public:
    explicit ChannelHub(WebKitWebView* view) : view_(view) {}

    // A channel for the current document, or nullptr for an id outside 1..max_channel_id.
    std::shared_ptr<Channel> open(std::int64_t id);

    // The document changed or the view is gone: every open channel fails from now on.
    void new_document();
    void detach_view();

    // Main thread: delivers the queued messages of one channel.
    struct Outbox;
    void flush(const std::shared_ptr<Outbox>& outbox);

private:
    std::mutex mutex_;
    WebKitWebView* view_;         // guarded by mutex_; null once the view is gone
    std::uint64_t document_ = 0;  // guarded by mutex_

    friend class PageChannel;
};

}  // namespace shell
