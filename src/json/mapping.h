#pragma once
// Record mapping: each record, enumeration and tagged record describes its JSON form once,
// in a schema found by argument-dependent lookup of json_schema(json::Tag<T>). The same
// schema drives reading from text, reading from a value and both writers. See json/json.h
// for an example.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "base/uuid.h"
#include "json/read_support.h"
#include "json/text_source.h"
#include "json/value.h"
#include "json/value_source.h"
#include "json/writer.h"

namespace json {

template <class T>
struct Tag {};

// Schemas are found by ADL; this declaration only makes the name known here.
void json_schema() = delete;

// --- Fields -------------------------------------------------------------------------

enum class Presence : std::uint8_t {
    Required,   // a missing key fails the read
    Defaulted,  // a missing key keeps the value of a default-constructed record
    Optional,   // a std::optional member: a missing key or null leaves it absent
};

template <class R, class M>
struct Field {
    std::string_view key;
    M R::*member;
    Presence presence = Presence::Required;
    bool null_when_absent = false;  // optional: written as null instead of left out
    bool may_end_array = false;     // may be missing at the end of the array form
    bool read_only = false;         // read (legacy keys) but never written
    std::string_view alias_key{};   // a second key that counts as this field

    constexpr Field alias(std::string_view name) const {
        Field field = *this;
        field.alias_key = name;
        return field;
    }
    constexpr Field read_only_legacy() const {
        Field field = *this;
        field.read_only = true;
        return field;
    }
    // An optional field that may also be missing at the end of the array form.
    constexpr Field defaulted() const {
        Field field = *this;
        field.may_end_array = true;
        return field;
    }
};

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class R, class M>
constexpr Field<R, M> required(std::string_view key, M R::*member) {
    return {key, member};
}

template <class R, class M>
constexpr Field<R, M> defaulted(std::string_view key, M R::*member) {
    return {key, member, Presence::Defaulted, false, true};
}

// Omitted from the output when absent.
template <class R, class M>
constexpr Field<R, M> optional(std::string_view key, M R::*member) {
    static_assert(is_optional_v<M>, "an optional field needs a std::optional member");
    return {key, member, Presence::Optional};
}

// Written as null when absent.
template <class R, class M>
constexpr Field<R, M> nullable(std::string_view key, M R::*member) {
    static_assert(is_optional_v<M>, "a nullable field needs a std::optional member");
    return {key, member, Presence::Optional, true};
}

// --- Schemas ------------------------------------------------------------------------

template <class R, class... Fields>
struct RecordSchema {
    static constexpr std::size_t size = sizeof...(Fields);
    static_assert(size <= 64, "records have at most 64 fields");

    std::string_view kind;  // "struct " or "struct variant "
    std::string_view name;
    std::tuple<Fields...> fields;
    std::array<std::string_view, size> keys{};
    std::array<std::string_view, size> aliases{};
    std::array<Presence, size> presence{};
    std::array<bool, size> may_end_array{};

    constexpr RecordSchema(std::string_view kind_text, std::string_view record_name, Fields... all)
        : kind(kind_text), name(record_name), fields(all...) {
        std::size_t i = 0;
        ((keys[i] = all.key, aliases[i] = all.alias_key, presence[i] = all.presence,
          may_end_array[i] = all.may_end_array, ++i),
         ...);
    }

    // The field whose key or alias this is, or -1.
    constexpr int find(std::string_view key) const {
        for (std::size_t i = 0; i < size; ++i)
            if (keys[i] == key || (!aliases[i].empty() && aliases[i] == key)) return static_cast<int>(i);
        return -1;
    }

