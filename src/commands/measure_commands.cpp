// Measure commands: create, update and delete entries of "measures.json".

#include <algorithm>

#include "base/utf8.h"
#include "commands/bodies.h"
#include "commands/reply.h"
#include "commands/state.h"

namespace commands {
namespace {

// Unit texts trimmed, blank ones dropped, limits and order kept.
std::vector<MeasureUnit> clean_units(std::vector<MeasureUnit> units) {
    // For example, units " mV " and "  " become the single unit "mV"; each unit's other fields
    // stay as they were.
    std::vector<MeasureUnit> cleaned;
    for (MeasureUnit& unit : units) {
        std::string_view trimmed = utf8::trim(unit.unit);
        if (trimmed.empty()) continue;
        unit.unit = std::string(trimmed);
        cleaned.push_back(std::move(unit));
    }
    return cleaned;
}

Result<Measure> store_measure(const MeasureStore& store, Measure measure) {
    // The measure is returned only when the upsert succeeded; otherwise the store's error is
    // returned.
    if (auto stored = store.upsert(measure); !stored) return std::move(stored).error();
    return measure;
}

Result<Measure> new_measure(const MeasureStore& store, MeasureDraft draft) {
    // The name is trimmed first, so a name of blanks counts as empty.
    std::string name(utf8::trim(draft.name));
    if (name.empty()) return AppError::other("measure name must not be empty");
    // The id comes from the trimmed name and must not be in the store already. A new measure is
    // never builtin.
    Result<std::string> id = store.unique_id_for(name);
    if (!id) return std::move(id).error();
    return store_measure(store, Measure{std::move(*id), std::move(name), false, clean_units(std::move(draft.units))});
}

Result<Measure> replace_measure(const MeasureStore& store, Measure measure) {
    // The id must already be stored, so an update never creates a measure.
    Result<std::optional<Measure>> stored = store.get(measure.id);
    if (!stored) return std::move(stored).error();
    if (!*stored) return AppError::other("measure " + measure.id + " not found");
    measure.name = std::string(utf8::trim(measure.name));
    measure.units = clean_units(std::move(measure.units));
    return store_measure(store, std::move(measure));
}

// Graph variables of every trace of the project that refer to the measure.
std::size_t variables_using(const Project& project, const std::string& measure_id) {
    // Counts matches over all traces. For example, two traces with one matching variable each give
    // 2.
    std::size_t count = 0;
    for (const Trace& trace : project.traces)
        count += std::count_if(trace.variables.begin(), trace.variables.end(),
                               [&](const Variable& variable) { return variable.measure_id == measure_id; });
    return count;
}

// Refuses when a graph variable still refers to the measure; the newest project is checked first.
Result<void> check_unused(const ProjectStore& projects, const std::string& measure_id) {
    // Each project is read in full. The first read error stops the check and is returned.
    Result<std::vector<ProjectSummary>> summaries = projects.list();
    if (!summaries) return std::move(summaries).error();
    for (const ProjectSummary& summary : *summaries) {
        Result<Project> project = projects.get(summary.id);
        if (!project) return std::move(project).error();
        if (std::size_t count = variables_using(*project, measure_id); count > 0)
            return AppError::other("measure '" + measure_id + "' is used by " + std::to_string(count) +
                                   " variable(s); unassign it first");
    }
    return success();
}

Result<void> remove_measure(const AppState& app, const std::string& id) {
    // Usage is checked before the measure list is read, so a measure still in use is refused even
    // if it does not exist.
    if (auto unused = check_unused(app.projects, id); !unused) return unused;
    Result<std::vector<Measure>> measures = app.measures.list();
    if (!measures) return std::move(measures).error();
    auto found = std::find_if(measures->begin(), measures->end(), [&](const Measure& m) { return m.id == id; });
    // Deleting an id that is not stored succeeds and writes nothing.
    if (found == measures->end()) return success();
    if (found->builtin)
        return AppError::other("measure '" + found->name + "' is a standard measure and cannot be deleted");
    measures->erase(found);
    // The whole list, without the deleted entry, is written back.
    return app.measures.write(*measures);
}

}  // namespace

CommandReply list_measures(AppState& app, Arguments&) { return reply_with(app.measures.list()); }

CommandReply create_measure(AppState& app, Arguments& args) {
    auto draft = args.required<MeasureDraft>("draft");
    // A rejection here returns before the store is touched.
    if (!args) return args.rejection();
    return reply_with(new_measure(app.measures, std::move(*draft)));
}

CommandReply update_measure(AppState& app, Arguments& args) {
    auto measure = args.required<Measure>("measure");
    if (!args) return args.rejection();
    return reply_with(replace_measure(app.measures, std::move(*measure)));
}

CommandReply delete_measure(AppState& app, Arguments& args) {
    auto id = args.required<std::string>("id");
    if (!args) return args.rejection();
    return reply_with(remove_measure(app, *id));
}

}  // namespace commands
