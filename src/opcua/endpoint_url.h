#pragma once
// Host and port of an "opc.tcp://host:port/path" URL.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace opcua {

struct EndpointAddress {
    std::string host;
    std::uint16_t port = 4840;
};

// Fails with "BadTcpEndpointUrlInvalid: …" for anything that is not an opc.tcp URL.
[[nodiscard]] Result<EndpointAddress> parse_endpoint_url(std::string_view url);

}  // namespace opcua
