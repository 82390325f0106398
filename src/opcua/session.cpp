/*
 * Runs one client session as a coroutine on its own strand. SessionCore::run opens a secure
 * channel, creates and activates a session, then maintain loops: it renews the channel token,
 * sends keep-alive reads and watches the subscription, until close is requested or something
 * fails. After that, shut_down closes the session and channel, and finish records why it ended.
 * Two timers act as signals: cancelling wake_ makes maintain re-evaluate its deadlines, and
 * cancelling state_signal_ wakes everyone waiting on a state change. Session is a thin handle
 * whose methods run the core's coroutines on the core's strand, so core fields are touched from
 * that strand only. Creating a subscription spawns publish loops that deliver notifications to the
 * handler.
 */
#include <algorithm>
#include <random>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include "opcua/channel.h"
#include "opcua/client.h"
#include "opcua/session_core.h"
#include "opcua/status_codes.h"
#include "runtime/race.h"

namespace opcua {
namespace {

// as_tuple makes a cancelled timer wait return its error code instead of throwing, which lets
// cancel() serve as a wake-up.
constexpr auto use_tuple = asio::experimental::as_tuple(asio::use_awaitable);
// Caps both the CloseSession call and the wait for the channel to close during shut_down.
constexpr std::chrono::milliseconds close_limit{5000};
// Two loops keep one Publish pending at the server while the other loop handles its reply.
constexpr std::size_t outstanding_publish_requests = 2;
// Server_ServerStatus_State: read to keep an idle session alive.
const NodeId server_state_node = NodeId::numeric(0, 2259);

// Matches only "Name:" at the start of the text. For example, "BadTimeout: late" matches
// "BadTimeout", while "BadTimeoutX: late" and a bare "BadTimeout" do not.
bool starts_with_status(const AppError& error, std::string_view name) {
    const std::string& text = error.text();
    return text.size() > name.size() && text.starts_with(name) && text[name.size()] == ':';
}

// Each of the 32 bytes is the low 8 bits of one random_device draw.
std::string random_nonce() {
    std::random_device source;
    std::string nonce(32, '\0');
    for (char& byte : nonce) byte = static_cast<char>(source() & 0xFF);
    return nonce;
}

}  // namespace

// Requires that the executor's context is an asio::io_context, because the context is static_cast
// to that type.
Strand strand_beside(const asio::any_io_executor& executor) {
    // A strand straight on the context, so the new task does not queue behind the caller's.
    auto& context = static_cast<asio::io_context&>(asio::query(executor, asio::execution::context));
    return Strand(asio::any_io_executor(context.get_executor()));
}

// state_signal_ expires at time_point::max, so its waits end only through cancel().
SessionCore::SessionCore(const Strand& strand, ClientConfig config, std::string url, std::string policy_id)
    : strand_(strand),
      config_(std::move(config)),
      url_(std::move(url)),
      policy_id_(std::move(policy_id)),
      wake_(strand),
      state_signal_(strand, Clock::time_point::max()) {}

// self keeps the core alive while run executes. The channel's close callback holds only a
// weak_ptr, so the channel does not keep the core alive. When it fires, it cancels wake_ so
// maintain notices the closed channel at once instead of at its next deadline.
asio::awaitable<void> SessionCore::run(std::shared_ptr<SessionCore> self) {
    auto channel = co_await SecureChannel::open(strand_, url_, {config_.request_timeout, config_.token_lifetime});
    if (!channel) {
        finish(channel.error().text());
        co_return;
    }
    channel_ = std::move(*channel);
    channel_->on_closed([weak = std::weak_ptr(self)] {
        if (auto core = weak.lock()) core->wake_.cancel();
    });
    // shut_down runs whether or not establishment succeeded, so a session that was created but
    // failed activation still gets closed.
    auto established = co_await establish();
    if (established) {
        set_state(State::Connected);
        co_await maintain();
    } else {
        end_reason_ = established.error().text();
    }
    co_await shut_down();
    finish(end_reason_);
}

// CreateSession goes out with an empty NodeId because no token exists yet. Every later call sends
// the returned authentication_token_. The keep-alive interval is a third of the revised timeout,
// clamped to 1–10 s. For example, 60000 ms gives 10000, 9000 gives 3000 and 1200 gives 1000.
asio::awaitable<Result<void>> SessionCore::establish() {
    CreateSessionRequest create;
    create.client_description.application_uri = config_.application_uri;
    create.client_description.application_name = LocalizedText{std::nullopt, config_.application_name};
    create.endpoint_url = url_;
    create.session_name = config_.application_name + " session";
    create.client_nonce = random_nonce();
    create.requested_session_timeout_ms = static_cast<double>(config_.session_timeout.count());
    const Request create_request = std::move(create);
    const NodeId no_session;
    auto created =
        expect<CreateSessionResponse>(co_await channel_->call(create_request, no_session, config_.request_timeout));
    if (!created) co_return created.error();
    authentication_token_ = created->authentication_token;
    // Set before activation, so shut_down sends CloseSession even when ActivateSession fails.
    session_created_ = true;
    const auto revised = std::chrono::milliseconds(static_cast<std::int64_t>(created->revised_session_timeout_ms));
    keep_alive_interval_ = std::clamp(revised / 3, std::chrono::milliseconds(1000), std::chrono::milliseconds(10000));

    const Request activate = ActivateSessionRequest{policy_id_};
    auto activated = expect<ActivateSessionResponse>(co_await call(activate));
    if (!activated) co_return activated.error();
    co_return success();
}

asio::awaitable<Result<Response>> SessionCore::call(const Request& request) {
    return call(request, config_.request_timeout);
}

// When the channel is missing or closed, the error reports the channel's close reason first, then
// the session's end reason, then a generic BadSessionClosed. last_activity_ advances only on
// success, so failed calls do not postpone the next keep-alive.
asio::awaitable<Result<Response>> SessionCore::call(const Request& request, std::chrono::milliseconds timeout) {
    if (!channel_ || !channel_->is_open()) {
        if (channel_ && !channel_->closed_reason().empty()) co_return AppError::other(channel_->closed_reason());
        if (!end_reason_.empty()) co_return AppError::other(end_reason_);
        co_return AppError::other("BadSessionClosed: the session is not connected");
    }
    auto response = co_await channel_->call(request, authentication_token_, timeout);
    if (response) last_activity_ = Clock::now();
    co_return response;
}

// Each pass handles at most one duty, then re-checks from the top. Token renewal comes before
// keep-alive and the silence check, because later calls need a valid token. When nothing is due,
// it sleeps until the earliest deadline. A cancel of wake_ from request_close, lose_subscription,
// the channel closing or a new subscription cuts the sleep short.
asio::awaitable<void> SessionCore::maintain() {
    last_activity_ = Clock::now();
    while (!close_requested_ && end_reason_.empty()) {
        if (!channel_->is_open()) {
            end_reason_ = channel_->closed_reason();
            break;
        }
        const auto now = Clock::now();
        if (now >= channel_->renew_due()) {
            // A failed renewal sets end_reason_, which ends the loop through its condition.
            if (auto renewed = co_await channel_->renew(); !renewed) end_reason_ = renewed.error().text();
            continue;
        }
        if (now >= last_activity_ + keep_alive_interval_) {
            co_await keep_alive();
            continue;
        }
        if (subscription_ && now > last_publish_ + silence_limit_) {
            end_reason_ = "BadTimeout: the subscription fell silent";
            break;
        }
        auto due = std::min(channel_->renew_due(), last_activity_ + keep_alive_interval_);
        // The extra millisecond makes the strict now > last_publish_ + silence_limit_ test true on
        // waking, instead of the wait returning one tick early and spinning.
        if (subscription_) due = std::min(due, last_publish_ + silence_limit_ + std::chrono::milliseconds(1));
        wake_.expires_at(due);
        co_await wake_.async_wait(use_tuple);
    }
}

// Reads the server state node with no timestamps, just to produce traffic. Success advances
// last_activity_ through call(), and failure ends the session.
asio::awaitable<void> SessionCore::keep_alive() {
    const Request request =
        ReadRequest{0, TimestampsToReturn::Neither, {ReadValueId{server_state_node, attribute_value}}};
    auto response = expect<ReadResponse>(co_await call(request));
    if (!response) end_reason_ = response.error().text();
}

// CloseSession's result is ignored. The channel then gets up to close_limit to close gracefully
// and is aborted regardless.
asio::awaitable<void> SessionCore::shut_down() {
    if (session_created_ && channel_ && channel_->is_open()) {
        const Request close = CloseSessionRequest{true};
        (void)co_await call(close, std::min(config_.request_timeout, close_limit));
    }
    if (channel_) {
        channel_->close();
        (void)co_await runtime::with_timeout(close_limit, channel_->wait_closed());
        channel_->abort();
    }
}

// The first recorded reason wins. Clearing subscription_ stops the publish loops, whose condition
// checks it, and moving to Ended releases wait_connected and disconnect.
void SessionCore::finish(std::string reason) {
    if (end_reason_.empty()) end_reason_ = std::move(reason);
    subscription_.reset();
    set_state(State::Ended);
}

// Waiters loop on the state after each wake, so cancelling state_signal_ is enough to notify every
// pending waiter.
void SessionCore::set_state(State state) {
    state_.store(state);
    state_signal_.cancel();
}

void SessionCore::request_close() {
    close_requested_ = true;
    wake_.cancel();
}

// Returns false once the state has moved to Ended without ever being Connected.
asio::awaitable<bool> SessionCore::wait_connected() {
    while (state_.load() == State::Connecting) co_await state_signal_.async_wait(use_tuple);
    co_return state_.load() == State::Connected;
}

asio::awaitable<void> SessionCore::disconnect() {
    request_close();
    while (state_.load() != State::Ended) co_await state_signal_.async_wait(use_tuple);
}

// Returns one DataValue per requested node, taken from the response unchanged.
asio::awaitable<Result<std::vector<DataValue>>> SessionCore::read(Request request) {
    auto response = expect<ReadResponse>(co_await call(request));
    if (!response) co_return response.error();
    co_return std::move(response->results);
}

// Serves both Browse and BrowseNext, since both decode as BrowseResponse.
asio::awaitable<Result<std::vector<BrowseResult>>> SessionCore::browse(Request request) {
    auto response = expect<BrowseResponse>(co_await call(request));
    if (!response) co_return response.error();
    co_return std::move(response->results);
}

// For example, a revised interval of 500 ms with a keep-alive count of 10 gives a 5000 ms period
// and a silence limit of 15500 ms. Cancelling wake_ makes maintain include the new silence
// deadline in its next sleep.
asio::awaitable<Result<std::uint32_t>> SessionCore::create_subscription(CreateSubscriptionRequest request,
                                                                        std::shared_ptr<SubscriptionHandler> handler) {
    const Request create = request;
    auto response = expect<CreateSubscriptionResponse>(co_await call(create));
    if (!response) co_return response.error();
    const auto keep_alive_period = std::chrono::duration<double, std::milli>(
        response->revised_publishing_interval_ms * std::max<std::uint32_t>(1, response->revised_max_keep_alive_count));
    // Three keep-alive periods without any Publish response mean the subscription is gone.
    silence_limit_ =
        std::chrono::duration_cast<std::chrono::milliseconds>(keep_alive_period * 3) + std::chrono::milliseconds(500);
    subscription_ = Subscription{response->subscription_id, std::move(handler), {}};
    last_publish_ = Clock::now();
    for (std::size_t i = 0; i < outstanding_publish_requests; ++i) {
        asio::co_spawn(strand_, publish_loop(shared_from_this()), asio::detached);
    }
    wake_.cancel();
    co_return response->subscription_id;
}

asio::awaitable<Result<std::vector<MonitoredItemCreateResult>>> SessionCore::create_monitored_items(Request request) {
    auto response = expect<CreateMonitoredItemsResponse>(co_await call(request));
    if (!response) co_return response.error();
    co_return std::move(response->results);
}

// self keeps the core alive for the loop's lifetime. std::exchange hands the pending
// acknowledgements to exactly one request. The timeout is extended by silence_limit_ so a Publish
// that is pending until notifications exist is not cut off by the ordinary request timeout. A
// BadTimeout error just retries, and any other error stops this loop.
asio::awaitable<void> SessionCore::publish_loop([[maybe_unused]] std::shared_ptr<SessionCore> self) {
    while (subscription_ && state_.load() == State::Connected && !close_requested_) {
        const Request request = PublishRequest{std::exchange(subscription_->acknowledgements, {})};
        auto response = co_await call(request, config_.request_timeout + silence_limit_);
        if (!response) {
            if (starts_with_status(response.error(), "BadTimeout")) continue;
            break;
        }
        if (!on_publish_response(*response)) break;
    }
}

// Returns whether the calling loop should send another Publish. A BadTimeout service result
// continues. BadTooManyPublishRequests stops only this loop. Any other bad result ends the
// session.
bool SessionCore::on_publish_response(const Response& response) {
    const StatusCode result = header_of(response).service_result;
    if (result.is_bad()) {
        const std::string name = status_name(result);
        if (name == "BadTimeout") return true;
        if (name == "BadTooManyPublishRequests") return false;
        lose_subscription(name + ": the server dropped the subscription");
        return false;
    }
    const auto* publish = std::get_if<PublishResponse>(&response);
    if (!publish || !subscription_) return false;
    last_publish_ = Clock::now();
    // Keep-alive messages are not acknowledged.
    if (!publish->keep_alive)
        subscription_->acknowledgements.push_back({publish->subscription_id, publish->sequence_number});
    for (const auto& change : publish->data_changes)
        subscription_->handler->on_data_value(change.value, change.client_handle);
    const auto ended = std::ranges::find_if(publish->status_changes, [](StatusCode status) { return status.is_bad(); });
    if (ended == publish->status_changes.end()) return true;
    lose_subscription(status_name(*ended) + ": the subscription ended");
    return false;
}

// Setting end_reason_ makes maintain exit on its next pass, and cancelling wake_ makes that pass
// happen now.
void SessionCore::lose_subscription(std::string reason) {
    if (end_reason_.empty()) end_reason_ = std::move(reason);
    wake_.cancel();
}

// ---- Session: the handle; every call runs on the core's strand ----

Session::~Session() {  // NOLINT(bugprone-exception-escape): see the declaration
    // Posts the close instead of running it here. The lambda's copy of core_ keeps the core alive
    // until the strand handles it, and the destructor does not wait for the session to end.
    asio::post(core_->strand(), [core = core_] { core->request_close(); });
}

// Reads the atomic state directly, without going through the strand.
bool Session::is_connected() const { return core_->state() == SessionCore::State::Connected; }

asio::awaitable<bool> Session::wait_connected() { return on_strand(core_->strand(), core_->wait_connected()); }

asio::awaitable<Result<std::vector<DataValue>>> Session::read(std::vector<ReadValueId> nodes, double max_age_ms,
                                                              TimestampsToReturn timestamps) {
    return on_strand(core_->strand(), core_->read(ReadRequest{max_age_ms, timestamps, std::move(nodes)}));
}

asio::awaitable<Result<std::vector<BrowseResult>>> Session::browse(std::vector<BrowseDescription> nodes,
                                                                   std::uint32_t max_references_per_node) {
    return on_strand(core_->strand(), core_->browse(BrowseRequest{max_references_per_node, std::move(nodes)}));
}

asio::awaitable<Result<std::vector<BrowseResult>>> Session::browse_next(bool release_continuation_points,
                                                                        std::vector<ByteString> continuation_points) {
    return on_strand(core_->strand(),
                     core_->browse(BrowseNextRequest{release_continuation_points, std::move(continuation_points)}));
}

asio::awaitable<Result<std::uint32_t>> Session::create_subscription(CreateSubscriptionRequest request,
                                                                    std::shared_ptr<SubscriptionHandler> handler) {
    return on_strand(core_->strand(), core_->create_subscription(request, std::move(handler)));
}

asio::awaitable<Result<std::vector<MonitoredItemCreateResult>>> Session::create_monitored_items(
    CreateMonitoredItemsRequest request) {
    return on_strand(core_->strand(), core_->create_monitored_items(std::move(request)));
}

asio::awaitable<void> Session::disconnect() { return on_strand(core_->strand(), core_->disconnect()); }

// The policy id comes from the first Anonymous token policy, and an absent id becomes empty. The
// core is spawned on a strand beside the caller's executor. The returned EventLoop holds a flag
// that turns true once run completes or throws. This returns without waiting for the connection,
// so callers use Session::wait_connected.
asio::awaitable<std::pair<std::shared_ptr<Session>, EventLoop>> Client::start_session(
    std::string url, const EndpointDescription& endpoint) const {
    std::string policy_id;
    for (const auto& policy : endpoint.user_identity_tokens) {
        if (policy.token_type == UserTokenType::Anonymous) {
            policy_id = policy.policy_id.value_or("");
            break;
        }
    }
    const auto executor = co_await asio::this_coro::executor;
    const Strand strand = strand_beside(executor);
    auto core = std::make_shared<SessionCore>(strand, config_, std::move(url), std::move(policy_id));
    auto finished = std::make_shared<std::atomic<bool>>(false);
    asio::co_spawn(strand, core->run(core), [finished](const std::exception_ptr&) { finished->store(true); });
    co_return std::pair{std::make_shared<Session>(core), EventLoop(finished)};
}

}  // namespace opcua
