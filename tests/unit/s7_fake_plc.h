#pragma once
// A scripted PLC on port 102 of a loopback address of its own: each accepted connection runs
// the test's script on its own thread and is closed when the script returns. It answers what snap7 cannot be made to
// answer (malformed lengths, CPU error codes, short replies, silence, trickled bytes) and records what the client sent
// so the request frames can be checked byte for byte.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"

using Bytes = std::vector<std::uint8_t>;

class PlcPeer {
public:
    explicit PlcPeer(int fd) : fd_(fd) {}

    // Exactly n bytes, or fewer when the client closes first.
    Bytes receive(std::size_t n);
    // Receives as many bytes as `expected` holds and checks them.
    void expect(std::span<const std::uint8_t> expected);
    void send(std::span<const std::uint8_t> bytes);
    void send_slowly(std::span<const std::uint8_t> bytes, std::chrono::milliseconds pause);
    // Waits until the client closes the connection; true when it did.
    bool wait_for_close(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Makes the end of the script reset the connection instead of closing it in order.
    void reset_on_close();

    // The standard good connection set-up, granting the given PDU length; false when the
    // client gave up before it was done.
    bool accept_handshake(std::uint16_t pdu_length = 480);

    struct ReadRequest {
        std::uint16_t db;
        std::uint32_t start;
        std::uint16_t amount;
    };
    using Answer = std::function<void(PlcPeer&, const ReadRequest&)>;
    // Answers read requests until the client closes the connection.
    void serve_reads(const Answer& answer);

private:
    int fd_;
};

class FakePlc {
public:
    using Script = std::function<void(PlcPeer&)>;

    explicit FakePlc(Script script, LoopbackListener listener = {});
    FakePlc(const FakePlc&) = delete;
    FakePlc& operator=(const FakePlc&) = delete;
    ~FakePlc();

    const std::string& host() const { return listener_.host(); }
    int connections() const { return connections_; }
    int open_connections();
    // The most connections that were open at one time.
    int most_open_connections() const { return most_open_; }

private:
    void accept_loop();

    LoopbackListener listener_;
    Script script_;
    std::atomic<int> connections_{0};
    std::atomic<int> most_open_{0};
    std::mutex mutex_;
    std::set<int> open_fds_;
    std::vector<std::thread> peers_;
    std::thread acceptor_;
};

// Replies a PLC gives.
Bytes connection_confirm();
Bytes setup_reply(std::uint16_t pdu_length, std::uint8_t error_class = 0);
Bytes read_reply(std::span<const std::uint8_t> data, std::uint8_t return_code = 0xFF);
// Requests the client sends, as the wire carries them.
Bytes connection_request_for(std::uint8_t tsap_high, std::uint8_t tsap_low);
Bytes setup_request();
Bytes read_request_for(std::uint16_t db, std::uint32_t start, std::uint16_t amount);
// A TPKT packet of the given length, zero-filled after the header, with the PDU type byte.
Bytes packet_of_length(std::uint16_t length, std::uint8_t pdu_type = 0xF0);
