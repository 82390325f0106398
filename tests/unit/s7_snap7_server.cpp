/*
 * Runs the snap7 S7 server script as a child process for tests and lets it be restarted. The
 * constructor tries up to 50 fresh loopback addresses, and start() retries the same address for up
 * to 30 seconds. Both go through launch(), which passes the host and then one number:hex argument
 * per block.
 */
#include "s7_snap7_server.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "loopback.h"

namespace {

// Turns bytes into lowercase two-digit hex, e.g. {0xCA, 0xFE} gives "cafe"; digits holds two
// characters plus the terminator that snprintf writes.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char digits[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

}  // namespace

Snap7Server::Snap7Server(std::vector<DataBlock> blocks) : blocks_(std::move(blocks)) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        host_ = unused_loopback_host();
        if (launch()) return;
    }
    throw std::runtime_error("the snap7 server did not start");
}

void Snap7Server::start() {
    // The address may stay busy for a moment after the previous server ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!launch()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the snap7 server did not restart");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool Snap7Server::launch() {
    std::vector<std::string> args = {host_};
    for (const auto& block : blocks_) args.push_back(std::to_string(block.number) + ":" + hex(block.bytes));
    process_ = std::make_unique<PeerProcess>(node_peer("s7_server.js", args));
    // Any first line other than "ready" destroys the process, so the caller can try again with a
    // clean slate.
    if (process_->read_line(60'000) == "ready") return true;
    process_.reset();
    return false;
}
