/*
 * Encodes and decodes the built-in types of the OPC UA binary encoding. Writer appends each value
 * to its output buffer, and Reader consumes its input from a running position, throwing
 * DecodeError on any short or malformed message. Each Reader method reads fields in exactly the
 * order its matching Writer method writes them, so the two must change together. Composite values
 * recurse through variant, scalar, data_value and diagnostic_info. Reader bounds that recursion
 * with a depth count, and checks every array count against the bytes left, so a corrupt count
 * cannot make it reserve memory or loop far beyond the input.
 */
#include "opcua/binary.h"

#include <bit>
#include <limits>

namespace opcua {
namespace {

// Deepest chain of nested Variant, DataValue and DiagnosticInfo reads that Reader accepts; each of
// these three readers takes one level through DepthGuard.
constexpr int max_nesting = 64;
// These two flags share the node id's first byte with the encoding kind, which uses only the low
// six bits; they mark the extra fields of an expanded node id.
constexpr std::uint8_t node_id_namespace_uri_flag = 0x80;
constexpr std::uint8_t node_id_server_index_flag = 0x40;

// Values of the low bits of a node id's first byte; Writer::node_id_with_flags picks the smallest
// one that can hold the id.
enum NodeIdEncoding : std::uint8_t { TwoByte = 0, FourByte = 1, Numeric = 2, String = 3, GuidId = 4, Bytes = 5 };

// Presence bits of a DataValue's mask byte. The fields follow in a fixed order that is not the bit
// order: source picoseconds come right after the source timestamp, before the server timestamp.
enum DataValueMask : std::uint8_t {
    HasValue = 0x01,
    HasStatus = 0x02,
    HasSourceTimestamp = 0x04,
    HasServerTimestamp = 0x08,
    HasSourcePicoseconds = 0x10,
    HasServerPicoseconds = 0x20,
};

// Presence bits of a DiagnosticInfo's mask byte; the locale is written and read before the
// localized text, even though its bit is higher.
enum DiagnosticMask : std::uint8_t {
    HasSymbolicId = 0x01,
    HasNamespaceUri = 0x02,
    HasLocalizedText = 0x04,
    HasLocale = 0x08,
    HasAdditionalInfo = 0x10,
    HasInnerStatusCode = 0x20,
    HasInnerDiagnosticInfo = 0x40,
};

// Layout of a Variant's first byte: the low six bits give the built-in type id, 0x80 marks an
// array, and 0x40 marks a dimensions list, which only arrays carry.
constexpr std::uint8_t variant_dimensions_flag = 0x40;
constexpr std::uint8_t variant_array_flag = 0x80;
constexpr std::uint8_t variant_type_mask = 0x3F;

// Smallest encoded size of one element, so array counts can be checked against the input.
std::size_t min_encoded_size(BuiltinType type) {
    switch (type) {
    case BuiltinType::Int16:
    case BuiltinType::UInt16: return 2;
    case BuiltinType::Int32:
    case BuiltinType::UInt32:
    case BuiltinType::Float:
    // A String, ByteString or XmlElement is at least its four-byte length prefix, even when empty
    // or null.
    case BuiltinType::String:
    case BuiltinType::ByteString:
    case BuiltinType::XmlElement:
    case BuiltinType::StatusCode: return 4;
    case BuiltinType::Int64:
    case BuiltinType::UInt64:
    case BuiltinType::Double:
    case BuiltinType::DateTime: return 8;
    case BuiltinType::Guid: return 16;
    // Boolean, SByte, Byte and the composite types, whose encodings start with at least one byte,
    // fall here. Null also takes this floor, so in the length check a Null array still counts one
    // byte per element.
    default: return 1;
    }
}

}  // namespace

// ---- Writer ----

void Writer::f32(float value) { u32(std::bit_cast<std::uint32_t>(value)); }
void Writer::f64(double value) { u64(std::bit_cast<std::uint64_t>(value)); }

void Writer::string(const UaString& value) {
    // A null string is written as length -1 and an empty one as length 0, so the reader can tell
    // them apart.
    if (!value) return i32(-1);
    string(std::string_view(*value));
}

void Writer::string(std::string_view value) {
    // The prefix is a 32-bit byte count, followed by the raw bytes with no terminator.
    i32(static_cast<std::int32_t>(value.size()));
    raw(value);
}

void Writer::guid(const Guid& value) {
    u32(value.data1);
    u16(value.data2);
    u16(value.data3);
    for (std::uint8_t byte : value.data4) u8(byte);
}

// Picks the most compact encoding that can hold the id. With namespace 0 and id 85 the id takes
// two bytes (kind, id). Namespace 2 with id 1000 takes the four-byte form (kind, namespace byte,
// 16-bit id). Namespace 300 or id 70000 needs the full numeric form, 1 + 2 + 4 bytes. Non-numeric
// ids always carry a 16-bit namespace. The flags are ORed into the first byte.
void Writer::node_id_with_flags(const NodeId& value, std::uint8_t flags) {
    const std::uint16_t ns = value.namespace_index;
    if (const auto* number = std::get_if<std::uint32_t>(&value.identifier)) {
        if (ns == 0 && *number <= 0xFF) {
            u8(TwoByte | flags);
            return u8(static_cast<std::uint8_t>(*number));
        }
        if (ns <= 0xFF && *number <= 0xFFFF) {
            u8(FourByte | flags);
            u8(static_cast<std::uint8_t>(ns));
            return u16(static_cast<std::uint16_t>(*number));
        }
        u8(Numeric | flags);
        u16(ns);
        return u32(*number);
    }
    if (const auto* text = std::get_if<std::string>(&value.identifier)) {
        u8(String | flags);
        u16(ns);
        return string(std::string_view(*text));
    }
    if (const auto* id = std::get_if<Guid>(&value.identifier)) {
        u8(GuidId | flags);
        u16(ns);
        return guid(*id);
    }
    // An identifier that is not a number, string or Guid must be a ByteString; if it holds any
    // other alternative, std::get throws std::bad_variant_access.
    u8(Bytes | flags);
    u16(ns);
    byte_string(std::get<ByteString>(value.identifier));
}

// The namespace URI and then the server index follow the node id, each only when its flag is set.
// A server index of 0 sets no flag and is not written at all.
void Writer::expanded_node_id(const ExpandedNodeId& value) {
    std::uint8_t flags = 0;
    if (value.namespace_uri) flags |= node_id_namespace_uri_flag;
    if (value.server_index != 0) flags |= node_id_server_index_flag;
    node_id_with_flags(value.node_id, flags);
    if (value.namespace_uri) string(value.namespace_uri);
    if (value.server_index != 0) u32(value.server_index);
}

void Writer::qualified_name(const QualifiedName& value) {
    u16(value.namespace_index);
    string(value.name);
}

void Writer::localized_text(const LocalizedText& value) {
    // Bit 0x01 announces the locale and bit 0x02 the text; parts that are absent take no bytes.
    u8(static_cast<std::uint8_t>((value.locale ? 0x01 : 0) | (value.text ? 0x02 : 0)));
    if (value.locale) string(value.locale);
    if (value.text) string(value.text);
}

void Writer::extension_object(const ExtensionObject& value) {
    node_id(value.type_id);
    u8(static_cast<std::uint8_t>(value.encoding));
    // With encoding None no body follows; otherwise the body goes out as a length-prefixed string,
    // never as null.
    if (value.encoding != ExtensionObject::Encoding::None) string(std::string_view(value.body));
}

void Writer::diagnostic_info(const DiagnosticInfo& value) {
    std::uint8_t mask = 0;
    if (value.symbolic_id) mask |= HasSymbolicId;
    if (value.namespace_uri) mask |= HasNamespaceUri;
    if (value.localized_text) mask |= HasLocalizedText;
    if (value.locale) mask |= HasLocale;
    if (value.additional_info) mask |= HasAdditionalInfo;
    if (value.inner_status_code) mask |= HasInnerStatusCode;
    if (value.inner_diagnostic_info) mask |= HasInnerDiagnosticInfo;
    u8(mask);
    if (value.symbolic_id) i32(*value.symbolic_id);
    if (value.namespace_uri) i32(*value.namespace_uri);
    if (value.locale) i32(*value.locale);
    if (value.localized_text) i32(*value.localized_text);
    if (value.additional_info) string(value.additional_info);
    if (value.inner_status_code) status_code(*value.inner_status_code);
    // The inner diagnostic info is written last and recursively, as a complete DiagnosticInfo with
    // its own mask byte.
    if (value.inner_diagnostic_info) diagnostic_info(*value.inner_diagnostic_info);
}

// Precondition: value holds the alternative that type names, and the three shared_ptr alternatives
// are non-null. std::get throws on a mismatch. Null writes nothing.
void Writer::scalar(BuiltinType type, const Scalar& value) {
    switch (type) {
    case BuiltinType::Null: return;
    case BuiltinType::Boolean: return boolean(std::get<bool>(value));
    case BuiltinType::SByte: return i8(std::get<std::int8_t>(value));
    case BuiltinType::Byte: return u8(std::get<std::uint8_t>(value));
    case BuiltinType::Int16: return i16(std::get<std::int16_t>(value));
    case BuiltinType::UInt16: return u16(std::get<std::uint16_t>(value));
    case BuiltinType::Int32: return i32(std::get<std::int32_t>(value));
    case BuiltinType::UInt32: return u32(std::get<std::uint32_t>(value));
    case BuiltinType::Int64: return i64(std::get<std::int64_t>(value));
    case BuiltinType::UInt64: return u64(std::get<std::uint64_t>(value));
    case BuiltinType::Float: return f32(std::get<float>(value));
    case BuiltinType::Double: return f64(std::get<double>(value));
    case BuiltinType::String: return string(std::get<UaString>(value));
    case BuiltinType::DateTime: return date_time(std::get<DateTime>(value));
    case BuiltinType::Guid: return guid(std::get<Guid>(value));
    case BuiltinType::ByteString: return byte_string(std::get<ByteString>(value));
    case BuiltinType::XmlElement: return string(std::get<XmlElement>(value).text);
    case BuiltinType::NodeId: return node_id(std::get<NodeId>(value));
    case BuiltinType::ExpandedNodeId: return expanded_node_id(std::get<ExpandedNodeId>(value));
    case BuiltinType::StatusCode: return status_code(std::get<StatusCode>(value));
    case BuiltinType::QualifiedName: return qualified_name(std::get<QualifiedName>(value));
    case BuiltinType::LocalizedText: return localized_text(std::get<LocalizedText>(value));
    case BuiltinType::ExtensionObject: return extension_object(std::get<ExtensionObject>(value));
    case BuiltinType::DataValue: return data_value(*std::get<std::shared_ptr<DataValue>>(value));
    case BuiltinType::Variant: return variant(*std::get<std::shared_ptr<Variant>>(value));
    case BuiltinType::DiagnosticInfo: return diagnostic_info(*std::get<std::shared_ptr<DiagnosticInfo>>(value));
    }
}

// When is_empty() holds, only the mask byte goes out. A scalar writes values[0] alone. An array
// writes an i32 element count, then the elements, then the dimension list with each entry as an
// i32, but only when dimensions is non-empty. Dimensions on a non-array are neither flagged nor
// written.
void Writer::variant(const Variant& value) {
    auto mask = static_cast<std::uint8_t>(value.type);
    if (value.is_array) mask |= variant_array_flag;
    if (value.is_array && !value.dimensions.empty()) mask |= variant_dimensions_flag;
    u8(mask);
    if (value.is_empty()) return;
    if (!value.is_array) return scalar(value.type, value.values.at(0));
    i32(static_cast<std::int32_t>(value.values.size()));
    for (const Scalar& element : value.values) scalar(value.type, element);
    if (!value.dimensions.empty()) array(value.dimensions, [](Writer& w, std::int32_t d) { w.i32(d); });
}

void Writer::data_value(const DataValue& value) {
    std::uint8_t mask = 0;
    if (value.value) mask |= HasValue;
    if (value.status) mask |= HasStatus;
    if (value.source_timestamp) mask |= HasSourceTimestamp;
    if (value.server_timestamp) mask |= HasServerTimestamp;
    if (value.source_picoseconds) mask |= HasSourcePicoseconds;
    if (value.server_picoseconds) mask |= HasServerPicoseconds;
    u8(mask);
    if (value.value) variant(*value.value);
    if (value.status) status_code(*value.status);
    if (value.source_timestamp) date_time(*value.source_timestamp);
    if (value.source_picoseconds) u16(*value.source_picoseconds);
    if (value.server_timestamp) date_time(*value.server_timestamp);
    if (value.server_picoseconds) u16(*value.server_picoseconds);
}

// Overwrites four bytes already in the output at offset, least significant byte first, without
// changing the output's size; offset + 4 must not exceed the bytes written so far.
void Writer::patch_u32(std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) out_[offset + i] = static_cast<char>(value >> (8 * i));
}

