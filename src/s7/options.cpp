#include "s7/options.h"

#include <arpa/inet.h>

namespace s7 {

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
    // inet_pton accepts exactly the plain address forms, but stops at a NUL of its own.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string terminated(text);
    IpAddress address;
    if (inet_pton(AF_INET, terminated.c_str(), address.bytes_.data()) == 1) return address;
    if (inet_pton(AF_INET6, terminated.c_str(), address.bytes_.data()) == 1) {
        address.v6_ = true;
        return address;
    }
    return std::nullopt;
}

}  // namespace s7
