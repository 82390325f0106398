#include "comm/stream_records.h"

#include "json/json.h"

constexpr auto json_schema(json::Tag<Sample>) {
    return json::record<Sample>("Sample", json::required("variableId", &Sample::variable_id),
                                json::required("value", &Sample::value));
}

constexpr auto json_schema(json::Tag<VariableMeta>) {
    return json::record<VariableMeta>("VariableMeta", json::required("id", &VariableMeta::id),
                                      json::required("name", &VariableMeta::name),
                                      json::nullable("measureId", &VariableMeta::measure_id),
                                      json::required("color", &VariableMeta::color));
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

std::string event_json(const DataEvent& event) { return json::to_compact(event); }
