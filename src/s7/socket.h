#pragma once
// The blocking TCP socket under the transport: connect, time-outs, whole writes and a
// buffered reader. Beside the socket's own time-outs, which bound each single receive or
// send, an optional deadline bounds all of them together.

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "s7/messages.h"
#include "s7/options.h"

namespace s7 {

class Socket final : public ByteStream {
public:
    using Clock = std::chrono::steady_clock;

    [[nodiscard]] static Result<Socket> connect(const IpAddress& address, std::uint16_t port);

    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    ~Socket() override;

    [[nodiscard]] Result<void> set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds write);
    // Writes and reads give up with WouldBlock once the deadline has passed.
    void set_deadline(Clock::time_point deadline) { deadline_ = deadline; }
    [[nodiscard]] Result<void> write_all(std::span<const std::uint8_t> bytes);
    [[nodiscard]] Result<void> read_exact(std::span<std::uint8_t> out) override;

private:
    explicit Socket(int fd) : fd_(fd) {}
    [[nodiscard]] Result<void> fill_buffer();
    [[nodiscard]] Result<void> check_deadline() const;

    int fd_ = -1;
    // Bytes received but not yet taken: one receive usually brings a whole reply.
    std::vector<std::uint8_t> buffer_;
    std::size_t taken_ = 0;
    Clock::time_point deadline_ = Clock::time_point::max();
};

}  // namespace s7
