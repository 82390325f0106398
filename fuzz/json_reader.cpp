// Arbitrary bytes through the JSON reader: parsing into a value, mapping a record of every
// field kind from the text and from the value. Nothing may crash, and whatever reads must
// write and read back unchanged. Reading an object member by member, straight from each
// member's text, must agree with parsing it whole.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.h"
#include "json/members.h"

namespace {

enum class Mode { Poll, Subscribe, Off };

struct Ramp {
    double rate = 0;
    std::vector<double> levels;
    bool operator==(const Ramp&) const = default;
};
struct Flag {
    double min_interval = 0, max_interval = 0;
    bool operator==(const Flag&) const = default;
};
using Shape = std::variant<Ramp, Flag>;

struct Channel {
    Uuid id;
    std::string name;
    std::optional<std::string> unit;
    Mode mode = Mode::Poll;
    std::uint8_t bit = 0;
    std::uint16_t port = 0;
    std::int32_t grid = 0;
    std::uint64_t rate = 0;
    bool visible = false;
    std::vector<Shape> shapes;
    std::map<std::string, std::vector<std::pair<std::int64_t, double>>> buffers;
    std::optional<std::int64_t> last;
    json::Value extra;
    bool operator==(const Channel&) const = default;
};

constexpr auto json_schema(json::Tag<Mode>) {
    return json::enumeration<Mode>({{Mode::Poll, "poll"}, {Mode::Subscribe, "subscribe"}, {Mode::Off, "off"}});
}
constexpr auto json_schema(json::Tag<Ramp>) {
    return json::struct_variant<Ramp>("Shape::Ramp", json::required("rate", &Ramp::rate),
                                      json::required("levels", &Ramp::levels));
}
constexpr auto json_schema(json::Tag<Flag>) {
    return json::struct_variant<Flag>("Shape::Flag", json::required("min_interval", &Flag::min_interval),
                                      json::required("max_interval", &Flag::max_interval));
}
constexpr auto json_schema(json::Tag<Shape>) { return json::tagged<Shape>("kind", "Shape", {"ramp", "flag"}); }
constexpr auto json_schema(json::Tag<Channel>) {
    return json::record<Channel>(
        "Channel", json::required("id", &Channel::id), json::required("name", &Channel::name).alias("label"),
        json::optional("unit", &Channel::unit).defaulted(), json::defaulted("mode", &Channel::mode),
        json::defaulted("bit", &Channel::bit), json::defaulted("port", &Channel::port),
        json::defaulted("grid", &Channel::grid), json::defaulted("rate", &Channel::rate),
        json::defaulted("visible", &Channel::visible), json::defaulted("shapes", &Channel::shapes),
        json::defaulted("buffers", &Channel::buffers), json::nullable("last", &Channel::last).defaulted(),
        json::defaulted("extra", &Channel::extra));
}

void check(bool condition) {
    if (!condition) std::abort();
}

// Only finite values can be written and read back the same.
bool all_finite(const Channel& channel) {
    for (const auto& shape : channel.shapes) {
        if (const auto* ramp = std::get_if<Ramp>(&shape)) {
            if (!std::isfinite(ramp->rate)) return false;
            for (double level : ramp->levels)
                if (!std::isfinite(level)) return false;
        }
    }
    return true;
}

template <class T>
void check_round_trip(const T& value) {
    for (const auto& text : {json::to_compact(value), json::to_pretty(value)}) {
        const auto back = json::from_text<T>(text);
        check(back.ok());
        check(*back == value);
    }
}

// A value read straight from a member's text is the one read from the parsed member.
void check_member_read(std::string_view text) {
    const auto direct = json::read_member_text<Channel>(text);
    if (!direct) return;
    const auto parsed = json::parse_member_text(text);
    check(parsed.ok());
    const auto via_value = json::from_value<Channel>(*parsed);
    check(via_value.ok() && *via_value == *direct);
}

// An object read member by member parses exactly when the whole text parses as an object.
void check_members(std::string_view text, const Result<json::Value>& whole) {
    const auto members = json::member_texts(text);
    bool all_parse = members.has_value();
    for (const auto& member : members.value_or(std::vector<json::MemberText>{}))
        all_parse = all_parse && json::check_member_text(member.text);
    check(all_parse == (whole.ok() && whole->kind() == json::Value::Kind::Object));
    if (!all_parse) return;
    for (const auto& member : *members) {
        check(json::parse_member_text(member.text).ok());
        check_member_read(member.text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto value = json::parse(text);
    if (value.ok()) {
        const auto again = json::parse(json::to_pretty_text(*value));
        check(again.ok() && *again == *value);
        const auto from_value = json::from_value<Channel>(*value);
        if (from_value.ok() && all_finite(*from_value)) check_round_trip(*from_value);
    }

    const auto channel = json::from_text<Channel>(text);
    if (channel.ok() && all_finite(*channel)) check_round_trip(*channel);
    (void)json::from_text<std::vector<Shape>>(text);
    check_member_read(text);
    check_members(text, value);
    return 0;
}
