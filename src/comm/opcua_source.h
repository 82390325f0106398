#pragma once
// The source of an OPC UA server: one Read of every signal per cycle ("poll"), or the values
// of a subscription's data changes collected between two cycles ("subscribe").

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/failure_policy.h"
#include "comm/opcua/value_channel.h"
#include "comm/source.h"
#include "opcua/client.h"

class OpcUaSource final : public CommunicationSource {
public:
    OpcUaSource(const OpcUaConfig& config, std::optional<std::filesystem::path> cert_dir);
    ~OpcUaSource() override;

    asio::awaitable<std::vector<VariableMeta>> variables() const override;
    asio::awaitable<Result<void>> start() override;
    asio::awaitable<void> stop() override;
    asio::awaitable<std::optional<DataBatch>> poll() override;

private:
    asio::awaitable<Result<void>> setup_subscription(std::shared_ptr<opcua::Session> session);
    asio::awaitable<Result<DataBatch>> poll_read(std::shared_ptr<opcua::Session> session);
    asio::awaitable<Result<DataBatch>> poll_subscribe();
    asio::awaitable<void> drop_session();

    OpcUaConfig config_;
    std::optional<std::filesystem::path> cert_dir_;
    std::shared_ptr<opcua::Session> session_;
    std::optional<opcua::EventLoop> event_loop_;
    std::unique_ptr<comm::ValueChannel::Receiver> value_rx_;
    std::map<std::string, double> latest_;
    comm::FailurePolicy policy_;
};
