// korvanqx-contract: prints, as JSON, what the page and the core agree on: every record that
// travels between them, each key with its type and presence, and the command table with each
// command's argument keys. It reads the records' json_schema tables, so a key added to a
// record shows up here without further work. The page's tests compare their own
// declarations with this output.

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "comm/opcua/browse.h"
#include "comm/stream_records.h"
#include "comm/telegram_capture.h"
#include "commands/app_info.h"
#include "commands/dispatch.h"
#include "json/json.h"
#include "models/models.h"
#include "stores/settings.h"
#include "stores/trace_data.h"
#include "update/update.h"

namespace {

std::string_view presence_name(const auto& field) {
    switch (field.presence) {
    case json::Presence::Required: return "required";
    case json::Presence::Defaulted: return "defaulted";
    case json::Presence::Optional: return field.null_when_absent ? "nullable" : "optional";
    }
    return "";
}

// The records by name, each described once, in the order they were first met.
class Contract {
public:
    // A type's description: a name ("string", "uuid", "bool", "i32", "u64", "f64", "json"),
    // or an object {"record": name}, {"enum": [texts]}, {"nullable": type}, {"list": type},
    // {"map": type} (keys are strings) or {"tuple": [types]}.
    template <class T>
    json::Value type_of() {
        if constexpr (std::is_same_v<T, bool>) {
            return "bool";
        } else if constexpr (std::is_integral_v<T>) {
            return (std::is_signed_v<T> ? "i" : "u") + std::to_string(sizeof(T) * 8);
        } else if constexpr (std::is_same_v<T, double>) {
            return "f64";
        } else if constexpr (std::is_same_v<T, std::string>) {
            return "string";
        } else if constexpr (std::is_same_v<T, Uuid>) {
            return "uuid";
        } else if constexpr (std::is_same_v<T, json::Value>) {
            return "json";
        } else if constexpr (json::HasSchema<T>) {
            const auto& schema = json::schema_of<T>();
            if constexpr (requires { schema.fields; }) {
                add_record(schema);
                return json::Object{{"record", json::Value(schema.name)}};
            } else if constexpr (requires { schema.tag_key; }) {
                add_tagged<T>(schema);
                return json::Object{{"record", json::Value(schema.name)}};
            } else {
                json::Array names(schema.names.begin(), schema.names.end());
                return json::Object{{"enum", std::move(names)}};
            }
        } else if constexpr (json::is_optional_v<T>) {
            return json::Object{{"nullable", type_of<typename T::value_type>()}};
        } else if constexpr (json::is_vector_v<T>) {
            return json::Object{{"list", type_of<typename T::value_type>()}};
        } else if constexpr (json::is_text_map_v<T>) {
            return json::Object{{"map", type_of<typename T::mapped_type>()}};
        } else if constexpr (json::is_pair_v<T>) {
            return json::Object{
                {"tuple", json::Array{type_of<typename T::first_type>(), type_of<typename T::second_type>()}}};
        } else {
            static_assert(json::dependent_false_v<T>, "this type has no JSON form");
        }
    }

    json::Value take_records() { return std::move(records_); }

private:
    // {"fields": [{"key", "type", "presence": required, defaulted, optional (left out when
    // absent) or nullable (null when absent), "readOnly": true for keys read but never written}]}
    template <class R, class... Fields>
    void add_record(const json::RecordSchema<R, Fields...>& schema) {
        if (records_.find(schema.name) != nullptr) return;
        records_.set(schema.name, nullptr);  // met again while its fields are described
        json::Array fields;
        std::apply([&](const auto&... field) { (fields.push_back(field_of(field)), ...); }, schema.fields);
        records_.set(schema.name, json::Object{{"fields", std::move(fields)}});
    }

    template <class R, class M>
    json::Value field_of(const json::Field<R, M>& field) {
        json::Object described{
            {"key", json::Value(field.key)},
            {"type", type_of<M>()},
            {"presence", json::Value(presence_name(field))},
        };
        if (field.read_only) described.emplace_back("readOnly", true);
        return described;
    }

    // {"tag": key, "variants": {tag: record name}}; each kind is a record of its own.
    template <class V, std::size_t N>
    void add_tagged(const json::TaggedSchema<V, N>& schema) {
        if (records_.find(schema.name) != nullptr) return;
        json::Object variants;
        [&]<std::size_t... Is>(std::index_sequence<Is...>) {
            (variants.emplace_back(std::string(schema.tags[Is]),
                                   type_of<std::variant_alternative_t<Is, V>>().find("record")->as_string()),
             ...);
        }
        (std::make_index_sequence<N>{});
        records_.set(schema.name,
                     json::Object{{"tag", json::Value(schema.tag_key)}, {"variants", std::move(variants)}});
    }

    json::Value records_ = json::Object{};
};

// Everything the page sends or receives whole: command arguments and results, and the
// messages of channels; the records inside them follow.
template <class... Roots>
json::Value records_from() {
    Contract contract;
    (contract.type_of<Roots>(), ...);
    return contract.take_records();
}

json::Value command_table() {
    json::Array table;
    for (const commands::CommandSignature& command : commands::command_signatures()) {
        json::Array keys;
        for (std::string_view key : command.arguments)
            if (!key.empty()) keys.emplace_back(key);
        table.push_back(json::Object{{"name", json::Value(command.name)}, {"arguments", std::move(keys)}});
    }
    return table;
}

}  // namespace

int main() {
    json::Object contract{
        {"records", records_from<ProjectSummary, Project, Measure, MeasureDraft, AppSettings, TraceData, TraceFile,
                                 DataEvent, TcpPreviewLine, OpcUaNodeInfo, AppInfo, update::UpdateStatus>()},
        {"commands", command_table()},
    };
    const std::string text = json::to_pretty_text(json::Value(std::move(contract))) + "\n";
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
