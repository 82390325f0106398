// Project and trace commands: every call reads and writes the project files on disk.

#include "base/clock.h"
#include "base/utf8.h"
#include "commands/bodies.h"
#include "commands/reply.h"
#include "commands/state.h"

namespace commands {
namespace {

// The name is trimmed before the check, so a name of only spaces is rejected before any file is
// touched; "  Line A " is stored as "Line A". The project is returned only after it has been
// saved.
Result<Project> new_project(const ProjectStore& store, std::string_view name, std::optional<std::string> description) {
    std::string_view trimmed = utf8::trim(name);
    if (trimmed.empty()) return AppError::other("project name must not be empty");
    Project project = Project::create(std::string(trimmed), std::move(description));
    if (auto saved = store.save(project); !saved) return std::move(saved).error();
    return project;
}

// The stamp is set before saving, so the returned project carries the same updated_at as the file.
Result<Project> save_stamped(const ProjectStore& store, Project project) {
    project.updated_at = now_ms();
    if (auto saved = store.save(project); !saved) return std::move(saved).error();
    return project;
}

// A failed read comes back unchanged. For example, with traces "Trace 1" and "Trace 3" left after
// a removal, the count is 2 and the new trace is again "Trace 3".
Result<Project> append_trace(const ProjectStore& store, const Uuid& project_id) {
    Result<Project> project = store.get(project_id);
    if (!project) return project;
    // Numbered by count, not by the names already taken, so names may repeat.
    project->traces.push_back(Trace{
        .id = Uuid::new_v4(),
        .name = "Trace " + std::to_string(project->traces.size() + 1),
        .source = SourceConfig{},
        .variables = {},
        .grid_lines = std::nullopt,
    });
    return save_stamped(store, std::move(*project));
}

Result<void> remove_project(AppState& app, const Uuid& id) {
    // A project that cannot be read has no traces we could know of: only its file goes.
    if (Result<Project> project = app.projects.get(id)) {
        std::vector<Uuid> trace_ids;
        for (const Trace& trace : project->traces) trace_ids.push_back(trace.id);
        // Every stream of the project is stopped under one lock before any of its recorded data is
        // removed.
        app.streams.cancel_all(trace_ids);
        for (const Uuid& trace_id : trace_ids) {
            auto removed = app.recordings.run_in_order<Result<void>>(trace_id, true,
                                                                     [&] { return app.trace_data.remove(trace_id); });
            // The first failed removal ends the loop, and the project file stays on disk.
            if (!removed) return removed;
        }
    }
    return app.projects.remove(id);
}

}  // namespace

CommandReply list_projects(AppState& app, Arguments&) { return reply_with(app.projects.list()); }

CommandReply create_project(AppState& app, Arguments& args) {
    auto name = args.required<std::string>("name");
    auto description = args.optional_string("description");
    if (!args) return args.rejection();
    return reply_with(new_project(app.projects, *name, std::move(*description)));
}

CommandReply load_project(AppState& app, Arguments& args) {
    auto id = args.required<Uuid>("id");
    if (!args) return args.rejection();
    return reply_with(app.projects.get(*id));
}

CommandReply save_project(AppState& app, Arguments& args) {
    auto project = args.required<Project>("project");
    if (!args) return args.rejection();
    // The project from the page replaces the file whole, and its updated_at is overwritten with
    // the current time.
    return reply_with(save_stamped(app.projects, std::move(*project)));
}

CommandReply add_trace(AppState& app, Arguments& args) {
    auto project_id = args.required<Uuid>("projectId");
    if (!args) return args.rejection();
    return reply_with(append_trace(app.projects, *project_id));
}

CommandReply delete_project(AppState& app, Arguments& args) {
    auto id = args.required<Uuid>("id");
    if (!args) return args.rejection();
    return reply_with(remove_project(app, *id));
}

}  // namespace commands
