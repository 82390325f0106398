/*
 * Opens and drives one PLC connection: connect makes the socket and sets both time-outs before
 * wrapping it, and each send writes the whole request, then reads the next packet from that same
 * socket.
 */
#include "s7/transport.h"

namespace s7 {

Result<Transport> Transport::connect(Options options) {
    auto socket = Socket::connect(options.address, kIsoTcpPort);
    if (!socket) return std::move(socket).error();
    if (auto timeouts = socket->set_timeouts(options.read_timeout, options.write_timeout); !timeouts) {
        return std::move(timeouts).error();
    }
    return Transport(options, std::move(*socket));
}

Result<void> Transport::negotiate() { return s7::negotiate(*this, options_); }

Result<Bytes> Transport::send(std::span<const std::uint8_t> request) {
    if (auto written = socket_.write_all(request); !written) return std::move(written).error();
    return receive_packet(socket_);
}

}  // namespace s7
