#pragma once
// A one-way message path from the core to the page (or to korvanqx-drive): the stream
// task and the telegram preview push compact JSON messages through it.

#include <string>

class Channel {
public:
    virtual ~Channel() = default;
    // True when the message was delivered; false means the receiving side is gone,
    // and the sender stops instead of retrying.
    [[nodiscard]] virtual bool send(std::string message) = 0;
};
