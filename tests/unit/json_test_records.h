/*
 * Defines plain test records shaped like the data model's, each with a json_schema overload that
 * the json library finds through json::Tag to map fields to JSON keys. The records nest: Sim holds
 * Signals, each Signal holds a Pattern variant of Sine, Step or Toggle, and Project holds
 * Variables and an optional Sim. Every record defaults operator==, so a test can compare a
 * read-back value with the one it wrote. The two helpers at the end reduce a read to one string,
 * "ok" or the error text, so tests can assert on messages directly.
 */
#pragma once
// Test-local records shaped like the data model's, so the mapping rules are pinned
// independently of the real records.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "json/json.h"

namespace json_test {

struct Sine {
    double frequency = 0, amplitude = 0, offset = 0, phase = 0;
    bool operator==(const Sine&) const = default;
};
struct Step {
    std::vector<double> levels;
    double min_interval = 0, max_interval = 0;
    bool operator==(const Step&) const = default;
};
struct Toggle {
    double min_interval = 0, max_interval = 0;
    bool operator==(const Toggle&) const = default;
};
using Pattern = std::variant<Sine, Step, Toggle>;

struct Signal {
    std::string id;
    std::string name;
    // The schema reads this with optional(...).defaulted(). The writer test shows that a reset
    // measure_id is left out of the compact text entirely rather than written as null.
    std::optional<std::string> measure_id;
    std::string color;
    Pattern pattern;
    bool operator==(const Signal&) const = default;
};

struct Sim {
    // Written as a bare integer, as in "rateMs": 100, unlike the doubles, which always carry a
    // fraction or an exponent.
    std::uint64_t rate_ms = 0;
    std::uint32_t window_secs = 0;
    std::vector<Signal> variables;
    bool operator==(const Sim&) const = default;
};

enum class Area { Overview, PerRow };

struct Variable {
    std::string id;
    Area area = Area::Overview;
    std::optional<std::int32_t> grid_lines;
    std::optional<double> warn_threshold;
    bool visible = true;
    bool operator==(const Variable&) const = default;
};

using Point = std::pair<std::int64_t, double>;

struct Recording {
    // These three use nullable, so an empty value is written as null. The writer tests show this
    // even for a default Recording.
    std::optional<std::int64_t> last_ts;
    std::optional<std::int64_t> ref_a;
    std::optional<std::int64_t> ref_b;
    // std::map writes its keys in sorted order, so "a" comes before "b" in the output. Each Point
    // is written as a two-element array, [timestamp, value].
    std::map<std::string, std::vector<Point>> buffers;
    bool operator==(const Recording&) const = default;
};

struct Settings {
    bool auto_fold = true;
    // These defaults are what the defaulted keys of the Settings schema rely on.
    std::string accent = "sky";
    std::optional<std::string> last_project_id;
    bool operator==(const Settings&) const = default;
};

struct Project {
    Uuid id;
    std::string name;
    std::optional<std::string> description;
    std::vector<Variable> traces;
    std::optional<Sim> legacy_source;
    std::vector<Variable> legacy_variables;
    std::int64_t created_at = 0;
    bool operator==(const Project&) const = default;
};

constexpr auto json_schema(json::Tag<Sine>) {
    return json::struct_variant<Sine>("Pattern::Sine", json::required("frequency", &Sine::frequency),
                                      json::required("amplitude", &Sine::amplitude),
                                      json::required("offset", &Sine::offset), json::required("phase", &Sine::phase));
}
constexpr auto json_schema(json::Tag<Step>) {
    return json::struct_variant<Step>("Pattern::Step", json::required("levels", &Step::levels),
                                      json::required("min_interval", &Step::min_interval),
                                      json::required("max_interval", &Step::max_interval));
}
constexpr auto json_schema(json::Tag<Toggle>) {
    // Toggle's label is "Pattern::Boolean", and its kind text is "boolean" rather than "toggle".
    // The compact writer test pins this.
    return json::struct_variant<Toggle>("Pattern::Boolean", json::required("min_interval", &Toggle::min_interval),
                                        json::required("max_interval", &Toggle::max_interval));
}
constexpr auto json_schema(json::Tag<Pattern>) {
    // The kind names pair with the variant's alternatives in order: Sine is "sine", Step is "step"
    // and Toggle is "boolean". The writer puts "kind" first, before the alternative's own fields,
    // as CompactRecord shows.
    return json::tagged<Pattern>("kind", "Pattern", {"sine", "step", "boolean"});
}
constexpr auto json_schema(json::Tag<Signal>) {
    // Keys are written in the order listed here. Record keys are camelCase, while the Pattern
    // fields keep snake_case keys such as min_interval.
    return json::record<Signal>("SimVariableSpec", json::required("id", &Signal::id),
                                json::required("name", &Signal::name),
                                json::optional("measureId", &Signal::measure_id).defaulted(),
                                json::required("color", &Signal::color), json::required("pattern", &Signal::pattern));
}
constexpr auto json_schema(json::Tag<Sim>) {
    return json::record<Sim>("SimConfig", json::required("rateMs", &Sim::rate_ms),
                             json::required("windowSecs", &Sim::window_secs),
                             json::required("variables", &Sim::variables));
}
constexpr auto json_schema(json::Tag<Area>) {
    // Each Area value maps to exactly one text, and "overview" doubles as the member default.
    return json::enumeration<Area>({{Area::Overview, "overview"}, {Area::PerRow, "perRow"}});
}
constexpr auto json_schema(json::Tag<Variable>) {
    return json::record<Variable>("Variable", json::required("id", &Variable::id),
                                  json::defaulted("area", &Variable::area),
                                  json::optional("gridLines", &Variable::grid_lines).defaulted(),
                                  json::optional("warnThreshold", &Variable::warn_threshold).defaulted(),
                                  json::required("visible", &Variable::visible));
}
constexpr auto json_schema(json::Tag<Recording>) {
    return json::record<Recording>("TraceData", json::nullable("lastTs", &Recording::last_ts),
                                   json::nullable("refA", &Recording::ref_a), json::nullable("refB", &Recording::ref_b),
                                   json::required("buffers", &Recording::buffers));
}
constexpr auto json_schema(json::Tag<Settings>) {
    return json::record<Settings>("AppSettings", json::defaulted("autoFoldProjects", &Settings::auto_fold),
                                  json::defaulted("accent", &Settings::accent),
                                  json::nullable("lastProjectId", &Settings::last_project_id).defaulted());
}
constexpr auto json_schema(json::Tag<Project>) {
    // Besides their own keys, the two legacy fields are reached through the alias keys "source"
    // and "variables", and both are marked read_only_legacy.
    return json::record<Project>(
        "Project", json::required("id", &Project::id), json::required("name", &Project::name),
        json::optional("description", &Project::description).defaulted(), json::defaulted("traces", &Project::traces),
        json::optional("legacySource", &Project::legacy_source).defaulted().alias("source").read_only_legacy(),
        json::defaulted("legacyVariables", &Project::legacy_variables).alias("variables").read_only_legacy(),
        json::required("createdAt", &Project::created_at));
}

// The error text of a failed read, or "ok".
template <class T>
std::string text_error(std::string_view text) {
    // from_text parses and maps in one step, so a syntax error and a mapping error both arrive as
    // the one error returned here.
    const auto result = json::from_text<T>(text);
    return result.ok() ? "ok" : result.error().text();
}

template <class T>
std::string value_error(std::string_view text) {
    // Parses first, and reports a parse failure with its own prefix. That way a test expecting a
    // mapping error cannot pass on malformed input by accident.
    const auto value = json::parse(text);
    if (!value.ok()) return "unparsable test input: " + value.error().text();
    const auto result = json::from_value<T>(*value);
    return result.ok() ? "ok" : result.error().text();
}

}  // namespace json_test
