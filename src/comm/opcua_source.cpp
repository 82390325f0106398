/*
 * Reads the numeric values of the configured OPC UA nodes into timestamped batches, in one of two
 * modes. In poll mode each cycle sends one Read of every signal's Value attribute. In subscribe
 * mode, start() creates a subscription whose callback pushes (id, value) pairs through a
 * ValueChannel; each poll drains that channel into latest_ and emits the last value held for each
 * signal. poll() calls start() whenever no session is held, and passes every outcome through the
 * FailurePolicy. drop_session clears the session, event loop, receiver and latest_ together, so
 * the next poll reconnects from nothing.
 */
#include "comm/opcua_source.h"

#include <algorithm>

#include "base/logging.h"
#include "base/utf8.h"
#include "comm/opcua/connect.h"
#include "opcua/node_id_text.h"
#include "opcua/status_codes.h"

namespace {

// Target under which failed monitored items are logged during subscription setup.
constexpr std::string_view log_target = "korvanqx_lib::comm::opcua";

// Every signal's node, attribute Value; none when any node id text does not parse.
std::optional<std::vector<opcua::ReadValueId>> value_ids(const std::vector<OpcUaVariableSpec>& signals) {
    // Built in signal order, so index i matches config_.variables[i] both for Read results and for
    // client handle i + 1.
    std::vector<opcua::ReadValueId> ids;
    for (const auto& signal : signals) {
        auto node = opcua::parse_node_id(signal.node_id);
        if (!node) return std::nullopt;
        ids.push_back({std::move(*node), opcua::attribute_value});
    }
    return ids;
}

// Shared by poll_read and setup_subscription, which both parse the node ids again on every call.
AppError invalid_node_id() { return AppError::other("opc ua config has an invalid node id"); }

// Hands numeric data changes to the stream task; runs on the session's event loop.
class SubValueCallback final : public opcua::SubscriptionHandler {
public:
    SubValueCallback(comm::ValueChannel::Sender sender, std::vector<std::string> ids)
        : sender_(std::move(sender)), ids_(std::move(ids)) {}

    // A data change with no value, or one that to_double cannot turn into a number, is dropped.
    // client_handle is the 1-based position given in setup_subscription, so handle 3 maps to
    // ids_[2].
    void on_data_value(opcua::DataValue value, std::uint32_t client_handle) override {
        if (!value.value) return;
        const auto number = opcua::to_double(*value.value);
        if (!number) return;
        // Handle 0 wraps to the largest position and is dropped with every other unknown one.
        const std::uint64_t position = static_cast<std::uint64_t>(client_handle) - 1;
        if (position >= ids_.size()) return;
        // After drop_session or a new subscription has destroyed this channel's Receiver, send
        // discards the pair.
        sender_.send({ids_[position], *number});
    }

private:
    comm::ValueChannel::Sender sender_;
    // Signal ids copied in configuration order; indexed by client handle minus one.
    std::vector<std::string> ids_;
};

}  // namespace

OpcUaSource::OpcUaSource(const OpcUaConfig& config, std::optional<std::filesystem::path> cert_dir)
    : config_(config), cert_dir_(std::move(cert_dir)), policy_(comm::FailurePolicy::for_opcua(config.endpoint)) {}

// The stream task stops a source before dropping it, except after a failed start, which
// leaves no session; a session handle let go here still closes itself on the server.
OpcUaSource::~OpcUaSource() = default;

asio::awaitable<std::vector<VariableMeta>> OpcUaSource::variables() const {
    co_return comm::variable_metas(config_.variables);
}

// The endpoint is trimmed of surrounding whitespace before connecting. In subscribe mode the
// subscription is built before session_ is assigned, so a failed setup leaves session_ empty and
// the next poll retries start().
asio::awaitable<Result<void>> OpcUaSource::start() {
    const std::string endpoint(utf8::trim(config_.endpoint));
    auto connection = co_await comm::connect(endpoint, cert_dir_);
    if (!connection) co_return connection.error();
    if (config_.read_mode == OpcUaReadMode::Subscribe) {
        // On failure the new session goes with `connection`, and closes as it goes.
        auto subscribed = co_await setup_subscription(connection->session);
        if (!subscribed) co_return subscribed;
    }
    // Session and event loop are stored only after every step above succeeded; the policy is reset
    // only then too.
    session_ = std::move(connection->session);
    event_loop_ = std::move(connection->event_loop);
    policy_.reset();
    co_return success();
}

asio::awaitable<void> OpcUaSource::stop() { co_await drop_session(); }

// An empty signal list yields nothing and never connects. When no session is held, a successful
// start returns the policy's fallback for this cycle, so the first read happens on the next poll.
asio::awaitable<std::optional<DataBatch>> OpcUaSource::poll() {
    if (config_.variables.empty()) co_return std::nullopt;
    if (!session_) {
        auto started = co_await start();
        if (!started) co_return policy_.failed_cycle(started.error());
        co_return policy_.fallback();
    }
    // This copy keeps the session alive for the whole read, even when poll_read calls drop_session
    // and clears session_ partway through.
    const std::shared_ptr<opcua::Session> session = session_;  // held for the whole cycle
    // Placeholder error; one of the two branches below always overwrites it.
    Result<DataBatch> cycle = AppError::other({});
    if (config_.read_mode == OpcUaReadMode::Poll) cycle = co_await poll_read(session);
    else cycle = co_await poll_subscribe();
    if (!cycle) co_return policy_.failed_cycle(cycle.error());
    co_return std::move(cycle).value();
}