// ---- Reader ----

Reader::DepthGuard::DepthGuard(Reader& r) : reader(r) {
    // An object whose constructor throws is never destroyed, so the count is put back here before
    // throwing; otherwise every later read would start one level deeper.
    if (++reader.depth_ > max_nesting) {
        --reader.depth_;
        throw DecodeError{"nesting too deep"};
    }
}

const std::uint8_t* Reader::take(std::size_t count) {
    // Comparing against remaining() before pos_ moves keeps pos_ within the input, and avoids
    // computing pos_ + count, which could wrap for a huge count.
    if (count > remaining()) throw DecodeError{"message ends early"};
    const auto* start = reinterpret_cast<const std::uint8_t*>(in_.data() + pos_);
    pos_ += count;
    return start;
}

std::string_view Reader::raw(std::size_t count) {
    const auto* start = take(count);
    return {reinterpret_cast<const char*>(start), count};
}

float Reader::f32() { return std::bit_cast<float>(u32()); }
double Reader::f64() { return std::bit_cast<double>(u64()); }

UaString Reader::string() {
    const std::int32_t length = i32();
    if (length < 0) {
        // Only -1 stands for a null string; any other negative length is malformed. A positive
        // length longer than the rest of the message fails in take.
        if (length != -1) throw DecodeError{"negative string length"};
        return std::nullopt;
    }
    return std::string(raw(static_cast<std::size_t>(length)));
}

