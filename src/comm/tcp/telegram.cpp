/*
 * Cuts received bytes into lines and reads signal values out of JSON telegrams. LineBuffer keeps
 * lines that have been taken in its string until no line feed is left, then drops them all at
 * once. parse_line turns one line into a JSON value, and value_at_path walks that value one
 * dot-separated piece at a time: by key in objects and by index in arrays.
 */
#include "comm/tcp/telegram.h"

#include <charconv>

#include "json/json.h"

namespace comm::telegram {
namespace {

// A decimal array index: an optional "+", then only digits, fitting 64 bits.
std::optional<std::uint64_t> array_index(std::string_view piece) {
    // from_chars does not accept a leading "+", so it is removed here. A "-" is refused, and a
    // value too large for 64 bits gives an error.
    if (piece.starts_with('+')) piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    std::uint64_t index = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), index);
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return index;
}

const json::Value* step_into(const json::Value& current, std::string_view piece) {
    switch (current.kind()) {
    case json::Value::Kind::Object: return current.find(piece);
    case json::Value::Kind::Array: {
        const auto index = array_index(piece);
        const auto& elements = current.as_array();
        // A piece that is not an index, or lies past the end (such as "3" in a three-element
        // array), leads nowhere.
        if (!index || *index >= elements.size()) return nullptr;
        return &elements[*index];
    }
    default: return nullptr;
    }
}

}  // namespace

void LineBuffer::append(std::string_view bytes) { bytes_.append(bytes); }

std::optional<std::string_view> LineBuffer::take_line() {
    // The search resumes at scanned_, so bytes already searched are not searched again. Example:
    // "a\nb" first gives "a". The next call finds no line feed, keeps "b" and sets scanned_ to 1.
    // After "c\n" is appended, the search starts at 1 and gives "bc".
    const std::size_t line_feed = bytes_.find('\n', std::max(start_, scanned_));
    if (line_feed == std::string::npos) {
        // Drop the lines taken so far; what is left is one unterminated line.
        bytes_.erase(0, start_);
        start_ = 0;
        scanned_ = bytes_.size();
        return std::nullopt;
    }
    const std::string_view line(bytes_.data() + start_, line_feed - start_);
    start_ = line_feed + 1;
    scanned_ = start_;
    return line;
}

void LineBuffer::clear() {
    bytes_.clear();
    start_ = 0;
    scanned_ = 0;
}

std::optional<json::Value> parse_line(std::string_view line) {
    auto parsed = json::from_text<json::Value>(line);
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
}

std::optional<double> value_at_path(const json::Value& telegram, std::string_view path) {
    const json::Value* current = &telegram;
    while (current && !path.empty()) {
        const std::size_t dot = path.find('.');
        const std::string_view piece = path.substr(0, dot);
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        // An empty piece, as in "a..b", leaves current unchanged. A null current ends the loop
        // early and gives none.
        if (!piece.empty()) current = step_into(*current, piece);
    }
    if (!current) return std::nullopt;
    if (current->kind() == json::Value::Kind::Bool) return current->as_bool() ? 1.0 : 0.0;
    if (current->is_number()) return current->to_double();
    return std::nullopt;
}

}  // namespace comm::telegram
