/*
 * Runs scripted PLC connections on loopback sockets and builds the S7 frames that tests send or
 * expect. The constructor starts an acceptor thread. Each accepted socket gets a thread that wraps
 * it in a PlcPeer, runs the shared script and then closes the socket. The set of open descriptors
 * and the list of peer threads are guarded by one mutex. The destructor must stop the acceptor
 * before it shuts down the open sockets and joins the peer threads. The frame builders write
 * lengths and addresses big-endian into fixed byte layouts.
 */
#include "s7_fake_plc.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "s7/messages.h"

namespace {

// The high byte goes first: 480 = 0x01E0 becomes 0x01 at `at` and 0xE0 after it. The caller must
// leave room for two bytes.
void put_u16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

}  // namespace

// EINTR is retried. End of stream or any other error stops the loop, and the buffer is shrunk to
// what arrived, so a short result means the client closed or failed.
Bytes PlcPeer::receive(std::size_t n) {
    Bytes bytes(n);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t count = ::recv(fd_, bytes.data() + got, n - got, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    return bytes;
}

void PlcPeer::expect(std::span<const std::uint8_t> expected) {
    // The received bytes may be fewer than expected when the client closes, and that shows as a
    // mismatch.
    EXPECT_EQ(receive(expected.size()), Bytes(expected.begin(), expected.end()));
}

void PlcPeer::send(std::span<const std::uint8_t> bytes) {
    // The client may already have given up; a failed send is part of some scripts.
    (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// This stops at the first byte that cannot be sent, so a client that gives up ends the trickle
// early. There is one pause after every byte, including the last.
void PlcPeer::send_slowly(std::span<const std::uint8_t> bytes, std::chrono::milliseconds pause) {
    for (std::uint8_t byte : bytes) {
        if (::send(fd_, &byte, 1, MSG_NOSIGNAL) != 1) return;
        std::this_thread::sleep_for(pause);
    }
}

// Incoming data is read and discarded while waiting. The result is true on end of stream or any
// recv error other than EINTR. Each poll lasts at most 50 ms, so even a 1 ms limit can take one
// full poll.
bool PlcPeer::wait_for_close(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint8_t scratch[256];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const ssize_t count = ::recv(fd_, scratch, sizeof scratch, 0);
        if (count == 0 || (count < 0 && errno != EINTR)) return true;
    }
    return false;
}

void PlcPeer::reset_on_close() {
    // A linger of zero seconds makes the later close, done by the peer thread after the script
    // returns, reset the connection instead of ending it in order.
    linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

bool PlcPeer::accept_handshake(std::uint16_t pdu_length) {
    // A short receive means the client closed during the handshake. The function returns false
    // before sending anything further.
    if (receive(s7::kConnectionRequestSize).size() < s7::kConnectionRequestSize) return false;
    send(connection_confirm());
    const Bytes setup = receive(s7::kSetupRequestSize);
    if (setup.size() < s7::kSetupRequestSize) return false;
    EXPECT_EQ(setup, setup_request());
    send(setup_reply(pdu_length));
    return true;
}

void PlcPeer::serve_reads(const Answer& answer) {
    for (;;) {
        const Bytes request = receive(s7::kReadRequestSize);
        if (request.size() < s7::kReadRequestSize) return;
        // This decodes the offsets that read_request_for writes: amount at 23–24, DB at 25–26 and
        // a 24-bit bit address at 28–30, divided by 8 back to a byte start, so 80 becomes 10. The
        // loop ends when a short receive shows that the client closed.
        answer(*this, {.db = static_cast<std::uint16_t>(request[25] << 8 | request[26]),
                       .start = static_cast<std::uint32_t>(request[28] << 16 | request[29] << 8 | request[30]) / 8,
                       .amount = static_cast<std::uint16_t>(request[23] << 8 | request[24])});
    }
}

FakePlc::FakePlc(Script script, LoopbackListener listener)
    : listener_(std::move(listener)), script_(std::move(script)), acceptor_([this] { accept_loop(); }) {}

FakePlc::~FakePlc() {
    // The acceptor is stopped and joined first, because accept_loop appends to peers_ and the loop
    // below must not race with it.
    listener_.shut_down();
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        // Only sockets still in the set are shut down. A peer thread erases and closes its
        // descriptor under the same lock, so no closed or reused descriptor is touched. The
        // shutdown wakes any script blocked in recv.
        for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& peer : peers_) peer.join();
}

int FakePlc::open_connections() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(open_fds_.size());
}

void FakePlc::accept_loop() {
    for (;;) {
        // EINTR and ECONNABORTED are retried. Any other failure ends the loop and with it the
        // acceptor thread.
        const int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        ++connections_;
        std::lock_guard lock(mutex_);
        open_fds_.insert(fd);
        // Only this thread writes most_open_, and it does so under the mutex, so the load and
        // store cannot interleave with another update.
        most_open_ = std::max(most_open_.load(), static_cast<int>(open_fds_.size()));
        peers_.emplace_back([this, fd] {
            PlcPeer peer(fd);
            script_(peer);
            // The erase and close happen under the lock, so the destructor either shuts the socket
            // down before it closes or never sees it.
            std::lock_guard closing(mutex_);
            open_fds_.erase(fd);
            ::close(fd);
        });
    }
}

Bytes connection_confirm() {
    return {0x03, 0x00, 0x00, 0x16, 0x11, 0xD0, 0x00, 0x01, 0x00, 0x01, 0x00,
            0xC0, 0x01, 0x0A, 0xC1, 0x02, 0x01, 0x00, 0xC2, 0x02, 0x01, 0x01};
}

Bytes setup_reply(std::uint16_t pdu_length, std::uint8_t error_class) {
    Bytes reply = {0x03, 0x00, 0x00, 0x1B,        0x02, 0xF0, 0x80, 0x32, 0x03, 0x00, 0x00, 0x04, 0x00, 0x00,
                   0x08, 0x00, 0x00, error_class, 0x00, 0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    // The granted PDU length goes at offsets 25–26. The error_class argument sits at offset 17.
    put_u16(reply, 25, pdu_length);
    return reply;
}

Bytes read_reply(std::span<const std::uint8_t> data, std::uint8_t return_code) {
    const Bytes header = {0x03, 0x00, 0x00, 0x00, 0x02, 0xF0, 0x80, 0x32, 0x03,        0x00, 0x00, 0x05, 0x00,
                          0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01, return_code, 0x04, 0x00, 0x00};
    // The header is 25 bytes. With 4 data bytes the total is 29: offset 2 gets 29, offset 15 gets
    // 8 and offset 23 gets 32 bits.
    Bytes reply(header.size() + data.size());
    std::copy(header.begin(), header.end(), reply.begin());
    std::copy(data.begin(), data.end(), reply.begin() + static_cast<std::ptrdiff_t>(header.size()));
    put_u16(reply, 2, static_cast<std::uint16_t>(reply.size()));
    put_u16(reply, 15, static_cast<std::uint16_t>(4 + data.size()));
    put_u16(reply, 23, static_cast<std::uint16_t>(data.size() * 8));
    return reply;
}

Bytes connection_request_for(std::uint8_t tsap_high, std::uint8_t tsap_low) {
    return {0x03, 0x00, 0x00, 0x16, 0x11, 0xE0, 0x00, 0x00, 0x00, 0x01,      0x00,
            0xC0, 0x01, 0x0A, 0xC1, 0x02, 0x01, 0x00, 0xC2, 0x02, tsap_high, tsap_low};
}

Bytes setup_request() {
    return {0x03, 0x00, 0x00, 0x19, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00, 0x04, 0x00,
            0x00, 0x08, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0xE0};
}

Bytes read_request_for(std::uint16_t db, std::uint32_t start, std::uint16_t amount) {
    Bytes request = {0x03, 0x00, 0x00, 0x1F, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x0E, 0x00,
                     0x00, 0x04, 0x01, 0x12, 0x0A, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x84, 0x00, 0x00, 0x00};
    put_u16(request, 23, amount);
    put_u16(request, 25, db);
    // The start is sent as a bit address in three bytes: 10 becomes 80, and 2'097'151 becomes
    // 0xFFFFF8. Bits above 24 are dropped.
    const std::uint32_t bits = start * 8;
    request[28] = static_cast<std::uint8_t>(bits >> 16);
    request[29] = static_cast<std::uint8_t>(bits >> 8);
    request[30] = static_cast<std::uint8_t>(bits);
    return request;
}

Bytes packet_of_length(std::uint16_t length, std::uint8_t pdu_type) {
    // At least 7 bytes are allocated so the writes up to offset 5 stay in bounds. The length field
    // still carries `length` when it is below 7, and the rest of the packet is zeros.
    Bytes packet(std::max<std::size_t>(length, 7), 0);
    packet[0] = 0x03;
    put_u16(packet, 2, length);
    packet[4] = 0x02;
    packet[5] = pdu_type;
    return packet;
}
