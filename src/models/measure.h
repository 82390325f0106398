#pragma once
// Physical quantities with the units their values may be shown in, shared by all projects.

#include <optional>
#include <string>
#include <vector>

#include "json/json.h"

struct MeasureUnit {
    std::string unit;           // the symbol as shown, such as "°C"
    std::optional<double> min;  // value-axis limits; absent means automatic
    std::optional<double> max;
    bool operator==(const MeasureUnit&) const = default;
};

constexpr auto json_schema(json::Tag<MeasureUnit>) {
    return json::record<MeasureUnit>("MeasureUnit", json::required("unit", &MeasureUnit::unit),
                                     json::optional("min", &MeasureUnit::min).defaulted(),
                                     json::optional("max", &MeasureUnit::max).defaulted());
}

struct Measure {
    std::string id;
    std::string name;
    bool builtin = false;  // the standard measures can't be deleted
    std::vector<MeasureUnit> units;
    bool operator==(const Measure&) const = default;
};

constexpr auto json_schema(json::Tag<Measure>) {
    return json::record<Measure>("Measure", json::required("id", &Measure::id), json::required("name", &Measure::name),
                                 json::defaulted("builtin", &Measure::builtin),
                                 json::required("units", &Measure::units));
}

// What the user enters for a new measure; the id is made from the name.
struct MeasureDraft {
    std::string name;
    std::vector<MeasureUnit> units;
    bool operator==(const MeasureDraft&) const = default;
};

constexpr auto json_schema(json::Tag<MeasureDraft>) {
    return json::record<MeasureDraft>("MeasureDraft", json::required("name", &MeasureDraft::name),
                                      json::required("units", &MeasureDraft::units));
}

namespace models {
// The eight built-in measures, in the order they are offered.
std::vector<Measure> standard_measures();
}  // namespace models
