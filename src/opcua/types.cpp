/*
 * Gives the OPC UA value types their behaviour: the current time as DateTime ticks, the null test
 * for NodeId, and deep equality for DiagnosticInfo and Variant. Equality follows the shared_ptr
 * alternatives of a Scalar to their pointees, so nested DataValue, Variant and DiagnosticInfo
 * trees compare by content rather than by address. to_double reads one scalar element as a number.
 */
#include "opcua/types.h"

#include <chrono>

namespace opcua {
namespace {

// Ticks between 1601-01-01 and the Unix epoch.
constexpr std::int64_t unix_epoch_ticks = 116444736000000000;

// Two null pointers are equal and a null never equals a non-null; otherwise the pointees are
// compared, which recurses through nested trees.
template <class T>
bool same_pointee(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    if (!a || !b) return a == b;
    return *a == *b;
}

bool same_scalar(const Scalar& a, const Scalar& b) {
    // Matching indices mean the same alternative, so std::get<T>(b) below cannot throw.
    if (a.index() != b.index()) return false;
    return std::visit(
        [&b](const auto& left) {
            using T = std::decay_t<decltype(left)>;
            const auto& right = std::get<T>(b);
            if constexpr (std::is_same_v<T, std::shared_ptr<DataValue>> ||
                          std::is_same_v<T, std::shared_ptr<Variant>> ||
                          std::is_same_v<T, std::shared_ptr<DiagnosticInfo>>) {
                return same_pointee(left, right);
            } else if constexpr (std::is_floating_point_v<T>) {
                // Bit-exact, so NaN payloads compare equal to themselves.
                return left == right || (left != left && right != right);
            } else {
                return left == right;
            }
        },
        a);
}

}  // namespace

DateTime DateTime::now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // Nanoseconds divided by 100 give ticks; e.g. one second after the Unix epoch is 1,000,000,000
    // ns, so 10,000,000 ticks, added to the 1601 offset.
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100;
    return {unix_epoch_ticks + ticks};
}

bool NodeId::is_null() const {
    // A non-zero namespace makes the NodeId non-null whatever its identifier holds.
    if (namespace_index != 0) return false;
    return std::visit(
        [](const auto& id) {
            using T = std::decay_t<decltype(id)>;
            // A ByteString identifier counts as null both when its bytes are absent and when they
            // are empty.
            if constexpr (std::is_same_v<T, std::uint32_t>) return id == 0;
            else if constexpr (std::is_same_v<T, std::string>) return id.empty();
            else if constexpr (std::is_same_v<T, Guid>) return id == Guid{};
            else return !id.bytes || id.bytes->empty();
        },
        identifier);
}

bool DiagnosticInfo::operator==(const DiagnosticInfo& other) const {
    return symbolic_id == other.symbolic_id && namespace_uri == other.namespace_uri && locale == other.locale &&
           localized_text == other.localized_text && additional_info == other.additional_info &&
           inner_status_code == other.inner_status_code &&
           same_pointee(inner_diagnostic_info, other.inner_diagnostic_info);
}

Variant Variant::scalar(Scalar value) {
    Variant variant;
    // The alternative index doubles as the BuiltinType, so monostate (index 0) gives Null with no
    // values, and a double (index 11) gives Double.
    variant.type = static_cast<BuiltinType>(value.index());
    if (!variant.is_empty()) variant.values.push_back(std::move(value));
    return variant;
}

bool Variant::operator==(const Variant& other) const {
    // The shape must match before any element is compared.
    if (type != other.type || is_array != other.is_array || dimensions != other.dimensions) return false;
    if (values.size() != other.values.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!same_scalar(values[i], other.values[i])) return false;
    }
    return true;
}

std::optional<double> to_double(const Variant& value) {
    // Arrays and anything without exactly one element, including the empty Variant, give none.
    if (value.is_array || value.values.size() != 1) return std::nullopt;
    return std::visit(
        [](const auto& number) -> std::optional<double> {
            using T = std::decay_t<decltype(number)>;
            // Booleans become 1.0 or 0.0 and other arithmetic alternatives are cast; strings, ids
            // and nested values give none.
            if constexpr (std::is_same_v<T, bool>) return number ? 1.0 : 0.0;
            else if constexpr (std::is_arithmetic_v<T>) return static_cast<double>(number);
            else return std::nullopt;
        },
        value.values.front());
}

}  // namespace opcua