Guid Reader::guid() {
    Guid value;
    value.data1 = u32();
    value.data2 = u16();
    value.data3 = u16();
    for (std::uint8_t& byte : value.data4) byte = u8();
    return value;
}

// The caller has already consumed the encoding byte and removed any expanded-id flags; the
// two-byte form implies namespace 0.
NodeId Reader::node_id_body(std::uint8_t encoding) {
    switch (encoding) {
    case TwoByte: return NodeId{0, std::uint32_t{u8()}};
    case FourByte: {
        const std::uint8_t ns = u8();
        return NodeId{ns, std::uint32_t{u16()}};
    }
    case Numeric: {
        const std::uint16_t ns = u16();
        return NodeId{ns, u32()};
    }
    case String: {
        const std::uint16_t ns = u16();
        UaString text = string();
        // A string identifier must be present; a null one is rejected rather than turned into an
        // empty id.
        if (!text) throw DecodeError{"null string node id"};
        return NodeId{ns, std::move(*text)};
    }
    case GuidId: {
        const std::uint16_t ns = u16();
        return NodeId{ns, guid()};
    }
    case Bytes: {
        const std::uint16_t ns = u16();
        return NodeId{ns, byte_string()};
    }
    default: throw DecodeError{"unknown node id encoding"};
    }
}

