#pragma once
// The client side of a TCP telegram device, shared by the source and the capture: one
// connection attempt with its time-out, and reading without losing bytes to an abandoned wait.

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "base/result.h"

namespace comm::tcp {

// Resolves host (an IPv4 or bracketed IPv6 literal needs no lookup; anything else goes to the
// system resolver, run as blocking work), takes the first address and connects to it within
// max(timeout_ms, 1) ms. The socket comes back in non-blocking mode.
asio::awaitable<Result<asio::ip::tcp::socket>> connect(std::string host, std::uint16_t port, std::uint64_t timeout_ms);

// Waits until the socket has data, has ended or has failed. An abandoned wait gives
// asio::error::operation_aborted and has taken nothing from the socket.
asio::awaitable<std::error_code> wait_readable(asio::ip::tcp::socket& socket);

struct ReadOutcome {
    enum class Kind { Bytes, NothingWaiting, Closed, Failed } kind;
    std::size_t size = 0;   // Bytes: how many were read into the buffer
    std::error_code error;  // Failed: why
};

// One read of what is waiting, without blocking.
ReadOutcome read_waiting(asio::ip::tcp::socket& socket, std::span<char> into);

}  // namespace comm::tcp
