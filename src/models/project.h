#pragma once
// A project, its traces and the graph variables each trace shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/source_config.h"
#include "models/id.h"

enum class Area { Overview, PerRow };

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

// One acquisition set of a project: a source and the variables shown from it.
struct Trace {
    Uuid id;
    std::string name;
    SourceConfig source;
    std::vector<Variable> variables;
    std::optional<std::int32_t> grid_lines;  // absent: automatic
    bool operator==(const Trace&) const = default;
};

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

// One entry of the project list; only ever written.
struct ProjectSummary {
    Uuid id;
    std::string name;
    std::optional<std::string> description;
    std::uint64_t trace_count = 0;
    std::int64_t updated_at = 0;
    bool operator==(const ProjectSummary&) const = default;
};
