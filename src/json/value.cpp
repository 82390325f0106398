/*
 * Holds the out-of-line parts of Value: a signed constructor, conversion to double, and key lookup
 * and update on objects. Object members are searched linearly in insertion order.
 */
#include "json/value.h"

namespace json {

Value::Value(std::int64_t i) {
    // Non-negative integers are stored as unsigned, so Value(std::int64_t{5}) has kind Unsigned.
    if (i >= 0) data_ = static_cast<std::uint64_t>(i);
    else data_ = i;
}

double Value::to_double() const {
    switch (kind()) {
    case Kind::Unsigned: return static_cast<double>(as_unsigned());
    case Kind::Signed: return static_cast<double>(as_signed());
    case Kind::Float: return as_float();
    default: return 0.0;
    }
}

const Value* Value::find(std::string_view key) const {
    if (kind() != Kind::Object) return nullptr;
    for (const auto& [name, value] : as_object())
        if (name == key) return &value;
    return nullptr;
}

Value& Value::set(std::string_view key, Value value) {
    if (is_null()) data_ = json::Object{};
    auto& members = as_object();
    for (auto& [name, existing] : members)
        if (name == key) return existing = std::move(value);
    return members.emplace_back(std::string(key), std::move(value)).second;
}

}  // namespace json