NodeId Reader::node_id() {
    const std::uint8_t encoding = u8();
    // A plain node id must not carry the expanded flags; only expanded_node_id accepts them and
    // strips them.
    if (encoding & (node_id_namespace_uri_flag | node_id_server_index_flag)) {
        throw DecodeError{"expanded node id where a node id belongs"};
    }
    return node_id_body(encoding);
}

ExpandedNodeId Reader::expanded_node_id() {
    const std::uint8_t encoding = u8();
    ExpandedNodeId value;
    // The mask 0x3F keeps the encoding kind and drops the two flag bits before the body is read.
    value.node_id = node_id_body(encoding & 0x3F);
    if (encoding & node_id_namespace_uri_flag) value.namespace_uri = string();
    if (encoding & node_id_server_index_flag) value.server_index = u32();
    return value;
}

QualifiedName Reader::qualified_name() {
    QualifiedName value;
    value.namespace_index = u16();
    value.name = string();
    return value;
}

LocalizedText Reader::localized_text() {
    const std::uint8_t mask = u8();
    LocalizedText value;
    if (mask & 0x01) value.locale = string();
    if (mask & 0x02) value.text = string();
    return value;
}

ExtensionObject Reader::extension_object() {
    ExtensionObject value;
    value.type_id = node_id();
    const std::uint8_t encoding = u8();
    if (encoding > 2) throw DecodeError{"unknown extension object encoding"};
    value.encoding = static_cast<ExtensionObject::Encoding>(encoding);
    // A null body is stored as an empty string, so it is written back with length 0, not -1.
    if (value.encoding != ExtensionObject::Encoding::None) value.body = string().value_or("");
    return value;
}

DiagnosticInfo Reader::diagnostic_info() {
    // Guards the recursion through inner diagnostic infos.
    DepthGuard guard(*this);
    const std::uint8_t mask = u8();
    DiagnosticInfo value;
    if (mask & HasSymbolicId) value.symbolic_id = i32();
    if (mask & HasNamespaceUri) value.namespace_uri = i32();
    if (mask & HasLocale) value.locale = i32();
    if (mask & HasLocalizedText) value.localized_text = i32();
    if (mask & HasAdditionalInfo) value.additional_info = string();
    if (mask & HasInnerStatusCode) value.inner_status_code = status_code();
    if (mask & HasInnerDiagnosticInfo)
        value.inner_diagnostic_info = std::make_shared<DiagnosticInfo>(diagnostic_info());
    return value;
}

