#pragma once
// The OPC UA client: binary protocol over opc.tcp, security policy None, anonymous user.
// Failures are AppError values whose text is the status code's symbolic name, ": " and a
// description, e.g. "BadNodeIdUnknown: the server refused the request".

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/result.h"
#include "opcua/services.h"
#include "opcua/types.h"

namespace opcua {

struct ClientConfig {
    std::string application_name;
    std::string application_uri;
    // Make a private key and a self-signed application certificate when they are missing.
    bool create_sample_keypair = false;
    std::optional<std::filesystem::path> pki_dir;  // "pki" under the working directory when none
    std::chrono::milliseconds request_timeout{20000};
    std::chrono::milliseconds session_timeout{60000};
    std::chrono::milliseconds token_lifetime{600000};
};

// Receives the data changes of a subscription, on the session's event loop.
class SubscriptionHandler {
public:
    virtual ~SubscriptionHandler() = default;
    virtual void on_data_value(DataValue value, std::uint32_t client_handle) = 0;
};

class SessionCore;

// A session with a server. Its event loop (see EventLoop) opens the secure channel, creates
// and activates the session, renews the channel's token, keeps an idle session alive and
// keeps Publish requests outstanding while a subscription exists. The loop ends when the
// connection is lost, the subscription dies or falls silent, or the session is disconnected;
// the client does not reconnect by itself. Letting go of the last handle closes the session.
class Session {
public:
    explicit Session(std::shared_ptr<SessionCore> core) : core_(std::move(core)) {}
    // Posting the close allocates; when memory has run out, ending the program is right.
    ~Session();  // NOLINT(bugprone-exception-escape)
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // True once connected; false when the event loop ended without connecting.
    asio::awaitable<bool> wait_connected();
    bool is_connected() const;

    asio::awaitable<Result<std::vector<DataValue>>> read(std::vector<ReadValueId> nodes, double max_age_ms,
                                                         TimestampsToReturn timestamps);
    asio::awaitable<Result<std::vector<BrowseResult>>> browse(std::vector<BrowseDescription> nodes,
                                                              std::uint32_t max_references_per_node);
    asio::awaitable<Result<std::vector<BrowseResult>>> browse_next(bool release_continuation_points,
                                                                   std::vector<ByteString> continuation_points);
    // The subscription's id; the handler is kept for as long as the subscription lives.
    asio::awaitable<Result<std::uint32_t>> create_subscription(CreateSubscriptionRequest request,
                                                               std::shared_ptr<SubscriptionHandler> handler);
    asio::awaitable<Result<std::vector<MonitoredItemCreateResult>>> create_monitored_items(
        CreateMonitoredItemsRequest request);

    // CloseSession (deleting subscriptions), CloseSecureChannel, then waits until the event
    // loop has ended. Never fails.
    asio::awaitable<void> disconnect();

private:
    std::shared_ptr<SessionCore> core_;
};

// What is left of the event-loop task for its owner: whether it has ended.
class EventLoop {
public:
    EventLoop() = default;
    explicit EventLoop(std::shared_ptr<const std::atomic<bool>> finished) : finished_(std::move(finished)) {}
    bool is_finished() const { return !finished_ || finished_->load(); }

private:
    std::shared_ptr<const std::atomic<bool>> finished_;
};

class Client {
public:
    // Checks the configuration and prepares the key and certificate. A refusal lists every
    // problem, joined by "; ".
    static Result<Client> create(ClientConfig config);

    // GetEndpoints at url and the choice of an endpoint with security policy None, message
    // security mode None and an anonymous user-token policy.
    asio::awaitable<Result<EndpointDescription>> select_endpoint(std::string url) const;

    // Starts the session's event loop as a task of its own on the calling coroutine's
    // execution context. The session connects to url (the address the user gave; servers
    // often advertise a host name of their own) with the endpoint's anonymous policy.
    asio::awaitable<std::pair<std::shared_ptr<Session>, EventLoop>> start_session(
        std::string url, const EndpointDescription& endpoint) const;

    const ClientConfig& config() const { return config_; }

private:
    explicit Client(ClientConfig config) : config_(std::move(config)) {}
    ClientConfig config_;
};

}  // namespace opcua
