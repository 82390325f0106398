#pragma once
// Every project as one file "{id}.json" directly in the application data directory.

#include <filesystem>
#include <vector>

#include "base/result.h"
#include "models/models.h"

class ProjectStore {
public:
    // The directory must exist already; the store only remembers it.
    explicit ProjectStore(std::filesystem::path data_directory) : directory_(std::move(data_directory)) {}

    // Reads one project file and upgrades an older single-source form.
    [[nodiscard]] static Result<Project> read_file(const std::filesystem::path& path);

    // Summaries of every readable project, newest `updated_at` first; unreadable files are
    // skipped with a warning.
    [[nodiscard]] Result<std::vector<ProjectSummary>> list() const;
    // Any failure becomes "project {id} not found or unreadable: {cause}".
    [[nodiscard]] Result<Project> get(const Uuid& id) const;
    // Writes the project as given; the caller stamps `updated_at`.
    [[nodiscard]] Result<void> save(const Project& project) const;
    // Removes the project's file; a file that is already gone is no error.
    [[nodiscard]] Result<void> remove(const Uuid& id) const;

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path file_for(const Uuid& id) const;

private:
    std::filesystem::path directory_;
};
