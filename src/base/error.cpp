#include "error.h"

#include <cstring>

#include "json/read_support.h"
#include "json/writer.h"

std::string debug_string(std::string_view text) { return json::debug_quoted(text); }

std::string os_error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* description = strerror_r(error_number, buffer, sizeof buffer);
    return std::string(description) + " (os error " + std::to_string(error_number) + ")";
}

AppError AppError::from_errno(int error_number) { return io(os_error_text(error_number)); }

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

std::string AppError::outward_json() const {
    return "{\"" + std::string(case_name()) + "\":" + json::quoted(text_) + "}";
}
