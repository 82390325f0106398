/*
 * Gives AppError its text forms: a display text, a debug form with an escaped, quoted string, and
 * the compact JSON object. Errno values and system or generic error codes become Io errors that
 * carry the OS description and the number.
 */
#include "error.h"

#include <cstdio>
#include <cstring>

std::string debug_string(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u{%x}", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

namespace {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

}  // namespace

std::string os_error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* description = strerror_r(error_number, buffer, sizeof buffer);
    // For example, errno 2 on glibc gives "No such file or directory (os error 2)".
    return std::string(description) + " (os error " + std::to_string(error_number) + ")";
}

AppError AppError::from_errno(int error_number) { return io(os_error_text(error_number)); }

AppError AppError::from_error_code(const std::error_code& code) {
    // Only these two categories hold errno values. Other categories fall back to their own
    // message.
    if (code.category() == std::system_category() || code.category() == std::generic_category())
        return from_errno(code.value());
    return io(code.message());
}

std::string_view AppError::case_name() const {
    switch (kind_) {
    case Kind::Io: return "Io";
    case Kind::Json: return "Json";
    case Kind::Other: return "Other";
    }
    // This is reached only when kind_ holds a value outside the three cases.
    return "Other";
}

std::string AppError::display() const {
    switch (kind_) {
    case Kind::Io: return "IO error: " + text_;
    case Kind::Json: return "JSON error: " + text_;
    case Kind::Other: return text_;
    }
    return text_;
}

std::string AppError::debug() const { return std::string(case_name()) + "(" + debug_string(text_) + ")"; }

// Produces, for example, {"Io":"text"}, escaped by json_string.
std::string AppError::outward_json() const {
    return "{\"" + std::string(case_name()) + "\":" + json_string(text_) + "}";
}
