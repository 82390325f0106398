#pragma once
// Real TCP peers on 127.0.0.1 for the telegram source and capture tests: a scripted device
// driven step by step from the test, a port where nothing listens, and a listener whose
// accept queue is full so that connection attempts hang.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>

class TelegramDevice {
public:
    TelegramDevice() : acceptor_(io_, {asio::ip::make_address_v4("127.0.0.1"), 0}) {}

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

    // Takes the next client from the accept queue; waits up to a minute for one to connect.
    void accept() {
        client_.emplace(io_);
        pollfd waiting{acceptor_.native_handle(), POLLIN, 0};
        if (::poll(&waiting, 1, 60'000) != 1) {
            ADD_FAILURE() << "no client connected";
            return;
        }
        std::error_code error;
        acceptor_.accept(*client_, error);
        if (error) ADD_FAILURE() << "accept: " << error.message();
    }

    void send(std::string_view bytes) {
        std::error_code error;
        asio::write(*client_, asio::buffer(bytes.data(), bytes.size()), error);
        if (error) ADD_FAILURE() << "send: " << error.message();
    }

    // Blocks until the client has closed the connection (end of stream or reset); false when
    // it sent data instead.
    bool client_closed() {
        char byte = 0;
        std::error_code error;
        client_->read_some(asio::buffer(&byte, 1), error);
        return static_cast<bool>(error);
    }

    void close_client() { client_.reset(); }
    void stop_listening() { acceptor_.close(); }

private:
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::optional<asio::ip::tcp::socket> client_;
};

// A loopback port with nothing listening on it: connecting is refused.
inline std::uint16_t refusing_port() {
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
    return probe.local_endpoint().port();
}

// A listener that never accepts and whose queue is already full: the kernel drops further
// connection requests, so a connect attempt waits until its time-out.
class FullListener {
public:
    FullListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 0) != 0)
            ADD_FAILURE() << "listen failed";
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers_.push_back(filler);
        }
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;
    ~FullListener() {
        for (int filler : fillers_) ::close(filler);
        ::close(listener_);
    }

    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};
