/*
 * Wraps a blocking TCP socket with a receive buffer, an optional overall deadline and
 * per-direction socket time-outs, turning each errno into an IoKind. read_exact serves bytes from
 * the buffer and calls fill_buffer only once every buffered byte has been taken. write_all loops
 * until every byte is sent. Both check the deadline before each system call, so a slow peer fails
 * with WouldBlock once the deadline passes.
 */
#include "s7/socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace s7 {

namespace {

constexpr std::size_t kReceiveChunk = 1024;

// errno is read here, so this must be called before anything else can change it.
Error last_io_error() { return Error::io(io_kind_from_errno(errno)); }

Result<void> set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
    // A zero or negative time-out is refused as InvalidInput, since a zero SO_RCVTIMEO or
    // SO_SNDTIMEO means no time-out at all.
    if (timeout <= std::chrono::milliseconds::zero()) return Error::io(IoKind::InvalidInput);
    timeval value{};
    // For example, 1500 ms becomes 1 s and 500000 µs.
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    if (setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) != 0) return last_io_error();
    return {};
}

}  // namespace

Result<Socket> Socket::connect(const IpAddress& address, std::uint16_t port) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.is_v6()) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        std::memcpy(&v6.sin6_addr, address.bytes(), sizeof v6.sin6_addr);
        length = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        std::memcpy(&v4.sin_addr, address.bytes(), sizeof v4.sin_addr);
        length = sizeof v4;
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return last_io_error();
    // The Socket owns fd from here, so a failed connect below closes it through the destructor.
    Socket socket(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0) return last_io_error();
    return socket;
}

Socket::Socket(Socket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      taken_(std::exchange(other.taken_, 0)),
      deadline_(other.deadline_) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // Closes this socket's own descriptor before taking over the other's. The moved-from
        // socket is left holding -1, so its destructor closes nothing.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        taken_ = std::exchange(other.taken_, 0);
        deadline_ = other.deadline_;
    }
    return *this;
}

Socket::~Socket() {
    if (fd_ >= 0) ::close(fd_);
}

Result<void> Socket::set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds write) {
    if (auto done = set_timeout(fd_, SO_RCVTIMEO, read); !done) return done;
    return set_timeout(fd_, SO_SNDTIMEO, write);
}

Result<void> Socket::check_deadline() const {
    // time_point::max() means no deadline. Reaching the deadline reports WouldBlock, the same kind
    // a socket time-out gives.
    if (deadline_ != Clock::time_point::max() && Clock::now() >= deadline_) return Error::io(IoKind::WouldBlock);
    return {};
}

Result<void> Socket::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        if (auto in_time = check_deadline(); !in_time) return in_time;
        // MSG_NOSIGNAL makes a closed peer fail with EPIPE (BrokenPipe) instead of raising
        // SIGPIPE.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            // An interrupted send retries from the top of the loop, where the deadline is checked
            // again.
            if (errno == EINTR) continue;
            return last_io_error();
        }
        // A partial send leaves the rest of the bytes for the next pass.
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return {};
}

Result<void> Socket::read_exact(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        // Also true for an empty buffer, where both values are 0.
        if (taken_ == buffer_.size()) {
            if (auto filled = fill_buffer(); !filled) return filled;
        }
        // For example, with 7 bytes wanted and 4 left in the buffer, 4 are copied and a refill
        // supplies the other 3.
        const std::size_t count = std::min(out.size(), buffer_.size() - taken_);
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(taken_), count, out.begin());
        taken_ += count;
        out = out.subspan(count);
    }
    return {};
}

Result<void> Socket::fill_buffer() {
    // The socket's own time-out bounds each receive; the deadline bounds a peer that
    // trickles bytes, each within that time-out.
    if (auto in_time = check_deadline(); !in_time) return in_time;
    buffer_.resize(kReceiveChunk);
    taken_ = 0;
    for (;;) {
        // One receive of up to 1024 bytes; bytes beyond the current request stay in buffer_ for
        // the next read_exact.
        const ssize_t received = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
        if (received < 0 && errno == EINTR) continue;
        if (received > 0) {
            buffer_.resize(static_cast<std::size_t>(received));
            return {};
        }
        // Saved first, so that no later call can overwrite it.
        const int error_number = errno;
        // Clearing keeps taken_ equal to the size (both 0), so the next read_exact tries a fresh
        // receive.
        buffer_.clear();
        // A receive of 0 bytes means the peer closed the connection.
        if (received == 0) return Error::io(IoKind::UnexpectedEof);
        return Error::io(io_kind_from_errno(error_number));
    }
}

}  // namespace s7
