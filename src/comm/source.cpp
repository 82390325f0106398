/*
 * Builds the source that the configuration's kind selects and converts each kind's own pointer
 * type to the interface.
 */
#include "comm/source.h"

#include "comm/opcua_source.h"
#include "comm/s7_source.h"
#include "comm/sim_source.h"
#include "comm/tcp_source.h"

namespace {

// Passes a creation error on unchanged; otherwise upcasts the created source to the interface.
template <class Source>
Result<std::unique_ptr<CommunicationSource>> boxed(Result<std::unique_ptr<Source>> made) {
    if (!made) return std::move(made).error();
    return std::unique_ptr<CommunicationSource>(std::move(made).value());
}

}  // namespace

Result<std::unique_ptr<CommunicationSource>> create_source(const SourceConfig& config,
                                                           const std::filesystem::path& pki_dir) {
    switch (config.kind) {
    case SourceKind::Sim: return boxed(SimSource::create(config.sim));
    case SourceKind::Tcp: return std::unique_ptr<CommunicationSource>(std::make_unique<TcpSource>(config.tcp));
    case SourceKind::S7: return std::unique_ptr<CommunicationSource>(std::make_unique<S7Source>(config.s7));
    case SourceKind::OpcUa: {
        std::optional<std::filesystem::path> cert_dir;
        // An empty path means the OPC UA client gets no certificate directory.
        if (!pki_dir.empty()) cert_dir = pki_dir;
        return std::unique_ptr<CommunicationSource>(std::make_unique<OpcUaSource>(config.opcua, std::move(cert_dir)));
    }
    }
    // Reached only for a kind value outside the enumerators handled above.
    return AppError::other("unknown source kind");
}
