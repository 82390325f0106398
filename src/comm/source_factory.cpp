/*
 * Builds a source by visiting the configuration's selected settings with SourceMaker, which has
 * one overload per kind. Only the simulator's creation can fail. The OPC UA client gets the
 * certificate directory only when its path is not empty.
 */
#include "comm/source_factory.h"

#include <optional>

#include "comm/opcua_source.h"
#include "comm/s7_source.h"
#include "comm/sim_source.h"
#include "comm/tcp_source.h"

namespace {

using Made = Result<std::unique_ptr<CommunicationSource>>;

struct SourceMaker {
    // Held by reference, so a maker must not outlive the create_source call that made it.
    const std::filesystem::path& pki_dir;

    Made operator()(const SimConfig& config) const {
        Result<std::unique_ptr<SimSource>> made = SimSource::create(config);
        // A refused simulator configuration is passed on as the error, unchanged.
        if (!made) return std::move(made).error();
        return std::unique_ptr<CommunicationSource>(std::move(made).value());
    }
    Made operator()(const TcpConfig& config) const {
        return std::unique_ptr<CommunicationSource>(std::make_unique<TcpSource>(config));
    }
    Made operator()(const S7Config& config) const {
        return std::unique_ptr<CommunicationSource>(std::make_unique<S7Source>(config));
    }
    Made operator()(const OpcUaConfig& config) const {
        std::optional<std::filesystem::path> cert_dir;
        if (!pki_dir.empty()) cert_dir = pki_dir;
        return std::unique_ptr<CommunicationSource>(std::make_unique<OpcUaSource>(config, std::move(cert_dir)));
    }
};

}  // namespace

Result<std::unique_ptr<CommunicationSource>> create_source(const SourceConfig& config,
                                                           const std::filesystem::path& pki_dir) {
    return models::with_selected_config(config, SourceMaker{pki_dir});
}
