#pragma once
// The blocking TCP socket under the transport: connect, time-outs, whole writes, and a
// buffered reader that gives each reply at most its time-out in all.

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
    // Writes every byte, giving up when the deadline has passed.
    [[nodiscard]] Result<void> write_all(std::span<const std::uint8_t> bytes, Clock::time_point deadline);
    // Reads from here on give up once this deadline has passed.
    void set_read_deadline(Clock::time_point deadline) { read_deadline_ = deadline; }
    [[nodiscard]] Result<void> read_exact(std::span<std::uint8_t> out) override;

private:
    explicit Socket(int fd) : fd_(fd) {}
    [[nodiscard]] Result<void> fill_buffer();

    int fd_ = -1;
    // Bytes received but not yet taken: one receive usually brings a whole reply.
    std::vector<std::uint8_t> buffer_;
    std::size_t taken_ = 0;
    Clock::time_point read_deadline_ = Clock::time_point::max();
};

// now + timeout, or the clock's end when that does not fit.
Socket::Clock::time_point deadline_after(std::chrono::milliseconds timeout);

}  // namespace s7
