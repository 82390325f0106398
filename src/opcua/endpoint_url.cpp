/*
 * Splits an opc.tcp endpoint URL into a host and a port. On failure it returns a
 * BadTcpEndpointUrlInvalid error that quotes the URL. Everything after the scheme is cut at the
 * first '/', so any path is ignored. A bracketed IPv6 literal is taken from between the brackets;
 * otherwise the port follows the last colon, and without one EndpointAddress keeps its default
 * port.
 */
#include "opcua/endpoint_url.h"

#include <charconv>

namespace opcua {
namespace {

constexpr std::string_view scheme = "opc.tcp://";

AppError invalid(std::string_view url, std::string_view why) {
    return AppError::other("BadTcpEndpointUrlInvalid: '" + std::string(url) + "' " + std::string(why));
}

}  // namespace

Result<EndpointAddress> parse_endpoint_url(std::string_view url) {
    if (url.size() < scheme.size() || url.substr(0, scheme.size()) != scheme) {
        return invalid(url, "does not start with opc.tcp://");
    }
    std::string_view authority = url.substr(scheme.size());
    // find returns npos when there is no '/', and substr(0, npos) then keeps the whole authority.
    authority = authority.substr(0, authority.find('/'));
    EndpointAddress address;
    std::string_view port_text;
    if (authority.starts_with('[')) {  // IPv6 literal
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return invalid(url, "has an unterminated IPv6 address");
        address.host = std::string(authority.substr(1, close - 1));
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return invalid(url, "has text after the IPv6 address");
            port_text = rest.substr(1);
        }
    } else {
        // With no colon, colon is npos, so the whole authority becomes the host and port_text
        // stays empty. Example: 'plc:4841' gives host 'plc' and port 4841.
        const auto colon = authority.rfind(':');
        address.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
    }
    if (address.host.empty()) return invalid(url, "names no host");
    if (!port_text.empty()) {
        // from_chars must consume all of port_text and the value must fit in 16 bits. '70000'
        // overflows and '48a' leaves text behind, so both are rejected, and so is port 0.
        const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), address.port);
        if (error != std::errc{} || end != port_text.data() + port_text.size() || address.port == 0) {
            return invalid(url, "has an invalid port");
        }
    }
    return address;
}

}  // namespace opcua
