#pragma once
// Connecting to an OPC UA server, as the source and the address-space browse both do.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "base/result.h"
#include "opcua/client.h"

namespace comm {

struct OpcUaConnection {
    std::shared_ptr<opcua::Session> session;
    opcua::EventLoop event_loop;
};

// The client of this application ("KorvanQX", urn:korvan:qx, its own key and self-signed
// certificate in cert_dir), the endpoint without security for anonymous users at url, and a
// session that has reached the connected state. url is used exactly as given.
asio::awaitable<Result<OpcUaConnection>> connect(std::string url, std::optional<std::filesystem::path> cert_dir);

}  // namespace comm
