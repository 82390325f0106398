#pragma once
// The node-opcua test server (tests/peers/opcua_server.js) as a child process.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

class OpcUaPeer {
public:
    // Starts the server and waits until it prints its endpoint URL (empty url() on failure).
    explicit OpcUaPeer(std::vector<std::string> options = {}) : options_(std::move(options)) { start(); }
    OpcUaPeer(const OpcUaPeer&) = delete;
    OpcUaPeer& operator=(const OpcUaPeer&) = delete;
    ~OpcUaPeer() { kill(); }

    const std::string& url() const { return url_; }
    int port() const { return std::stoi(url_.substr(url_.rfind(':') + 1)); }

    // Ends the server abruptly, as a crash or a pulled cable would.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        if (out_ >= 0) ::close(out_);
        out_ = -1;
    }

    // Starts the server again on the port it had.
    void restart() {
        const int same_port = port();
        kill();
        options_.push_back("--port");
        options_.push_back(std::to_string(same_port));
        start();
    }

private:
    // A server that ends before it listens is started again: it probes for a free port before it
    // listens, and on a loaded machine the parallel tests' servers and clients may take it in between.
    void start() {
        url_.clear();
        for (int attempt = 1; attempt <= 3 && url_.empty(); ++attempt) {
            kill();
            spawn();
        }
    }

    void spawn() {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{"node", std::string(KQX_PEERS_DIR) + "/opcua_server.js"};
        args.insert(args.end(), options_.begin(), options_.end());
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[1]);
        out_ = pipe_fds[0];
        if (spawned != 0) {
            pid_ = -1;
            return;
        }
        url_ = read_line(std::chrono::seconds(180));  // slow under a loaded machine
    }

    std::string read_line(std::chrono::seconds limit) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{out_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char c;
            if (::read(out_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line.push_back(c);
        }
        return {};
    }

    std::vector<std::string> options_;
    pid_t pid_ = -1;
    int out_ = -1;
    std::string url_;
};
