/*
 * Opens listening TCP sockets on port 102 of loopback addresses for tests. The default constructor
 * tries up to 100 random 127.x.y.z hosts until one binds and listens. ipv6() has only ::1 to try,
 * so it retries every 100 ms for up to 120 seconds. A listener owns its descriptor and closes it
 * on destruction; a move leaves -1 behind, so only one object closes it.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

std::string random_loopback_host() {
    // The generator is shared by every caller, so the mutex serialises draws when tests run on
    // several threads. Octets range from 1 to 254.
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    std::uniform_int_distribution<int> octet(1, 254);
    return "127." + std::to_string(octet(generator)) + "." + std::to_string(octet(generator)) + "." +
           std::to_string(octet(generator));
}

sockaddr_in port_102_of(const std::string& host) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(102);
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    return address;
}

}  // namespace

LoopbackListener::LoopbackListener() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string host = random_loopback_host();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = port_102_of(host);
        // Both bind and listen must succeed; otherwise the socket is closed and another random
        // host is tried.
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 16) == 0) {
            fd_ = fd;
            host_ = host;
            return;
        }
        ::close(fd);
    }
    throw std::runtime_error("no free loopback address for port 102");
}

LoopbackListener LoopbackListener::ipv6() {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(102);
    address.sin6_addr = in6addr_loopback;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 16) == 0) {
            return LoopbackListener(fd, "::1");
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("port 102 of ::1 stayed busy");
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), host_(std::move(other.host_)) {}

LoopbackListener::~LoopbackListener() {
    if (fd_ >= 0) ::close(fd_);
}

// shutdown wakes accept but leaves the descriptor open, so the destructor still closes it exactly
// once.
void LoopbackListener::shut_down() const { ::shutdown(fd_, SHUT_RDWR); }

std::string unused_loopback_host() {
    // Holding the address without listening keeps other tests off it while connects are refused.
    LoopbackListener listener;
    // The listener closes when this returns, so the returned host has nothing listening on port
    // 102.
    return listener.host();
}
