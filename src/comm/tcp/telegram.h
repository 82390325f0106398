#pragma once
// The telegram stream of a TCP device: bytes cut into lines at each line feed, each line one
// JSON value, and signal values picked out of it by dot paths such as "motor.speed" or
// "axis.0.pos".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace comm::telegram {

inline constexpr std::size_t read_size = 4096;
// A receive buffer holding more than this is emptied, so a device without line feeds cannot
// make us hold unbounded memory.
inline constexpr std::size_t receive_buffer_limit = 1'048'576;

// Received bytes not yet cut into lines.
class LineBuffer {
public:
    void append(std::string_view bytes);

    // The next complete line without its line feed (a carriage return before it stays), removed
    // from the buffer; none when no line feed is left. The view is valid until the buffer next
    // changes.
    std::optional<std::string_view> take_line();

    [[nodiscard]] bool over_limit() const { return size() > receive_buffer_limit; }
    std::size_t size() const { return bytes_.size() - start_; }
    bool empty() const { return size() == 0; }
    void clear();

private:
    std::string bytes_;
    std::size_t start_ = 0;    // the first byte not yet taken
    std::size_t scanned_ = 0;  // no line feed lies between start_ and here
};

// The line as exactly one JSON value, white space around it allowed; none when it is not.
std::optional<json::Value> parse_line(std::string_view line);

// The number that the dot path selects in the telegram, true and false as 1 and 0; none when
// the path leads nowhere or to anything else. Empty pieces of the path are skipped, so an
// empty path selects the whole telegram.
std::optional<double> value_at_path(const json::Value& telegram, std::string_view path);

}  // namespace comm::telegram
