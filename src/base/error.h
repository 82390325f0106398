#pragma once
// The one error type of the core: every store, source and command fails with it.

#include <string>
#include <string_view>
#include <system_error>

class AppError {
public:
    enum class Kind { Io, Json, Other };

    static AppError io(std::string text) { return {Kind::Io, std::move(text)}; }
    static AppError json(std::string text) { return {Kind::Json, std::move(text)}; }
    static AppError other(std::string text) { return {Kind::Other, std::move(text)}; }
    // An operating-system error, in the form "{description} (os error {number})".
    static AppError from_errno(int error_number);
    static AppError from_error_code(const std::error_code& code);

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }

    // "IO error: {}", "JSON error: {}" or the text itself.
    std::string display() const;
    // The case name and the quoted, escaped text: Io("...").
    std::string debug() const;
    std::string_view case_name() const;

    bool operator==(const AppError&) const = default;

private:
    AppError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

// The platform's description of an OS error number, followed by " (os error N)".
std::string os_error_text(int error_number);

// A text in its debug form: enclosed in double quotes, with quotes, backslashes and
// control characters escaped.
std::string debug_string(std::string_view text);
