#include "s7_snap7_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

std::string hex(const Bytes& bytes) {
    std::string text;
    char digits[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// The first line the process prints, or nothing when it ends or stays silent first.
std::string first_line(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 60'000) <= 0) return {};
        if (::read(fd, &c, 1) != 1) return {};
        if (c == '\n') return line;
        line += c;
    }
}

}  // namespace

Snap7Server::Snap7Server(std::vector<DataBlock> blocks) : blocks_(std::move(blocks)) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        host_ = unused_loopback_host();
        if (launch()) return;
    }
    throw std::runtime_error("the snap7 server did not start");
}

Snap7Server::~Snap7Server() { stop(); }

void Snap7Server::start() {
    // The address may stay busy for a moment after the previous server ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!launch()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the snap7 server did not restart");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void Snap7Server::stop() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    ::close(stdin_fd_);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool Snap7Server::launch() {
    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> args = {"node", std::string(KQX_PEERS_DIR) + "/s7_server.js", host_};
    for (const auto& block : blocks_) args.push_back(std::to_string(block.number) + ":" + hex(block.bytes));
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "node", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    if (spawned != 0) throw std::runtime_error("cannot start node");

    const bool ready = first_line(from_child[0]) == "ready";
    ::close(from_child[0]);
    pid_ = pid;
    stdin_fd_ = to_child[1];
    if (!ready) stop();
    return ready;
}