// A failed Read drops the session, so the next poll reconnects.
asio::awaitable<Result<DataBatch>> OpcUaSource::poll_read(std::shared_ptr<opcua::Session> session) {
    auto ids = value_ids(config_.variables);
    if (!ids) co_return invalid_node_id();
    auto values = co_await session->read(std::move(*ids), 0, opcua::TimestampsToReturn::Server);
    if (!values) {
        co_await drop_session();
        co_return AppError::other("opc ua read: " + values.error().text());
    }
    DataBatch batch{now_ms(), {}};
    // Results are paired by index up to the shorter list; with 5 signals and 4 results, only the
    // first 4 signals are considered. Missing or non-numeric values are skipped, so a batch can
    // hold fewer samples than there are signals.
    const std::size_t pairs = std::min(values->size(), config_.variables.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const auto& value = (*values)[i].value;
        if (!value) continue;
        if (auto number = opcua::to_double(*value)) batch.samples.push_back({config_.variables[i].id, *number});
    }
    co_return policy_.good_batch(std::move(batch));
}

// Creates a fresh channel for each setup and clears latest_, so values from an earlier
// subscription cannot leak in. Monitored items that fail are only logged and do not fail the
// setup.
asio::awaitable<Result<void>> OpcUaSource::setup_subscription(std::shared_ptr<opcua::Session> session) {
    auto ids = value_ids(config_.variables);
    if (!ids) co_return invalid_node_id();
    auto [sender, receiver] = comm::ValueChannel::make();
    // Replacing value_rx_ destroys the previous Receiver, which marks its channel dead so its
    // sender drops everything afterwards.
    value_rx_ = std::move(receiver);
    latest_.clear();

    // The interval is at least 10 ms: rate_ms 5 gives 10.0, and rate_ms 250 gives 250.0.
    const double interval_ms = static_cast<double>(std::max<std::uint64_t>(config_.rate_ms, 10));
    std::vector<std::string> signal_ids;
    for (const auto& signal : config_.variables) signal_ids.push_back(signal.id);
    const opcua::CreateSubscriptionRequest parameters{interval_ms, 10, 2, 0, true, 0};
    auto callback = std::make_shared<SubValueCallback>(std::move(sender), std::move(signal_ids));
    auto subscription = co_await session->create_subscription(parameters, std::move(callback));
    if (!subscription) co_return AppError::other("opc ua create subscription: " + subscription.error().text());

    opcua::CreateMonitoredItemsRequest items{*subscription, opcua::TimestampsToReturn::Server, {}};
    for (std::size_t i = 0; i < ids->size(); ++i) {
        // Client handle i + 1 is what SubValueCallback turns back into position i.
        items.items.push_back({(*ids)[i], 2, static_cast<std::uint32_t>(i + 1), interval_ms, 10, true});
    }
    auto created = co_await session->create_monitored_items(std::move(items));
    if (!created) co_return AppError::other("opc ua create monitored items: " + created.error().text());
    for (std::size_t i = 0; i < created->size(); ++i) {
        const opcua::StatusCode status = (*created)[i].status;
        if (status.is_good()) continue;
        // The name is empty when the server returns more results than there are signals.
        const std::string& name = i < config_.variables.size() ? config_.variables[i].name : std::string();
        logging::target(log_target)
            ->warn("opc ua monitored item {} ('{}') failed: {}", i + 1, name, opcua::status_name(status));
    }

    // An initial Read seeds latest_, so the first subscribe poll has values before any data change
    // arrives. A failed initial Read is ignored.
    auto initial = co_await session->read(std::move(*ids), 0, opcua::TimestampsToReturn::Server);
    if (initial) {
        const std::size_t pairs = std::min(initial->size(), config_.variables.size());
        for (std::size_t i = 0; i < pairs; ++i) {
            const auto& value = (*initial)[i].value;
            if (!value) continue;
            if (auto number = opcua::to_double(*value)) latest_[config_.variables[i].id] = *number;
        }
    }
    co_return success();
}

// A finished event loop means the connection is gone, so the session is dropped and the next poll
// reconnects. The drain is in arrival order, so for each id the last value wins. The batch follows
// configuration order, and signals with no value yet are left out.
asio::awaitable<Result<DataBatch>> OpcUaSource::poll_subscribe() {
    if (event_loop_ && event_loop_->is_finished()) {
        co_await drop_session();
        co_return AppError::other("opc ua: connection to " + config_.endpoint + " lost");
    }
    if (value_rx_) {
        for (auto& [id, value] : value_rx_->drain()) latest_[id] = value;
    }
    DataBatch batch{now_ms(), {}};
    for (const auto& signal : config_.variables) {
        if (auto held = latest_.find(signal.id); held != latest_.end())
            batch.samples.push_back({signal.id, held->second});
    }
    co_return policy_.remember(std::move(batch));
}

// session_ is emptied before awaiting disconnect, so no later call sees a session that is shutting
// down. Resetting value_rx_ makes the callback's sends be discarded.
asio::awaitable<void> OpcUaSource::drop_session() {
    if (auto session = std::exchange(session_, nullptr)) co_await session->disconnect();
    event_loop_.reset();
    value_rx_.reset();
    latest_.clear();
}
