#pragma once
// A project, its traces and the graph variables each trace shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/uuid.h"
#include "json/json.h"
#include "models/source_config.h"

enum class Area { Overview, PerRow };

constexpr auto json_schema(json::Tag<Area>) {
    return json::enumeration<Area>({{Area::Overview, "overview"}, {Area::PerRow, "perRow"}});
}

// One graph variable. It shows the samples whose variable id equals its alias,
// or its own id when it has no alias; recorded buffers are keyed the same way.
struct Variable {
    std::string id;
    std::string name;
    std::optional<std::string> alias;
    Area area = Area::Overview;
    std::optional<std::string> unit;
    std::optional<std::string> measure_id;
    std::string color;
    bool visible = true;
    std::optional<double> min_override;
    std::optional<double> max_override;
    std::optional<std::int32_t> grid_lines;
    std::optional<double> warn_threshold;
    std::optional<double> crit_threshold;
    bool operator==(const Variable&) const = default;
};

constexpr auto json_schema(json::Tag<Variable>) {
    return json::record<Variable>(
        "Variable", json::required("id", &Variable::id), json::required("name", &Variable::name),
        json::optional("alias", &Variable::alias).defaulted(), json::defaulted("area", &Variable::area),
        json::optional("unit", &Variable::unit).defaulted(),
        json::optional("measureId", &Variable::measure_id).defaulted(), json::required("color", &Variable::color),
        json::required("visible", &Variable::visible),
        json::optional("minOverride", &Variable::min_override).defaulted(),
        json::optional("maxOverride", &Variable::max_override).defaulted(),
        json::optional("gridLines", &Variable::grid_lines).defaulted(),
        json::optional("warnThreshold", &Variable::warn_threshold).defaulted(),
        json::optional("critThreshold", &Variable::crit_threshold).defaulted());
}

// One acquisition set of a project: a source and the variables shown from it.
struct Trace {
    Uuid id;
    std::string name;
    SourceConfig source;
    std::vector<Variable> variables;
    std::optional<std::int32_t> grid_lines;  // absent: automatic
    bool operator==(const Trace&) const = default;
};

constexpr auto json_schema(json::Tag<Trace>) {
    return json::record<Trace>("Trace", json::required("id", &Trace::id), json::required("name", &Trace::name),
                               json::required("source", &Trace::source), json::required("variables", &Trace::variables),
                               json::optional("gridLines", &Trace::grid_lines).defaulted());
}

struct Project {
    Uuid id;
    std::string name;
    std::optional<std::string> description;
    std::vector<Trace> traces;
    // Read from files of the older single-source form only; never written.
    std::optional<SourceConfig> legacy_source;
    std::vector<Variable> legacy_variables;
    std::int64_t created_at = 0;  // ms since the Unix epoch
    std::int64_t updated_at = 0;

    // A new project holding one trace "Trace 1" with the default source.
    static Project create(std::string name, std::optional<std::string> description);

    // Turns a project read in the older single-source form into one trace "Trace 1".
    // The trace id is derived from the project id, so every read of the same file
    // yields the same trace until the project is saved in the current form.
    void migrate();

    bool operator==(const Project&) const = default;
};

constexpr auto json_schema(json::Tag<Project>) {
    return json::record<Project>(
        "Project", json::required("id", &Project::id), json::required("name", &Project::name),
        json::optional("description", &Project::description).defaulted(), json::defaulted("traces", &Project::traces),
        json::optional("legacySource", &Project::legacy_source).defaulted().alias("source").read_only_legacy(),
        json::defaulted("legacyVariables", &Project::legacy_variables).alias("variables").read_only_legacy(),
        json::required("createdAt", &Project::created_at), json::required("updatedAt", &Project::updated_at));
}

// One entry of the project list; only ever written.
struct ProjectSummary {
    Uuid id;
    std::string name;
    std::optional<std::string> description;
    std::uint64_t trace_count = 0;
    std::int64_t updated_at = 0;
    bool operator==(const ProjectSummary&) const = default;
};

constexpr auto json_schema(json::Tag<ProjectSummary>) {
    return json::record<ProjectSummary>("ProjectSummary", json::required("id", &ProjectSummary::id),
                                        json::required("name", &ProjectSummary::name),
                                        json::nullable("description", &ProjectSummary::description),
                                        json::required("traceCount", &ProjectSummary::trace_count),
                                        json::required("updatedAt", &ProjectSummary::updated_at));
}
