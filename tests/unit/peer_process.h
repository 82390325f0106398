#pragma once
// A peer program (a node or python fixture script) run beside a test: its stdin and stdout
// are pipes, so the test can send it commands and read its replies line by line. The
// process is killed and reaped when the object goes away.

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

class PeerProcess {
public:
    explicit PeerProcess(const std::vector<std::string>& argv) {
        int to_child[2], from_child[2];
        if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(to_child[0], 0);
            ::dup2(from_child[1], 1);
            std::vector<char*> args;
            for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        stdin_fd_ = to_child[1];
        stdout_fd_ = from_child[0];
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess() { kill(SIGKILL); }

    bool running() const { return pid_ > 0; }

    bool send_line(const std::string& line) {
        const std::string data = line + "\n";
        return ::write(stdin_fd_, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    }

    // The next line the peer prints, without its line feed; none at end of output or time-out.
    std::optional<std::string> read_line(int timeout_ms = 30'000) {
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd ready{stdout_fd_, POLLIN, 0};
            if (::poll(&ready, 1, timeout_ms) <= 0) return std::nullopt;
            char chunk[4096];
            const ssize_t count = ::read(stdout_fd_, chunk, sizeof chunk);
            if (count <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<size_t>(count));
        }
    }

    void kill(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        ::close(stdin_fd_);
        ::close(stdout_fd_);
    }

private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int stdout_fd_ = -1;
    std::string buffer_;
};

// The command line that runs a node script of tests/peers with its arguments.
inline std::vector<std::string> node_peer(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"node", std::string(KQX_PEERS_DIR) + "/" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}
