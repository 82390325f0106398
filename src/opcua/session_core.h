#pragma once
// The state of one session and its event loop. Everything here runs on the session's strand;
// only the state is read from other threads.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "opcua/channel.h"
#include "opcua/client.h"
#include "opcua/status_codes.h"

namespace opcua {

// A strand on the execution context of executor, independent of any strand it belongs to.
Strand strand_beside(const asio::any_io_executor& executor);

namespace detail {
template <class T>
asio::awaitable<std::optional<T>> optional_result(asio::awaitable<T> work) {
    co_return co_await std::move(work);
}
}  // namespace detail

// Runs work on strand and waits for it from the calling coroutine's own executor.
template <class T>
asio::awaitable<T> on_strand(const Strand& strand, asio::awaitable<T> work) {
    if constexpr (std::is_void_v<T>) {
        co_await asio::co_spawn(strand, std::move(work), asio::use_awaitable);
    } else {
        // Results have no empty state, which co_spawn needs for its value; wrap them.
        auto result = co_await asio::co_spawn(strand, detail::optional_result(std::move(work)), asio::use_awaitable);
        co_return std::move(*result);
    }
}

// The response as the wanted service's answer, or the failure it stands for.
template <class Wanted>
Result<Wanted> expect(Result<Response> response) {
    if (!response) return std::move(response).error();
    const StatusCode result = header_of(*response).service_result;
    if (result.is_bad()) return AppError::other(status_name(result) + ": the server refused the request");
    auto* wanted = std::get_if<Wanted>(&*response);
    if (!wanted) return AppError::other("BadUnknownResponse: the server answered with another service");
    return std::move(*wanted);
}

class SessionCore : public std::enable_shared_from_this<SessionCore> {
public:
    enum class State { Connecting, Connected, Ended };

    SessionCore(const Strand& strand, ClientConfig config, std::string url, std::string policy_id);

    // The event loop: connects, keeps the session up, ends when it is lost or closed.
    asio::awaitable<void> run(std::shared_ptr<SessionCore> self);

    const Strand& strand() const { return strand_; }
    State state() const { return state_.load(); }

    void request_close();
    asio::awaitable<bool> wait_connected();
    asio::awaitable<void> disconnect();

    asio::awaitable<Result<std::vector<DataValue>>> read(Request request);
    // Browse or BrowseNext.
    asio::awaitable<Result<std::vector<BrowseResult>>> browse(Request request);
    asio::awaitable<Result<std::uint32_t>> create_subscription(CreateSubscriptionRequest request,
                                                               std::shared_ptr<SubscriptionHandler> handler);
    asio::awaitable<Result<std::vector<MonitoredItemCreateResult>>> create_monitored_items(Request request);

private:
    struct Subscription {
        std::uint32_t id = 0;
        std::shared_ptr<SubscriptionHandler> handler;
        std::vector<SubscriptionAcknowledgement> acknowledgements;
    };

    asio::awaitable<Result<void>> establish();
    asio::awaitable<void> maintain();
    asio::awaitable<void> keep_alive();
    asio::awaitable<void> shut_down();
    asio::awaitable<void> publish_loop(std::shared_ptr<SessionCore> self);
    asio::awaitable<Result<Response>> call(const Request& request);
    asio::awaitable<Result<Response>> call(const Request& request, std::chrono::milliseconds timeout);
    // False when this Publish loop should stop.
    bool on_publish_response(const Response& response);
    void lose_subscription(std::string reason);
    void finish(std::string reason);
    void set_state(State state);

    Strand strand_;
    ClientConfig config_;
    std::string url_;
    std::string policy_id_;
    std::shared_ptr<SecureChannel> channel_;
    NodeId authentication_token_;
    bool session_created_ = false;
    bool close_requested_ = false;
    std::string end_reason_;
    std::atomic<State> state_{State::Connecting};

    std::chrono::milliseconds keep_alive_interval_{10000};
    Clock::time_point last_activity_ = Clock::now();

    std::optional<Subscription> subscription_;
    Clock::time_point last_publish_ = Clock::now();
    std::chrono::milliseconds silence_limit_{0};

    asio::steady_timer wake_;          // the loop's wait for its next due time or an event
    asio::steady_timer state_signal_;  // cancelled at every change of state
};

}  // namespace opcua
