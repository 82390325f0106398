#pragma once
// The JSON engine: values, the reader over text and over values, record mapping and the
// compact and pretty writers.
//
// A record lists its fields once, in declaration order, next to its type:
//
//     enum class Area { Overview, PerRow };
//     struct Signal {
//         std::string id;
//         std::optional<std::string> measure_id;
//         Area area = Area::Overview;  // the default of a defaulted field
//         std::vector<double> levels;
//     };
//
//     constexpr auto json_schema(json::Tag<Area>) {
//         return json::enumeration<Area>({{Area::Overview, "overview"}, {Area::PerRow, "perRow"}});
//     }
//     constexpr auto json_schema(json::Tag<Signal>) {
//         return json::record<Signal>("Signal",                               // "struct Signal"
//             json::required("id", &Signal::id),
//             json::optional("measureId", &Signal::measure_id).defaulted(), // left out when absent
//             json::defaulted("area", &Signal::area),
//             json::required("levels", &Signal::levels));
//     }
//
//     Result<Signal> s = json::from_text<Signal>(file_bytes);     // errors carry line and column
//     Result<Signal> t = json::from_value<Signal>(argument_value);
//     std::string file = json::to_pretty(*s);
//     std::string reply = json::to_compact(*s);
//
// Presence rules: required (missing key fails), defaulted (missing key keeps the value of a
// default-constructed record), optional (std::optional member; missing or null is absent;
// json::nullable writes null instead of leaving the key out). Modifiers: .alias("other"),
// .read_only_legacy() (read, never written), .defaulted() (an optional field that may be
// missing at the end of the array form).
//
// A tagged record is a std::variant of records, each described with json::struct_variant:
//
//     using Shape = std::variant<Circle, Square>;
//     constexpr auto json_schema(json::Tag<Shape>) {
//         return json::tagged<Shape>("kind", "Shape", {"circle", "square"});
//     }
//     constexpr auto json_schema(json::Tag<Circle>) {
//         return json::struct_variant<Circle>("Shape::Circle", json::required("radius", &Circle::radius));
//     }
//
// Built-in forms: bool, integers, double, std::string, Uuid, json::Value, std::optional,
// std::vector, std::pair (a two-element array) and maps from std::string.

#include "json/mapping.h"
#include "json/value.h"
#include "json/writer.h"
