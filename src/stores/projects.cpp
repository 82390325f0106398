/*
 * Keeps projects as JSON files named by their id inside one directory. read_file parses and
 * migrates one file; list reads every ".json" file of the directory through it and reduces each to
 * a summary, while get, save and remove reach a single file through file_for.
 */
#include "stores/projects.h"

#include <algorithm>
#include <system_error>

#include "base/file_io.h"
#include "base/logging.h"
#include "base/utf8.h"
#include "json/json_file.h"

namespace {

// Only the fields a listing shows are copied; trace_count is the number of traces at the time the
// file was read.
ProjectSummary summarize(const Project& project) {
    return ProjectSummary{
        .id = project.id,
        .name = project.name,
        .description = project.description,
        .trace_count = project.traces.size(),
        .updated_at = project.updated_at,
    };
}

}  // namespace

Result<Project> ProjectStore::read_file(const std::filesystem::path& path) {
    auto project = json_file::read<Project>(path);
    // Migration runs only after a successful parse, so both list and get hand out projects already
    // upgraded.
    if (project) project->migrate();
    return project;
}

std::filesystem::path ProjectStore::file_for(const Uuid& id) const { return directory_ / (id.to_string() + ".json"); }

Result<std::vector<ProjectSummary>> ProjectStore::list() const {
    std::vector<ProjectSummary> summaries;
    std::error_code error;
    // Stepping with an error code: a listing that fails part-way fails the whole list.
    for (std::filesystem::directory_iterator entry(directory_, error);; entry.increment(error)) {
        // The error is tested before the end, so a failed open or step is reported instead of
        // being taken for the end of the listing.
        if (error) return AppError::from_error_code(error);
        if (entry == std::filesystem::directory_iterator()) break;
        const std::filesystem::path& path = entry->path();
        if (path.extension() != ".json") continue;
        auto project = read_file(path);
        if (!project) {
            logging::target("korvanqx_lib::projects")
                ->warn("skipping unreadable project file {}: {}", utf8::repair(path.native()),
                       project.error().display());
            continue;
        }
        summaries.push_back(summarize(*project));
    }
    // The comparator puts the larger updated_at first; being stable, the sort keeps projects with
    // equal stamps in the order the directory gave.
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const ProjectSummary& a, const ProjectSummary& b) { return a.updated_at > b.updated_at; });
    return summaries;
}

Result<Project> ProjectStore::get(const Uuid& id) const {
    auto project = read_file(file_for(id));
    if (!project)
        return AppError::other("project " + id.to_string() + " not found or unreadable: " + project.error().display());
    return project;
}

Result<void> ProjectStore::save(const Project& project) const {
    return json_file::write(file_for(project.id), project);
}

Result<void> ProjectStore::remove(const Uuid& id) const { return file_io::remove_if_exists(file_for(id)); }
