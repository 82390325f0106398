#include "models/project.h"

#include "base/clock.h"

namespace {

Trace first_trace(Uuid id, SourceConfig source, std::vector<Variable> variables) {
    return Trace{
        .id = id,
        .name = "Trace 1",
        .source = std::move(source),
        .variables = std::move(variables),
        .grid_lines = std::nullopt,
    };
}

}  // namespace

Project Project::create(std::string name, std::optional<std::string> description) {
    const std::int64_t now = now_ms();
    Project project;
    project.id = Uuid::new_v4();
    project.name = std::move(name);
    project.description = std::move(description);
    project.traces.push_back(first_trace(Uuid::new_v4(), SourceConfig{}, {}));
    project.created_at = now;
    project.updated_at = now;
    return project;
}

void Project::migrate() {
    // The legacy values are never written, so they are dropped whether or not they are used.
    std::optional<SourceConfig> source = std::exchange(legacy_source, std::nullopt);
    std::vector<Variable> variables = std::exchange(legacy_variables, {});
    if (!traces.empty() || !source || variables.empty()) return;
    // The same file must give the same trace id on every read, or a stream or a recording
    // started before the first save could not find its trace again.
    traces.push_back(
        first_trace(Uuid::new_v5(id, "legacy single-source trace"), std::move(*source), std::move(variables)));
}
