#pragma once
// The built-in data types of the OPC UA binary protocol, as plain values.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace opcua {

// Strings and byte strings tell "null" (absent) apart from "empty".
using UaString = std::optional<std::string>;

struct ByteString {
    std::optional<std::string> bytes;
    bool operator==(const ByteString&) const = default;
};

struct XmlElement {
    std::optional<std::string> text;
    bool operator==(const XmlElement&) const = default;
};

// 100-nanosecond ticks since 1601-01-01 UTC.
struct DateTime {
    std::int64_t ticks = 0;
    bool operator==(const DateTime&) const = default;
    static DateTime now();
};

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
    bool operator==(const Guid&) const = default;
};

struct StatusCode {
    std::uint32_t value = 0;
    bool operator==(const StatusCode&) const = default;
    bool is_good() const { return value < 0x40000000u; }
    bool is_bad() const { return (value & 0x80000000u) != 0; }
};

struct NodeId {
    using Identifier = std::variant<std::uint32_t, std::string, Guid, ByteString>;
    std::uint16_t namespace_index = 0;
    Identifier identifier = std::uint32_t{0};

    bool operator==(const NodeId&) const = default;
    bool is_null() const;
    static NodeId numeric(std::uint16_t ns, std::uint32_t id) { return {ns, id}; }
};

struct ExpandedNodeId {
    NodeId node_id;
    UaString namespace_uri;
    std::uint32_t server_index = 0;
    bool operator==(const ExpandedNodeId&) const = default;
};

struct QualifiedName {
    std::uint16_t namespace_index = 0;
    UaString name;
    bool operator==(const QualifiedName&) const = default;
};

struct LocalizedText {
    UaString locale;
    UaString text;
    bool operator==(const LocalizedText&) const = default;
};

// A structure the codec does not decode: its type id and its raw body.
struct ExtensionObject {
    enum class Encoding : std::uint8_t { None = 0, Binary = 1, Xml = 2 };
    NodeId type_id;
    Encoding encoding = Encoding::None;
    std::string body;
    bool operator==(const ExtensionObject&) const = default;
};

struct DiagnosticInfo {
    std::optional<std::int32_t> symbolic_id;
    std::optional<std::int32_t> namespace_uri;
    std::optional<std::int32_t> locale;
    std::optional<std::int32_t> localized_text;
    UaString additional_info;
    std::optional<StatusCode> inner_status_code;
    std::shared_ptr<DiagnosticInfo> inner_diagnostic_info;
    bool operator==(const DiagnosticInfo& other) const;
};

struct DataValue;
struct Variant;

// Built-in type ids as they appear in a Variant's encoding mask.
enum class BuiltinType : std::uint8_t {
    Null = 0,
    Boolean = 1,
    SByte = 2,
    Byte = 3,
    Int16 = 4,
    UInt16 = 5,
    Int32 = 6,
    UInt32 = 7,
    Int64 = 8,
    UInt64 = 9,
    Float = 10,
    Double = 11,
    String = 12,
    DateTime = 13,
    Guid = 14,
    ByteString = 15,
    XmlElement = 16,
    NodeId = 17,
    ExpandedNodeId = 18,
    StatusCode = 19,
    QualifiedName = 20,
    LocalizedText = 21,
    ExtensionObject = 22,
    DataValue = 23,
    Variant = 24,
    DiagnosticInfo = 25,
};

// One element of a Variant; its alternative index follows BuiltinType for 1..25.
using Scalar =
    std::variant<std::monostate, bool, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t,
                 std::uint32_t, std::int64_t, std::uint64_t, float, double, UaString, DateTime, Guid, ByteString,
                 XmlElement, NodeId, ExpandedNodeId, StatusCode, QualifiedName, LocalizedText, ExtensionObject,
                 std::shared_ptr<DataValue>, std::shared_ptr<Variant>, std::shared_ptr<DiagnosticInfo>>;

struct Variant {
    BuiltinType type = BuiltinType::Null;
    bool is_array = false;
    std::vector<Scalar> values;  // one element for a scalar, none for the empty Variant
    std::vector<std::int32_t> dimensions;

    static Variant scalar(Scalar value);
    bool is_empty() const { return type == BuiltinType::Null; }
    bool operator==(const Variant& other) const;
};

struct DataValue {
    std::optional<Variant> value;
    std::optional<StatusCode> status;
    std::optional<DateTime> source_timestamp;
    std::optional<std::uint16_t> source_picoseconds;
    std::optional<DateTime> server_timestamp;
    std::optional<std::uint16_t> server_picoseconds;
    bool operator==(const DataValue&) const = default;
};

// The number a scalar numeric or Boolean value stands for; none for every other value.
std::optional<double> to_double(const Variant& value);

}  // namespace opcua
