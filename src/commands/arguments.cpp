/*
 * Parses a command's JSON argument object lazily, against the keys its signature declares. The
 * constructor splits the object into member texts without parsing them. Scalars are parsed at
 * once; arrays and objects wait until a body reads them, and required<T> may decode them straight
 * from the text. The first failure is the only one recorded. Text that does not parse replaces it
 * with an object error on the first key asked for. operator bool then reports declared keys the
 * body never read and checks the members still unchecked, so every call ends as if the object had
 * been parsed whole.
 */
#include "commands/arguments.h"

#include <algorithm>
#include <unordered_set>

namespace commands {
namespace {

constexpr std::string_view channel_key = "$channel";

// Looks only at the first character of the member text.
bool is_array_or_object(std::string_view text) { return text.front() == '[' || text.front() == '{'; }

// The set holds views into the members' keys, so it is only valid while members lives.
bool keys_repeat(const std::vector<json::MemberText>& members) {
    std::unordered_set<std::string_view> seen;
    for (const json::MemberText& member : members)
        if (!seen.insert(member.key).second) return true;
    return false;
}

std::string object_error_text(std::string_view command) {
    return AppError::other("command " + std::string(command) + " expected a JSON object of arguments").text();
}

// The integer N of {"$channel": N}, or nothing when the value has another form.
std::optional<std::int64_t> channel_id(const json::Value& value) {
    const json::Value* id = value.find(channel_key);
    if (id == nullptr) return std::nullopt;
    // An unsigned id is accepted only up to INT64_MAX, so the cast cannot wrap; for example, 2^63
    // yields nothing.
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

Arguments::Arguments(const CommandSignature& command, const CommandCall& call)
    : command_(command.name), declared_(command.arguments), call_(call) {
    // Member texts are views into call.args_json. call_ is a reference, so the CommandCall must
    // outlive this object.
    std::optional<std::vector<json::MemberText>> texts = json::member_texts(call.args_json);
    // Repeated keys keep the later value: such rare arguments are parsed whole.
    if (!texts || keys_repeat(*texts)) {
        // On this path every value is parsed here, and a text that is not an object marks the
        // arguments broken.
        read_whole_object();
        return;
    }
    for (json::MemberText& text : *texts) {
        // The member is stored first and then parsed in place, because value_of fills
        // member.value.
        Member& member = members_.emplace_back(Member{std::move(text.key), text.text, std::nullopt, false});
        // If a scalar fails to parse here, no key has been asked for yet, so only broken_ is set;
        // the first start_read then reports the object error.
        if (!is_array_or_object(member.text)) (void)value_of(member);
    }
}

void Arguments::read_whole_object() {
    Result<json::Value> parsed = json::parse(call_.args_json);
    if (!parsed || parsed->kind() != json::Value::Kind::Object) {
        broken_ = true;
        return;
    }
    // Everything parsed already, so each member is marked checked and has no text.
    for (auto& [key, value] : parsed->as_object()) members_.push_back({key, {}, std::move(value), true});
}

bool Arguments::start_read(std::string_view key) {
    if (first_key_.empty()) first_key_ = key;
    // The index of the key among the declared keys. An index equal to the array size means the key
    // is not listed.
    const auto index = static_cast<std::size_t>(std::ranges::find(declared_, key) - declared_.begin());
    if (index == declared_.size()) {
        // A body out of step with the command table: the page is told other keys.
        fail(key, "the command table lists no such argument");
        return false;
    }
    // The bit is set even after an earlier failure, so a key the body reads still counts as read
    // when operator bool checks. Five declared keys fit in the unsigned.
    asked_ |= 1U << index;
    // An earlier failure stops this read but keeps its own text.
    if (failure_) return false;
    if (broken_) {
        fail(key, object_error_text(command_));
        return false;
    }
    return true;
}

Arguments::Member* Arguments::find(std::string_view key) {
    for (Member& member : members_)
        if (member.key == key) return &member;
    return nullptr;
}

Arguments::Member* Arguments::find_required(std::string_view key) {
    if (!start_read(key)) return nullptr;
    Member* member = find(key);
    if (member == nullptr) fail(key, missing_key_text(command_, key));
    return member;
}

const json::Value* Arguments::value_of(Member& member) {
    if (!member.value) {
        Result<json::Value> parsed = json::parse_member_text(member.text);
        if (!parsed) {
            object_is_broken();
            return nullptr;
        }
        member.value = std::move(*parsed);
        member.checked = true;
    }
    return &*member.value;
}

// Text that does not parse fails the first argument asked for, whatever happened since.
void Arguments::object_is_broken() {
    broken_ = true;
    failure_.reset();
    if (!first_key_.empty()) fail(first_key_, object_error_text(command_));
}

// The outer nullopt means the read failed. The inner nullopt means the key is absent or null.
std::optional<std::optional<std::string>> Arguments::optional_string(std::string_view key) {
    if (!start_read(key)) return std::nullopt;
    Member* member = find(key);
    if (member == nullptr) return std::optional<std::string>();
    const json::Value* value = value_of(*member);
    if (value == nullptr) return std::nullopt;
    if (value->is_null()) return std::optional<std::string>();
    return keep(key, json::from_value<std::string>(*value));
}

std::shared_ptr<Channel> Arguments::channel(std::string_view key) {
    Member* member = find_required(key);
    const json::Value* value = member == nullptr ? nullptr : value_of(*member);
    if (value == nullptr) return nullptr;
    std::optional<std::int64_t> id = channel_id(*value);
    if (!id) {
        fail(key, "invalid channel reference: expected an object {\"$channel\": integer}");
        return nullptr;
    }
    // A call whose transport gives no open_channel refuses every channel id.
    std::shared_ptr<Channel> channel = call_.open_channel ? call_.open_channel(*id) : nullptr;
    if (!channel) fail(key, "invalid channel reference: no channel " + std::to_string(*id));
    return channel;
}

void Arguments::fail(std::string_view key, std::string_view cause) {
    // Only the first failure is kept; later ones are ignored.
    if (!failure_) failure_ = invalid_args_text(command_, key, cause);
}

Arguments::operator bool() {
    for (std::size_t i = 0; i < declared_.size(); ++i)
        if (!declared_[i].empty() && !(asked_ >> i & 1U))
            fail(declared_[i], "the command table lists it, the body does not read it");
    // A command that read no argument skips the parse check. On a broken object, the object error
    // is already recorded.
    if (!first_key_.empty() && !broken_) {
        for (Member& member : members_) {
            if (member.checked) continue;
            // For example, if a body read only "id" and an unread "data" holds bad text, the
            // failure falls on "id".
            if (!json::check_member_text(member.text)) {
                object_is_broken();
                break;
            }
            member.checked = true;
        }
    }
    return !failure_;
}

// Call this only after operator bool returned false; then failure_ holds the text.
CommandReply Arguments::rejection() const { return {false, json::quoted(*failure_)}; }

}  // namespace commands
