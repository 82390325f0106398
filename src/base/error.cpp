/*
 * Formats AppError values for people and for debugging, and turns operating-system errors into Io
 * errors. display prefixes the kind, and debug wraps the case name around debug_string's quoted,
 * escaped text. System error codes go through the same errno text as from_errno, so equal causes
 * compare equal.
 */
#include "base/error.h"

#include <cstdio>
#include <cstring>

std::string debug_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\0': out += "\\0"; continue;
        default: break;
        }
        unsigned code = 0;
        if (c < 0x20 || c == 0x7f) {
            code = c;
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0 &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            // The C1 control characters U+0080..U+009F.
            code = static_cast<unsigned char>(text[++i]);
        } else {
            out += static_cast<char>(c);
            continue;
        }
        char buffer[12];
        std::snprintf(buffer, sizeof buffer, "\\u{%x}", code);
        out += buffer;
    }
    return out + "\"";
}

std::string os_error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* description = strerror_r(error_number, buffer, sizeof buffer);
    return std::string(description) + " (os error " + std::to_string(error_number) + ")";
}

AppError AppError::from_errno(int error_number) { return io(os_error_text(error_number)); }

// Codes in these categories carry errno values, so they get from_errno's text. This lets
// is_not_found match a filesystem error_code for ENOENT by plain equality.
AppError AppError::from_error_code(const std::error_code& code) {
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
    // Reached only for a Kind value outside the enumerators.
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