    // "struct SimConfig with 3 elements"
    std::string element_text() const {
        return std::string(kind).append(name).append(" with ").append(std::to_string(size)).append(" elements");
    }
};

template <class R, class... Fields>
constexpr RecordSchema<R, Fields...> record(std::string_view name, Fields... fields) {
    return {"struct ", name, fields...};
}

// One kind of a tagged record, such as "Pattern::Sine".
template <class R, class... Fields>
constexpr RecordSchema<R, Fields...> struct_variant(std::string_view name, Fields... fields) {
    return {"struct variant ", name, fields...};
}

template <class E, std::size_t N>
struct EnumSchema {
    std::array<E, N> values{};
    std::array<std::string_view, N> names{};
};

// The cases with their JSON texts, in declaration order.
template <class E, std::size_t N>
constexpr EnumSchema<E, N> enumeration(const std::pair<E, std::string_view> (&cases)[N]) {
    EnumSchema<E, N> schema;
    for (std::size_t i = 0; i < N; ++i) {
        schema.values[i] = cases[i].first;
        schema.names[i] = cases[i].second;
    }
    return schema;
}

// A std::variant of records, tagged by a key written first; the tags name the
// alternatives in order.
template <class V, std::size_t N>
struct TaggedSchema {
    std::string_view tag_key;
    std::string_view name;
    std::array<std::string_view, N> tags{};
};

template <class V, std::size_t N>
constexpr TaggedSchema<V, N> tagged(std::string_view tag_key, std::string_view name,
                                    const std::string_view (&tags)[N]) {
    static_assert(N == std::variant_size_v<V>, "one tag per alternative");
    TaggedSchema<V, N> schema{tag_key, name};
    for (std::size_t i = 0; i < N; ++i) schema.tags[i] = tags[i];
    return schema;
}

template <class T>
concept HasSchema = requires {
    json_schema(Tag<T>{});
};

template <class T>
const auto& schema_of() {
    static const auto schema = json_schema(Tag<T>{});
    return schema;
}

// --- Reading and writing by type ----------------------------------------------------

template <class T>
inline constexpr bool is_vector_v = false;
template <class T, class A>
inline constexpr bool is_vector_v<std::vector<T, A>> = true;

template <class T>
inline constexpr bool is_pair_v = false;
template <class A, class B>
inline constexpr bool is_pair_v<std::pair<A, B>> = true;

template <class T>
inline constexpr bool is_text_map_v = false;
template <class T, class C, class A>
inline constexpr bool is_text_map_v<std::map<std::string, T, C, A>> = true;
template <class T, class H, class E, class A>
inline constexpr bool is_text_map_v<std::unordered_map<std::string, T, H, E, A>> = true;

template <class T>
inline constexpr bool dependent_false_v = false;

template <class Source, class T>
bool read_into(Source& source, T& out);
template <class T>
void write_value(Writer& writer, const T& value);

template <class Source, class R, class... Fields>
bool read_fields_of(Source& source, R& out, const RecordSchema<R, Fields...>& schema, std::size_t index) {
    return std::apply(
        [&](const auto&... field) {
            std::size_t i = 0;
            bool ok = false;
            (void)((i++ == index ? (ok = json::read_into(source, out.*(field.member)), true) : false) || ...);
            return ok;
        },
        schema.fields);
}

template <class Source, class R, class... Fields>
bool read_record(Source& source, R& out, const RecordSchema<R, Fields...>& schema) {
    auto object_form = [&](auto& members) {
        std::uint64_t seen = 0;
        for (;;) {
            bool has = false;
            std::string_view key;
            if (!members.next_key(has, key)) return false;
            if (!has) break;
            const int index = schema.find(key);
            if (index < 0) {
                if (!members.skip_value()) return false;
                continue;
            }
            const std::uint64_t bit = std::uint64_t{1} << index;
            if (seen & bit) return source.fail(duplicate_field(schema.keys[index]));
            seen |= bit;
            if (!members.begin_value() || !read_fields_of(source, out, schema, static_cast<std::size_t>(index)))
                return false;
        }
        for (std::size_t i = 0; i < schema.size; ++i)
            if (!(seen >> i & 1) && schema.presence[i] == Presence::Required)
                return source.fail(missing_field(schema.keys[i]));
        return true;
    };
    auto array_form = [&](auto& elements) {
        for (std::size_t i = 0; i < schema.size; ++i) {
            bool has = false;
            if (!elements.next(has)) return false;
            if (!has) {
                if (schema.may_end_array[i]) continue;
                return source.fail(invalid_length(i, Expected{schema.element_text()}));
            }
            if (!read_fields_of(source, out, schema, i)) return false;
        }
        return true;
    };
    return source.read_record(Expected{schema.kind, schema.name}, object_form, array_form);
}

template <class Source, class E, std::size_t N>
bool read_enum(Source& source, E& out, const EnumSchema<E, N>& schema) {
    std::size_t index = 0;
    if (!source.read_enum(schema.names, index)) return false;
    out = schema.values[index];
    return true;
}

template <class Source, class V, std::size_t N>
bool read_tagged(Source& source, V& out, const TaggedSchema<V, N>& schema) {
    std::size_t kind = 0;
    Value content;
    if (!source.read_tagged(Expected{"internally tagged enum ", schema.name}, schema.tag_key, schema.tags, kind,
                            content))
        return false;
    // The kind's fields come from the buffered content; their errors have no position of
    // their own and take the one of the enclosing reader.
    ValueSource buffered(content, true);
    const bool ok = [&]<std::size_t... Is>(std::index_sequence<Is...>) {
        bool result = false;
        (void)((kind == Is ? (result = json::read_into(buffered, out.template emplace<Is>()), true) : false) || ...);
        return result;
    }
    (std::make_index_sequence<N>{});
    return ok || source.fail(buffered.error().message);
}

template <class Source, class T>
bool read_into(Source& source, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        return source.read_bool(out);
    } else if constexpr (std::is_integral_v<T>) {
        return source.template read_integer<T>(out);
    } else if constexpr (std::is_same_v<T, double>) {
        return source.read_double(out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return source.read_string(out);
    } else if constexpr (std::is_same_v<T, Value>) {
        return source.read_value(out);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        return source.read_parsed_string(Expected{"a formatted UUID string"},
                                         [&](std::string_view text) -> std::optional<std::string> {
                                             if (auto id = Uuid::parse(text)) {
                                                 out = *id;
                                                 return std::nullopt;
                                             }
                                             return "UUID parsing failed: " + Uuid::parse_failure(text);
                                         });
    } else if constexpr (HasSchema<T>) {
        const auto& schema = schema_of<T>();
        if constexpr (requires { schema.fields; }) return read_record(source, out, schema);
        else if constexpr (requires { schema.tag_key; }) return read_tagged(source, out, schema);
        else return read_enum(source, out, schema);
    } else if constexpr (is_optional_v<T>) {
        bool is_null = false;
        if (!source.read_null_or_value(is_null)) return false;
        if (is_null) {
            out.reset();
            return true;
        }
        return json::read_into(source, out.emplace());
    } else if constexpr (is_vector_v<T>) {
        return source.read_array(Expected{"a sequence"}, [&](auto& elements) {
            out.clear();
            for (;;) {
                bool has = false;
                if (!elements.next(has)) return false;
                if (!has) return true;
                if (!json::read_into(source, out.emplace_back())) return false;
            }
        });
    } else if constexpr (is_text_map_v<T>) {
        return source.read_object(Expected{"a map"}, [&](auto& members) {
            out.clear();
            for (;;) {
                bool has = false;
                std::string_view key;
                if (!members.next_key(has, key)) return false;
                if (!has) return true;
                std::string name(key);
                typename T::mapped_type value{};
                if (!members.begin_value() || !json::read_into(source, value)) return false;
                out.insert_or_assign(std::move(name), std::move(value));
            }
        });
    } else if constexpr (is_pair_v<T>) {
        return source.read_array(Expected{"a tuple of size 2"}, [&](auto& elements) {
            bool has = false;
            if (!elements.next(has)) return false;
            if (!has) return source.fail(invalid_length(0, Expected{"a tuple of size 2"}));
            if (!json::read_into(source, out.first) || !elements.next(has)) return false;
            if (!has) return source.fail(invalid_length(1, Expected{"a tuple of size 2"}));
            return json::read_into(source, out.second);
        });
    } else {
        static_assert(dependent_false_v<T>, "this type has no JSON form");
    }
}

template <class R, class M>
void write_field(Writer& writer, const R& record, const Field<R, M>& field) {
    if (field.read_only) return;
    const M& value = record.*(field.member);
    if constexpr (is_optional_v<M>) {
        if (!value) {
            if (field.null_when_absent) {
                writer.key(field.key);
                writer.null();
            }
            return;
        }
    }
    writer.key(field.key);
    json::write_value(writer, value);
}

template <class R, class... Fields>
void write_fields(Writer& writer, const R& record, const RecordSchema<R, Fields...>& schema) {
    std::apply([&](const auto&... field) { (write_field(writer, record, field), ...); }, schema.fields);
}

template <class T>
void write_value(Writer& writer, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        writer.boolean(value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        writer.integer(value);
    } else if constexpr (std::is_integral_v<T>) {
        writer.unsigned_integer(value);
    } else if constexpr (std::is_same_v<T, double>) {
        writer.number(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        writer.string(value);
    } else if constexpr (std::is_same_v<T, Value>) {
        writer.value(value);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        writer.string(value.to_string());
    } else if constexpr (HasSchema<T>) {
        const auto& schema = schema_of<T>();
        if constexpr (requires { schema.fields; }) {
            writer.begin_object();
            write_fields(writer, value, schema);
            writer.end_object();
        } else if constexpr (requires { schema.tag_key; }) {
            writer.begin_object();
            writer.key(schema.tag_key);
            writer.string(schema.tags[value.index()]);
            std::visit([&](const auto& kind) { write_fields(writer, kind, schema_of<std::decay_t<decltype(kind)>>()); },
                       value);
            writer.end_object();
        } else {
            for (std::size_t i = 0; i < schema.values.size(); ++i)
                if (schema.values[i] == value) return writer.string(schema.names[i]);
        }
    } else if constexpr (is_optional_v<T>) {
        if (value) json::write_value(writer, *value);
        else writer.null();
    } else if constexpr (is_vector_v<T>) {
        writer.begin_array();
        for (const auto& element : value) json::write_value(writer, element);
        writer.end_array();
    } else if constexpr (is_text_map_v<T>) {
        writer.begin_object();
        for (const auto& [key, member] : value) {
            writer.key(key);
            json::write_value(writer, member);
        }
        writer.end_object();
    } else if constexpr (is_pair_v<T>) {
        writer.begin_array();
        json::write_value(writer, value.first);
        json::write_value(writer, value.second);
        writer.end_array();
    } else {
        static_assert(dependent_false_v<T>, "this type has no JSON form");
    }
}

// --- The public entry points --------------------------------------------------------

// Reads a whole JSON text (a file's bytes) as T; only whitespace may follow the value.
template <class T>
Result<T> from_text(std::string_view text) {
    T out{};
    TextSource source(text);
    if (!json::read_into(source, out) || !source.finish()) return to_app_error(source.error());
    return out;
}

// Reads an already parsed value (a command argument) as T.
template <class T>
Result<T> from_value(const Value& value) {
    T out{};
    ValueSource source(value);
    if (!json::read_into(source, out)) return to_app_error(source.error());
    return out;
}

// The writers reserve what the last text of the same type and form needed, so the periodic
// rewrite of a growing record does not grow its buffer step by step.
template <class T, Writer::Style style>
std::string write_text(const T& value) {
    static std::atomic<std::size_t> last_size{256};
    const std::size_t hint = last_size.load(std::memory_order_relaxed);
    Writer writer(style, hint + hint / 8);
    json::write_value(writer, value);
    std::string text = writer.take();
    last_size.store(text.size(), std::memory_order_relaxed);
    return text;
}

// No whitespace at all: command results and channel messages.
template <class T>
std::string to_compact(const T& value) {
    return write_text<T, Writer::Style::Compact>(value);
}

// Two-space indent, no line feed at the end: every file the program writes.
template <class T>
std::string to_pretty(const T& value) {
    return write_text<T, Writer::Style::Pretty>(value);
}

// The pretty text handed to the sink in pieces: a large file written while it is made.
template <class T>
void write_pretty(const T& value, const TextSink& sink) {
    Writer writer(Writer::Style::Pretty, sink);
    json::write_value(writer, value);
    (void)writer.take();
}

// Parses a whole JSON text into a value; a key given twice keeps its later value.
Result<Value> parse(std::string_view text);

}  // namespace json
