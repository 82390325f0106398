#pragma once
// The raw telegrams of a TCP device for the preview, with which the user finds the dot paths
// of a device: every received line goes to a callback, unparsed, until a time limit, a line
// limit, the end of the connection or the callback stops it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <asio/awaitable.hpp>

#include "base/result.h"
#include "json/json.h"

// The most text of one line that is handed on; the page keeps up to 1000 lines, and a
// device that sends megabyte lines must not fill its memory.
constexpr std::size_t preview_text_limit = std::size_t{64} * 1024;

// One captured line.
struct TcpPreviewLine {
    std::int64_t ts = 0;  // ms since the Unix epoch, taken just before the line is handed on
    // Without its line feed (a carriage return stays); invalid UTF-8 replaced; cut to at most
    // preview_text_limit bytes on a character boundary.
    std::string text;
    bool valid_json = false;  // the whole line, before any cut, is exactly one JSON value
    bool operator==(const TcpPreviewLine&) const = default;
};

constexpr auto json_schema(json::Tag<TcpPreviewLine>) {
    return json::record<TcpPreviewLine>("TcpPreviewLine", json::required("ts", &TcpPreviewLine::ts),
                                        json::required("text", &TcpPreviewLine::text),
                                        json::required("validJson", &TcpPreviewLine::valid_json));
}

// The compact JSON form {"ts":…,"text":…,"validJson":…}, the whole preview message of a line.
std::string preview_line_json(const TcpPreviewLine& line);

// Takes one line; false ends the capture (the receiving side is gone).
using TelegramLineCallback = std::function<bool(TcpPreviewLine)>;

// Connects like the source, then hands lines to on_line, in arrival order, until the device
// closes the connection, max_lines lines were delivered (at least one is), on_line refuses a
// line, or nothing has been waiting since window_ms after the connection was made. Fails when
// the connection cannot be made or a wait or read fails; lines delivered stay delivered.
// Abandoning it closes the connection and delivers nothing more.
asio::awaitable<Result<void>> capture_telegrams(std::string host, std::uint16_t port, std::uint64_t connect_timeout_ms,
                                                std::size_t max_lines, std::uint64_t window_ms,
                                                TelegramLineCallback on_line);
