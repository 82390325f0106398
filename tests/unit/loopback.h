#pragma once
// Loopback addresses for test peers that must listen on a fixed port (S7 uses 102): each
// peer takes a random 127.x.y.z address of its own, so tests running in parallel never meet.

#include <string>
#include <utility>

// A listener on port 102 of a random loopback address that was free.
class LoopbackListener {
public:
    LoopbackListener();
    // Port 102 of ::1, waited for while another test holds it.
    static LoopbackListener ipv6();
    LoopbackListener(LoopbackListener&& other) noexcept;
    LoopbackListener& operator=(LoopbackListener&&) = delete;
    ~LoopbackListener();

    const std::string& host() const { return host_; }
    int fd() const { return fd_; }
    // Wakes a thread blocked in accept.
    void shut_down() const;

private:
    LoopbackListener(int fd, std::string host) : fd_(fd), host_(std::move(host)) {}

    int fd_ = -1;
    std::string host_;
};

// A loopback address with nothing listening on port 102.
std::string unused_loopback_host();
