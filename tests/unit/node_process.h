#pragma once
// A Node.js script of tests/peers run as a child process that talks in lines over its
// standard input and output. Ending the object kills the process.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class NodeProcess {
public:
    // Runs `node {KQX_PEERS_DIR}/{script} {args...}`; standard error is passed through.
    NodeProcess(const std::string& script, const std::vector<std::string>& args);
    NodeProcess(const NodeProcess&) = delete;
    NodeProcess& operator=(const NodeProcess&) = delete;
    ~NodeProcess();

    // The next line without its newline; none when the process ends or stays silent that long.
    std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(60));
    void write_line(const std::string& line);

private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int stdout_fd_ = -1;
    std::string pending_;
};
