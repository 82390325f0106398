/*
 * Opens TCP connections to a device and reads from them without blocking. connect resolves the
 * host, either by parsing a literal or through the system resolver on the blocking pool, takes the
 * first address, connects within a clamped time-out and switches the socket to non-blocking mode.
 * A reader then alternates between wait_readable, which takes no bytes, and read_waiting, which
 * takes whatever is there and maps the socket's error codes to outcome kinds.
 */
#include "comm/tcp/connection.h"

#include <netdb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#include <asio/error.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "runtime/blocking_pool.h"
#include "runtime/io_error.h"
#include "runtime/race.h"

namespace comm::tcp {
namespace {

using asio::ip::tcp;

// Makes an awaited asio operation yield a tuple holding its error code instead of throwing.
constexpr auto as_result = asio::experimental::as_tuple(asio::use_awaitable);
// Longer time-outs than this are taken as this; the clock cannot count much further.
constexpr std::chrono::milliseconds longest_timeout = std::chrono::hours(24 * 365 * 100);

AppError unresolvable(const std::string& host, const std::string& reason) {
    return AppError::other("unresolvable host '" + host + "': " + reason);
}

// The address of a host written as an IPv4 literal or a bracketed IPv6 literal.
std::optional<asio::ip::address> address_literal(const std::string& host) {
    std::error_code error;
    // More than two characters are required, so "[]" is not parsed as an empty IPv6 literal. An
    // unbracketed IPv6 text fails the IPv4 parse and goes on to the resolver.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        auto v6 = asio::ip::make_address_v6(host.substr(1, host.size() - 2), error);
        if (!error) return asio::ip::address(v6);
        return std::nullopt;
    }
    auto v4 = asio::ip::make_address_v4(host, error);
    if (!error) return asio::ip::address(v4);
    return std::nullopt;
}

// The system resolver's first address for the host; blocks.
Result<tcp::endpoint> resolve_first(const std::string& host, std::uint16_t port) {
    // Zeroed hints leave the family unspecified, so both IPv4 and IPv6 answers can come back.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    // With EAI_SYSTEM the reason is in errno, not in the status.
    if (status == EAI_SYSTEM) return unresolvable(host, os_error_text(errno));
    if (status != 0) return unresolvable(host, ::gai_strerror(status));
    // Frees the resolver's list on every return from here on.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
        tcp::endpoint endpoint;
        // The raw socket address is copied as it is, and the endpoint's size is then set to the
        // entry's length.
        std::memcpy(endpoint.data(), entry->ai_addr, entry->ai_addrlen);
        endpoint.resize(entry->ai_addrlen);
        return endpoint;
    }
    return AppError::other("unresolvable host '" + host + "'");
}

asio::awaitable<Result<tcp::endpoint>> resolve(std::string host, std::uint16_t port) {
    if (auto literal = address_literal(host)) co_return tcp::endpoint(*literal, port);
    auto lookup = [host, port] { return resolve_first(host, port); };
    // An error of the blocking pool itself is reported as unresolvable; otherwise the lookup's own
    // result is passed on.
    auto resolved = co_await runtime::spawn_blocking(std::move(lookup));
    if (!resolved) co_return unresolvable(host, resolved.error().text());
    co_return std::move(resolved).value();
}

// a.b.c.d:port, or [v6]:port.
std::string endpoint_text(const tcp::endpoint& endpoint) {
    const std::string address = endpoint.address().to_string();
    const std::string port = std::to_string(endpoint.port());
    return endpoint.address().is_v6() ? "[" + address + "]:" + port : address + ":" + port;
}

// A time-out of 0 waits 1 ms.
std::chrono::milliseconds connect_limit(std::uint64_t timeout_ms) {
    return std::chrono::milliseconds(std::clamp<std::uint64_t>(timeout_ms, 1, longest_timeout.count()));
}

}  // namespace

asio::awaitable<Result<tcp::socket>> connect(std::string host, std::uint16_t port, std::uint64_t timeout_ms) {
    auto endpoint = co_await resolve(host, port);
    if (!endpoint) co_return std::move(endpoint).error();

    tcp::socket socket(co_await asio::this_coro::executor);
    auto attempt =
        co_await runtime::with_timeout(connect_limit(timeout_ms), socket.async_connect(*endpoint, as_result));
    if (!attempt)
        co_return AppError::other("connect to " + endpoint_text(*endpoint) + " timed out after " +
                                  std::to_string(timeout_ms) + " ms");
    if (auto [error] = *attempt; error) co_return runtime::io_error(error);

    std::error_code error;
    // In non-blocking mode, read_waiting gets would_block instead of stalling the executor's
    // thread.
    socket.non_blocking(true, error);
    if (error) co_return runtime::io_error(error);
    co_return std::move(socket);
}

asio::awaitable<std::error_code> wait_readable(tcp::socket& socket) {
    auto [error] = co_await socket.async_wait(tcp::socket::wait_read, as_result);
    co_return error;
}

ReadOutcome read_waiting(tcp::socket& socket, std::span<char> into) {
    std::error_code error;
    const std::size_t size = socket.read_some(asio::buffer(into.data(), into.size()), error);
    // Both would_block and try_again mean nothing is waiting right now. eof means the peer closed
    // the connection. Only a successful read carries a size.
    if (error == asio::error::would_block || error == asio::error::try_again)
        return {ReadOutcome::Kind::NothingWaiting, 0, {}};
    if (error == asio::error::eof) return {ReadOutcome::Kind::Closed, 0, {}};
    if (error) return {ReadOutcome::Kind::Failed, 0, error};
    return {ReadOutcome::Kind::Bytes, size, {}};
}

}  // namespace comm::tcp
