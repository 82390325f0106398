#pragma once
// The measure list shared by all projects, kept in "measures.json".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "models/models.h"

class MeasureStore {
public:
    // Creates the data directory when needed and makes sure "measures.json" reads as a
    // measure list: a missing file is seeded with the standard measures, and an unreadable
    // one is set aside as "measures.json.unreadable" before it is reseeded.
    [[nodiscard]] static Result<MeasureStore> open(const std::filesystem::path& data_directory);

    [[nodiscard]] Result<std::vector<Measure>> list() const;
    // Replaces the whole list; no validation.
    [[nodiscard]] Result<void> write(const std::vector<Measure>& measures) const;
    [[nodiscard]] Result<std::optional<Measure>> get(std::string_view id) const;
    // A slug of the name that no stored measure uses yet ("flow-rate", "flow-rate-2", ...).
    [[nodiscard]] Result<std::string> unique_id_for(std::string_view name) const;
    // Validates the measure, then replaces the stored one with its id in place or appends it.
    [[nodiscard]] Result<void> upsert(const Measure& measure) const;

    const std::filesystem::path& file() const { return file_; }

private:
    explicit MeasureStore(std::filesystem::path file) : file_(std::move(file)) {}

    std::filesystem::path file_;
};

namespace measures {
// The id part of `unique_id_for`: lower-case ASCII letters and digits joined by single dashes.
std::string slug(std::string_view name);
}  // namespace measures
