#pragma once
// Reads a command's arguments from its JSON object, key by key, in the order the command
// asks for them. The first argument that cannot be read ends the reading: every later read
// yields nothing and the call is rejected with that argument's text, before any body runs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "channel.h"
#include "commands.h"
#include "json/json.h"
#include "result.h"

namespace commands {

// "invalid args `{key}` for command `{command}`: {cause}"
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view cause);
// "command {command} missing required key {key}"
std::string missing_key_text(std::string_view command, std::string_view key);
// "command {name} not found"
std::string unknown_command_text(std::string_view name);

class Arguments {
public:
    Arguments(std::string_view command, const CommandCall& call);

    // A required argument of a record or plain type.
    template <class T>
    std::optional<T> required(std::string_view key) {
        const json::Value* value = find_required(key);
        if (value == nullptr) return std::nullopt;
        return keep(key, json::from_value<T>(*value));
    }

    // An optional string: null and an absent key both mean absent.
    std::optional<std::optional<std::string>> optional_string(std::string_view key);

    // A channel reference {"$channel": N} that the caller's transport knows.
    std::shared_ptr<Channel> channel(std::string_view key);

    explicit operator bool() const { return !failure_; }
    // The reply for a call whose arguments could not be read.
    CommandReply rejection() const;

private:
    // The value under the key; nullptr (after recording the failure) when it is absent
    // or an earlier argument already failed.
    const json::Value* find_required(std::string_view key);

    template <class T>
    std::optional<T> keep(std::string_view key, Result<T> read) {
        if (read) return std::move(read).value();
        fail(key, read.error().text());
        return std::nullopt;
    }

    void fail(std::string_view key, std::string_view cause);

    std::string command_;
    const CommandCall& call_;
    Result<json::Value> object_;
    std::optional<std::string> failure_;
};

}  // namespace commands
