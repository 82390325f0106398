#pragma once
// Turns a body's result into the one reply of its call.

#include <string>

#include "base/result.h"
#include "commands/bridge.h"
#include "json/json.h"

namespace commands {

// What a failed command hands to the page: {"Io": text} and so on, compact.
inline std::string outward_json(const AppError& error) {
    return "{\"" + std::string(error.case_name()) + "\":" + json::quoted(error.text()) + "}";
}

inline CommandReply rejection_of(const AppError& error) { return {false, outward_json(error)}; }

template <class T>
CommandReply reply_with(const Result<T>& result) {
    if (!result) return rejection_of(result.error());
    return {true, json::to_compact(*result)};
}

inline CommandReply reply_with(const Result<void>& result) {
    if (!result) return rejection_of(result.error());
    return {true, "null"};
}

}  // namespace commands
