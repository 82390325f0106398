#pragma once
// The snap7 library's S7 server (npm node-snap7), run by tests/peers/s7_server.js on port 102
// of a loopback address of its own, serving data blocks with the bytes a test gives.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "s7_fake_plc.h"

struct DataBlock {
    std::uint16_t number;
    Bytes bytes;
};

class Snap7Server {
public:
    explicit Snap7Server(std::vector<DataBlock> blocks);
    Snap7Server(const Snap7Server&) = delete;
    Snap7Server& operator=(const Snap7Server&) = delete;
    ~Snap7Server();

    const std::string& host() const { return host_; }
    // Stops the server process; start() brings it back on the same address.
    void stop();
    void start();

private:
    // True when the server reported "ready" on host_.
    bool launch();

    std::vector<DataBlock> blocks_;
    std::string host_;
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
};
