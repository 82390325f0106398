#pragma once
// The messages of a trace's stream channel and the records they carry.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.h"

// One value of one source variable.
struct Sample {
    std::string variable_id;
    double value = 0.0;  // a non-finite value travels as null
    bool operator==(const Sample&) const = default;
};

// One poll result of a source.
struct DataBatch {
    std::int64_t timestamp = 0;  // ms since the Unix epoch
    std::vector<Sample> samples;
    bool operator==(const DataBatch&) const = default;
};

// One variable of a source, as announced in the metadata message.
struct VariableMeta {
    std::string id;
    std::string name;
    std::optional<std::string> measure_id;  // written as null when absent
    std::string color;
    bool operator==(const VariableMeta&) const = default;
};

struct MetadataEvent {
    std::vector<VariableMeta> variables;
    bool operator==(const MetadataEvent&) const = default;
};

struct StoppedEvent {
    bool operator==(const StoppedEvent&) const = default;
};

struct ErrorEvent {
    std::string message;
    bool operator==(const ErrorEvent&) const = default;
};

// A stream message, tagged by "event": "metadata", "batch", "stopped" or "error".
using DataEvent = std::variant<MetadataEvent, DataBatch, StoppedEvent, ErrorEvent>;

constexpr auto json_schema(json::Tag<Sample>) {
    return json::record<Sample>("Sample", json::required("variableId", &Sample::variable_id),
                                json::required("value", &Sample::value));
}

constexpr auto json_schema(json::Tag<VariableMeta>) {
    return json::record<VariableMeta>(
        "VariableMeta", json::required("id", &VariableMeta::id), json::required("name", &VariableMeta::name),
        json::nullable("measureId", &VariableMeta::measure_id), json::required("color", &VariableMeta::color));
}

constexpr auto json_schema(json::Tag<MetadataEvent>) {
    return json::struct_variant<MetadataEvent>("DataEvent::Metadata",
                                               json::required("variables", &MetadataEvent::variables));
}

constexpr auto json_schema(json::Tag<DataBatch>) {
    return json::record<DataBatch>("DataBatch", json::required("timestamp", &DataBatch::timestamp),
                                   json::required("samples", &DataBatch::samples));
}

constexpr auto json_schema(json::Tag<StoppedEvent>) { return json::struct_variant<StoppedEvent>("DataEvent::Stopped"); }

constexpr auto json_schema(json::Tag<ErrorEvent>) {
    return json::struct_variant<ErrorEvent>("DataEvent::Error", json::required("message", &ErrorEvent::message));
}

constexpr auto json_schema(json::Tag<DataEvent>) {
    return json::tagged<DataEvent>("event", "DataEvent", {"metadata", "batch", "stopped", "error"});
}

// The compact JSON text of the message, "event" first.
std::string event_json(const DataEvent& event);
