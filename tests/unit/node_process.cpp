/*
 * Runs a Node.js script as a child process whose standard input and output are pipes, and
 * exchanges newline-ended text with it while standard error is inherited. The constructor spawns
 * the child and keeps the parent's pipe ends. read_line buffers bytes in pending_, so text after a
 * newline waits for the next call. The destructor kills and reaps the child before closing both
 * pipes.
 */
#include "node_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

NodeProcess::NodeProcess(const std::string& script, const std::vector<std::string>& args) {
    int to_child[2];
    int from_child[2];
    // O_CLOEXEC keeps these ends out of the child after exec; the dup2 copies onto 0 and 1 lose
    // that flag, so only those two survive in the child.
    if (::pipe2(to_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
        ::close(to_child[0]);
        ::close(to_child[1]);
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> words = {"node", std::string(KQX_PEERS_DIR) + "/" + script};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    const int spawned = posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    // These are stored even when spawning failed, so the destructor still closes them; the child's
    // ends were closed just above so that a child that exits gives end of file on stdout_fd_.
    stdin_fd_ = to_child[1];
    stdout_fd_ = from_child[0];
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start node");
    }
}

NodeProcess::~NodeProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(stdin_fd_);
    ::close(stdout_fd_);
}

std::optional<std::string> NodeProcess::read_line(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{stdout_fd_, POLLIN, 0};
        // left shrinks on each pass, so the call as a whole waits at most limit; on timeout any
        // partial line stays in pending_.
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        char chunk[512];
        const ssize_t count = ::read(stdout_fd_, chunk, sizeof chunk);
        if (count <= 0) return std::nullopt;
        pending_.append(chunk, static_cast<std::size_t>(count));
    }
}

void NodeProcess::write_line(const std::string& line) {
    const std::string framed = line + "\n";
    (void)::write(stdin_fd_, framed.data(), framed.size());
}
