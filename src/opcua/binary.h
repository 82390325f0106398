#pragma once
// Binary encoding of the built-in types: pure functions over bytes, little-endian throughout.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "opcua/types.h"

namespace opcua {

// Thrown only inside the codec when input runs short or breaks a rule; the decode entry
// points catch it and hand back an error value.
struct DecodeError {
    std::string what;
};

class Writer {
public:
    const std::string& bytes() const& { return out_; }
    std::string bytes() && { return std::move(out_); }

    void boolean(bool value) { u8(value ? 1 : 0); }
    void u8(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void i8(std::int8_t value) { u8(static_cast<std::uint8_t>(value)); }
    void u16(std::uint16_t value) { little_endian(value); }
    void i16(std::int16_t value) { little_endian(static_cast<std::uint16_t>(value)); }
    void u32(std::uint32_t value) { little_endian(value); }
    void i32(std::int32_t value) { little_endian(static_cast<std::uint32_t>(value)); }
    void u64(std::uint64_t value) { little_endian(value); }
    void i64(std::int64_t value) { little_endian(static_cast<std::uint64_t>(value)); }
    void f32(float value);
    void f64(double value);
    void raw(std::string_view bytes) { out_.append(bytes); }

    void string(const UaString& value);
    void string(std::string_view value);
    void byte_string(const ByteString& value) { string(value.bytes); }
    void date_time(DateTime value) { i64(value.ticks); }
    void guid(const Guid& value);
    void status_code(StatusCode value) { u32(value.value); }
    void node_id(const NodeId& value) { node_id_with_flags(value, 0); }
    void expanded_node_id(const ExpandedNodeId& value);
    void qualified_name(const QualifiedName& value);
    void localized_text(const LocalizedText& value);
    void extension_object(const ExtensionObject& value);
    void diagnostic_info(const DiagnosticInfo& value);
    void variant(const Variant& value);
    void data_value(const DataValue& value);

    // Overwrites four bytes written earlier (message sizes known only at the end).
    void patch_u32(std::size_t offset, std::uint32_t value);
    std::size_t size() const { return out_.size(); }

    template <class T, class F>
    void array(const std::vector<T>& items, F&& write_one) {
        i32(static_cast<std::int32_t>(items.size()));
        for (const auto& item : items) write_one(*this, item);
    }

private:
    template <class U>
    void little_endian(U value) {
        for (std::size_t i = 0; i < sizeof(U); ++i) u8(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void node_id_with_flags(const NodeId& value, std::uint8_t flags);
    void scalar(BuiltinType type, const Scalar& value);

    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : in_(bytes) {}
    // The reader only views its bytes; a temporary would be gone before the first read.
    explicit Reader(std::string&&) = delete;

    std::size_t remaining() const { return in_.size() - pos_; }
    std::size_t position() const { return pos_; }
    bool at_end() const { return pos_ == in_.size(); }

    bool boolean() { return u8() != 0; }
    std::uint8_t u8() { return take(1)[0]; }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::uint16_t u16() { return little_endian<std::uint16_t>(); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() { return little_endian<std::uint32_t>(); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint64_t u64() { return little_endian<std::uint64_t>(); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    float f32();
    double f64();
    std::string_view raw(std::size_t count);

    UaString string();
    ByteString byte_string() { return {string()}; }
    DateTime date_time() { return {i64()}; }
    Guid guid();
    StatusCode status_code() { return {u32()}; }
    NodeId node_id();
    ExpandedNodeId expanded_node_id();
    QualifiedName qualified_name();
    LocalizedText localized_text();
    ExtensionObject extension_object();
    DiagnosticInfo diagnostic_info();
    Variant variant();
    DataValue data_value();

    // An array's element count: -1 (null) reads as none; a count that cannot fit in the
    // remaining bytes is refused before anything is allocated.
    std::size_t array_length(std::size_t min_element_size = 1);

    template <class F>
    auto array(F&& read_one) -> std::vector<decltype(read_one(*this))> {
        const std::size_t count = array_length();
        std::vector<decltype(read_one(*this))> items;
        items.reserve(count);
        for (std::size_t i = 0; i < count; ++i) items.push_back(read_one(*this));
        return items;
    }

private:
    const std::uint8_t* take(std::size_t count);
    template <class U>
    U little_endian() {
        const std::uint8_t* bytes = take(sizeof(U));
        U value = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i) value |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
        return value;
    }
    NodeId node_id_body(std::uint8_t encoding);
    Scalar scalar(BuiltinType type);

    // Variants, data values and diagnostic infos nest; hostile input must not exhaust the stack.
    struct DepthGuard {
        explicit DepthGuard(Reader& reader);
        ~DepthGuard() { --reader.depth_; }
        Reader& reader;
    };

    std::string_view in_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace opcua
