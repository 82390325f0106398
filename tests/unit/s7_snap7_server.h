#pragma once
// The snap7 library's S7 server (npm node-snap7), run by tests/peers/s7_server.js on port 102
// of a loopback address of its own, serving data blocks with the bytes a test gives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "peer_process.h"

struct DataBlock {
    std::uint16_t number;
    std::vector<std::uint8_t> bytes;
};

class Snap7Server {
public:
    explicit Snap7Server(std::vector<DataBlock> blocks);

    const std::string& host() const { return host_; }
    // Kills the server process; start() brings it back on the same address.
    void stop() { process_.reset(); }
    void start();

private:
    // True when the server reported "ready" on host_.
    bool launch();

    std::vector<DataBlock> blocks_;
    std::string host_;
    std::unique_ptr<PeerProcess> process_;
};
