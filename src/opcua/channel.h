#pragma once
// One opc.tcp connection with its secure channel (policy None): the socket, the write queue,
// the receive loop that hands each response to the request waiting for it, and the
// channel's security token. Every member runs on the strand given at open.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include "base/result.h"
#include "opcua/framing.h"
#include "opcua/services.h"

namespace opcua {

using Clock = std::chrono::steady_clock;
using Strand = asio::strand<asio::any_io_executor>;

class SecureChannel : public std::enable_shared_from_this<SecureChannel> {
public:
    struct Options {
        std::chrono::milliseconds timeout{20000};          // connect, Hello and the opening request
        std::chrono::milliseconds token_lifetime{600000};  // requested; the server revises it
    };

    // Connects, exchanges Hello/Acknowledge and opens the secure channel.
    static asio::awaitable<Result<std::shared_ptr<SecureChannel>>> open(Strand strand, std::string url,
                                                                        Options options);

    SecureChannel(const Strand& strand, Options options);

    // Sends one request and waits for its response, at most timeout. authentication_token
    // goes into the request header.
    asio::awaitable<Result<Response>> call(const Request& request, const NodeId& authentication_token,
                                           std::chrono::milliseconds timeout);

    // Renews the security token; due at three quarters of its lifetime.
    asio::awaitable<Result<void>> renew();
    Clock::time_point renew_due() const { return renew_due_; }

    // Sends CloseSecureChannel, then closes the socket; pending requests fail.
    void close();
    // Closes the socket at once.
    void abort() { fail("BadSecureChannelClosed: the channel was closed"); }
    bool is_open() const { return open_; }
    // Called once when the connection ends, on the strand.
    void on_closed(std::function<void()> callback) { on_closed_ = std::move(callback); }
    // Why the connection ended, once it has.
    const std::string& closed_reason() const { return closed_reason_; }
    // Completes when the receive loop has ended.
    asio::awaitable<void> wait_closed();

private:
    struct Pending {
        asio::steady_timer* wakeup;
        std::optional<Result<Response>> result;
    };

    asio::awaitable<Result<void>> connect_transport(const std::string& url);
    asio::awaitable<Result<void>> open_channel(bool renew);
    asio::awaitable<void> receive_loop(std::shared_ptr<SecureChannel> self);
    asio::awaitable<Result<std::string>> read_frame();
    asio::awaitable<void> write_loop(std::shared_ptr<SecureChannel> self);
    void send(std::string_view type, std::uint32_t request_id, const std::string& body);
    void deliver(AssembledMessage message);
    void fail(std::string reason);

    Strand strand_;
    Options options_;
    asio::ip::tcp::socket socket_;
    TransportLimits server_limits_;
    ChunkingState chunking_;
    MessageAssembler assembler_{TransportLimits{}};
    std::uint32_t next_request_id_ = 1;
    std::map<std::uint32_t, Pending*> pending_;
    std::deque<std::string> outbox_;
    bool writing_ = false;
    bool closing_ = false;
    bool open_ = false;
    bool receiving_ = false;
    std::string closed_reason_;
    asio::steady_timer closed_signal_;
    std::function<void()> on_closed_;
    Clock::time_point renew_due_ = Clock::time_point::max();
};

}  // namespace opcua
