#include "commands/arguments.h"

namespace commands {
namespace {

constexpr std::string_view channel_key = "$channel";

Result<json::Value> parse_arguments(std::string_view command, const std::string& args_json) {
    Result<json::Value> parsed = json::parse(args_json);
    if (parsed && parsed->kind() == json::Value::Kind::Object) return parsed;
    return AppError::other("command " + std::string(command) + " expected a JSON object of arguments");
}

// The integer N of {"$channel": N}, or nothing when the value has another form.
std::optional<std::int64_t> channel_id(const json::Value& value) {
    const json::Value* id = value.find(channel_key);
    if (id == nullptr) return std::nullopt;
    if (id->kind() == json::Value::Kind::Unsigned && id->as_unsigned() <= INT64_MAX)
        return static_cast<std::int64_t>(id->as_unsigned());
    if (id->kind() == json::Value::Kind::Signed) return id->as_signed();
    return std::nullopt;
}

}  // namespace

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view cause) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(cause);
}

std::string missing_key_text(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string unknown_command_text(std::string_view name) { return "command " + std::string(name) + " not found"; }

Arguments::Arguments(std::string_view command, const CommandCall& call)
    : command_(command), call_(call), object_(parse_arguments(command, call.args_json)) {}

const json::Value* Arguments::find_required(std::string_view key) {
    if (failure_) return nullptr;
    if (!object_) {
        fail(key, object_.error().text());
        return nullptr;
    }
    const json::Value* value = object_->find(key);
    if (value == nullptr) fail(key, missing_key_text(command_, key));
    return value;
}

std::optional<std::optional<std::string>> Arguments::optional_string(std::string_view key) {
    if (failure_) return std::nullopt;
    if (!object_) {
        fail(key, object_.error().text());
        return std::nullopt;
    }
    const json::Value* value = object_->find(key);
    if (value == nullptr || value->is_null()) return std::optional<std::string>();
    return keep(key, json::from_value<std::string>(*value));
}

std::shared_ptr<Channel> Arguments::channel(std::string_view key) {
    const json::Value* value = find_required(key);
    if (value == nullptr) return nullptr;
    std::optional<std::int64_t> id = channel_id(*value);
    if (!id) {
        fail(key, "invalid channel reference: expected an object {\"$channel\": integer}");
        return nullptr;
    }
    std::shared_ptr<Channel> channel = call_.open_channel ? call_.open_channel(*id) : nullptr;
    if (!channel) fail(key, "invalid channel reference: no channel " + std::to_string(*id));
    return channel;
}

void Arguments::fail(std::string_view key, std::string_view cause) {
    if (!failure_) failure_ = invalid_args_text(command_, key, cause);
}

CommandReply Arguments::rejection() const { return {false, json::quoted(*failure_)}; }

}  // namespace commands
