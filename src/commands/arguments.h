#pragma once
// Reads a command's arguments from its JSON object, key by key, in the order the command
// asks for them. The first argument that cannot be read ends the reading: every later read
// yields nothing and the call is rejected with that argument's text, before any body runs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "commands/bridge.h"
#include "commands/dispatch.h"
#include "json/json.h"
#include "json/members.h"

namespace commands {

// "invalid args `{key}` for command `{command}`: {cause}"
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view cause);
// "command {command} missing required key {key}"
std::string missing_key_text(std::string_view command, std::string_view key);
// "command {name} not found"
std::string unknown_command_text(std::string_view name);

class Arguments {
public:
    // The body may read only the keys the signature lists, and must read all of them.
    Arguments(const CommandSignature& command, const CommandCall& call);

    // A required argument of a record or plain type. An array or object is read straight
    // from the argument text where it can be (a recording runs to tens of megabytes).
    template <class T>
    std::optional<T> required(std::string_view key) {
        Member* member = find_required(key);
        if (member == nullptr) return std::nullopt;
        if (!member->value) {
            if (auto read = json::read_member_text<T>(member->text)) {
                member->checked = true;
                return read;
            }
        }
        const json::Value* value = value_of(*member);
        if (value == nullptr) return std::nullopt;
        return keep(key, json::from_value<T>(*value));
    }

    // An optional string: null and an absent key both mean absent.
    std::optional<std::optional<std::string>> optional_string(std::string_view key);

    // A channel reference {"$channel": N} that the caller's transport knows.
    std::shared_ptr<Channel> channel(std::string_view key);

    // Whether every argument read; the arguments not read are checked now, since text that
    // does not parse anywhere fails the first argument read, as if parsed whole at once.
    explicit operator bool();
    // The reply for a call whose arguments could not be read.
    CommandReply rejection() const;

private:
    struct Member {
        std::string key;
        std::string_view text;
        std::optional<json::Value> value;  // parsed when needed; other values at once
        bool checked = false;              // known to parse
    };

    // The member under the key; nullptr (after recording the failure) when it is absent
    // or an earlier argument already failed.
    Member* find_required(std::string_view key);
    // True when reading may go on; notes the first argument asked for.
    bool start_read(std::string_view key);
    Member* find(std::string_view key);
    // The member's parsed value; nullptr when its text does not parse (the object is broken).
    const json::Value* value_of(Member& member);
    void read_whole_object();
    void object_is_broken();

    template <class T>
    std::optional<T> keep(std::string_view key, Result<T> read) {
        if (read) return std::move(read).value();
        fail(key, read.error().text());
        return std::nullopt;
    }

    void fail(std::string_view key, std::string_view cause);

    std::string command_;
    decltype(CommandSignature::arguments) declared_;
    unsigned asked_ = 0;  // one bit per declared key the body asked for
    const CommandCall& call_;
    std::vector<Member> members_;
    bool broken_ = false;  // the arguments are no JSON object
    std::string first_key_;
    std::optional<std::string> failure_;
};

}  // namespace commands
