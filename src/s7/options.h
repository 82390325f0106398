#pragma once
// Where and how to connect to a PLC.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace s7 {

inline constexpr std::uint16_t kIsoTcpPort = 102;
// Programming-device connection, the type the S7 source uses.
inline constexpr std::uint8_t kConnectionTypePg = 1;

// An IPv4 or IPv6 address given as text; host names are not addresses.
class IpAddress {
public:
    // Dotted IPv4 or IPv6 text, nothing around it: no white space, no zone, no host name.
    static std::optional<IpAddress> parse(std::string_view text);

    bool is_v6() const { return v6_; }
    // The address bytes in network order: 4 for IPv4, 16 for IPv6.
    const std::uint8_t* bytes() const { return bytes_.data(); }

private:
    bool v6_ = false;
    std::array<std::uint8_t, 16> bytes_{};
};

struct Options {
    Options(IpAddress address, std::uint16_t rack, std::uint16_t slot, std::uint8_t connection_type)
        : address(address), rack(rack), slot(slot), connection_type(connection_type) {}

    IpAddress address;
    // Socket receive and send time-outs; both must be set above zero before connecting.
    std::chrono::milliseconds read_timeout{0};
    std::chrono::milliseconds write_timeout{0};
    // What the PLC granted; 0 until negotiated.
    std::int32_t pdu_length = 0;
    std::uint16_t rack;
    std::uint16_t slot;
    std::uint16_t local_tsap = 0;
    std::uint16_t remote_tsap = 0;
    std::uint8_t connection_type;
};

}  // namespace s7
