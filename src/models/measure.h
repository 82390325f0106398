#pragma once
// Physical quantities with the units their values may be shown in, shared by all projects.

#include <optional>
#include <string>
#include <vector>

struct MeasureUnit {
    std::string unit;  // the symbol as shown, such as "°C"
    std::optional<double> min;  // value-axis limits; absent means automatic
    std::optional<double> max;
    bool operator==(const MeasureUnit&) const = default;
};

struct Measure {
    std::string id;
    std::string name;
    bool builtin = false;  // the standard measures can't be deleted
    std::vector<MeasureUnit> units;
    bool operator==(const Measure&) const = default;
};

// What the user enters for a new measure; the id is made from the name.
struct MeasureDraft {
    std::string name;
    std::vector<MeasureUnit> units;
    bool operator==(const MeasureDraft&) const = default;
};

namespace models {
// The eight built-in measures, in the order they are offered.
std::vector<Measure> standard_measures();
}  // namespace models