// Reads one element of the given type. The three recursive alternatives are wrapped in shared_ptr,
// and their readers each pass through DepthGuard.
Scalar Reader::scalar(BuiltinType type) {
    switch (type) {
    case BuiltinType::Null: return std::monostate{};
    case BuiltinType::Boolean: return boolean();
    case BuiltinType::SByte: return i8();
    case BuiltinType::Byte: return u8();
    case BuiltinType::Int16: return i16();
    case BuiltinType::UInt16: return u16();
    case BuiltinType::Int32: return i32();
    case BuiltinType::UInt32: return u32();
    case BuiltinType::Int64: return i64();
    case BuiltinType::UInt64: return u64();
    case BuiltinType::Float: return f32();
    case BuiltinType::Double: return f64();
    case BuiltinType::String: return string();
    case BuiltinType::DateTime: return date_time();
    case BuiltinType::Guid: return guid();
    case BuiltinType::ByteString: return byte_string();
    case BuiltinType::XmlElement: return XmlElement{string()};
    case BuiltinType::NodeId: return node_id();
    case BuiltinType::ExpandedNodeId: return expanded_node_id();
    case BuiltinType::StatusCode: return status_code();
    case BuiltinType::QualifiedName: return qualified_name();
    case BuiltinType::LocalizedText: return localized_text();
    case BuiltinType::ExtensionObject: return extension_object();
    case BuiltinType::DataValue: return std::make_shared<DataValue>(data_value());
    case BuiltinType::Variant: return std::make_shared<Variant>(variant());
    case BuiltinType::DiagnosticInfo: return std::make_shared<DiagnosticInfo>(diagnostic_info());
    }
    // Reached only for a type value outside the enumerators; variant() already rejects type ids
    // above DiagnosticInfo.
    throw DecodeError{"unknown built-in type"};
}

Variant Reader::variant() {
    DepthGuard guard(*this);
    const std::uint8_t mask = u8();
    const std::uint8_t type_id = mask & variant_type_mask;
    // The mask can hold ids 0 to 63, but only ids up to DiagnosticInfo name a built-in type. The
    // dimensions flag is read below, and only for arrays.
    if (type_id > static_cast<std::uint8_t>(BuiltinType::DiagnosticInfo)) throw DecodeError{"unknown variant type"};
    Variant value;
    value.type = static_cast<BuiltinType>(type_id);
    value.is_array = (mask & variant_array_flag) != 0;
    if (!value.is_array) {
        // A Variant may only hold another Variant inside an array.
        if (value.type == BuiltinType::Variant) throw DecodeError{"variant nested in a scalar variant"};
        // An empty scalar variant has no value bytes and keeps values empty.
        if (!value.is_empty()) value.values.push_back(scalar(value.type));
        return value;
    }
    // array_length limits the count by the bytes left, so the reserve below is bounded by the
    // input size: with 40 bytes left and Double elements, at most 40 / 8 = 5.
    const std::size_t count = array_length(min_encoded_size(value.type));
    value.values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) value.values.push_back(scalar(value.type));
    if (mask & variant_dimensions_flag) {
        // Each dimension is an i32, so the rank is checked against four bytes per entry.
        const std::size_t rank = array_length(4);
        for (std::size_t i = 0; i < rank; ++i) value.dimensions.push_back(i32());
    }
    return value;
}

DataValue Reader::data_value() {
    DepthGuard guard(*this);
    const std::uint8_t mask = u8();
    DataValue value;
    if (mask & HasValue) value.value = variant();
    if (mask & HasStatus) value.status = status_code();
    if (mask & HasSourceTimestamp) value.source_timestamp = date_time();
    if (mask & HasSourcePicoseconds) value.source_picoseconds = u16();
    if (mask & HasServerTimestamp) value.server_timestamp = date_time();
    if (mask & HasServerPicoseconds) value.server_picoseconds = u16();
    return value;
}

// The value -1 stands for a null array and reads as length 0, the same as an empty one; other
// negatives are malformed. Dividing remaining() by the element size, rather than multiplying count
// by it, avoids overflow. With 10 bytes left and 4-byte elements, 10 / 4 = 2, so a count of 3 is
// rejected before anything is read. min_element_size must not be 0.
std::size_t Reader::array_length(std::size_t min_element_size) {
    const std::int32_t count = i32();
    if (count < 0) {
        if (count != -1) throw DecodeError{"negative array length"};
        return 0;
    }
    if (static_cast<std::size_t>(count) > remaining() / min_element_size)
        throw DecodeError{"array longer than message"};
    return static_cast<std::size_t>(count);
}

}  // namespace opcua
