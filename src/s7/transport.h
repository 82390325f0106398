#pragma once
// One connection to a PLC: TCP to port 102 with TPKT framing and a class 0 COTP transport
// connection, the S7 protocol on top. Dropping it closes the socket without a word to the PLC.

#include <span>

#include "s7/options.h"
#include "s7/protocol.h"
#include "s7/socket.h"

namespace s7 {

class Transport final : public Exchange {
public:
    // Opens the TCP connection (no time-out of its own) and sets the socket time-outs.
    [[nodiscard]] static Result<Transport> connect(Options options);

    // COTP connection and S7 setup communication.
    [[nodiscard]] Result<void> negotiate();
    // One exchange: writes the request, returns the next packet received.
    [[nodiscard]] Result<Bytes> send(std::span<const std::uint8_t> request) override;
    // Every exchange from here on fails with WouldBlock once the deadline has passed, however
    // steadily the PLC keeps sending; time_point::max() lifts it.
    void set_deadline(Socket::Clock::time_point deadline) { socket_.set_deadline(deadline); }

    const Options& options() const { return options_; }

private:
    Transport(Options options, Socket socket) : options_(options), socket_(std::move(socket)) {}

    Options options_;
    Socket socket_;
};

}  // namespace s7
