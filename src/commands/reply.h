#pragma once
// Turns a body's result into the one reply of its call.

#include "commands.h"
#include "json/json.h"
#include "result.h"

namespace commands {

inline CommandReply rejection_of(const AppError& error) { return {false, error.outward_json()}; }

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
