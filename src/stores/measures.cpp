/*
 * Stores the list of measures as one JSON file in the data directory and checks each measure
 * before it is written. open creates the directory and seeds the standard measures when the file
 * is missing; when the file is unreadable, it keeps the bytes aside and reseeds. Every later call
 * reads the whole file again, and upsert writes it back whole. slug and unique_id_for turn a
 * display name into an id not yet in the list.
 */
#include "stores/measures.h"

#include <algorithm>

#include "base/file_io.h"
#include "base/logging.h"
#include "base/utf8.h"
#include "json/json_file.h"

namespace {

// Only A to Z change; every other byte, including the bytes of UTF-8 sequences, passes unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

namespace measures {

std::string slug(std::string_view name) {
    std::string result;
    std::string_view rest = utf8::trim(name);
    while (!rest.empty()) {
        const utf8::CodePoint point = utf8::decode_first(rest);
        rest.remove_prefix(point.length);
        const char32_t c = point.value;
        const bool ascii_alphanumeric = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        // Each run of other code points, non-ASCII ones included, becomes one hyphen, and no
        // hyphen is put at the start: "  Blood Pressure (mmHg) " gives "blood-pressure-mmhg". A
        // name with no ASCII letter or digit gives an empty slug.
        if (ascii_alphanumeric) result += ascii_lower(static_cast<char>(c));
        else if (!result.empty() && result.back() != '-') result += '-';
    }
    while (!result.empty() && result.back() == '-') result.pop_back();
    return result;
}

}  // namespace measures

namespace {

const char* const file_name = "measures.json";

bool is_blank(std::string_view text) { return utf8::trim(text).empty(); }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// The checks that need only the measure itself, in the order the user sees their messages.
std::optional<AppError> check_measure(const Measure& measure) {
    if (is_blank(measure.id)) return AppError::other("measure id must not be empty");
    if (is_blank(measure.name)) return AppError::other("measure name must not be empty");
    if (measure.units.empty()) return AppError::other("measure must have at least one unit");
    for (std::size_t i = 0; i < measure.units.size(); ++i) {
        const MeasureUnit& unit = measure.units[i];
        bool repeated = false;
        // Unit names count as repeated only under exact comparison, so "kg" and "KG" may both
        // stand.
        for (std::size_t j = 0; j < i; ++j) repeated = repeated || measure.units[j].unit == unit.unit;
        if (is_blank(unit.unit) || repeated) return AppError::other("measure units must be non-empty and unique");
        // Limits are compared only when both are set, and equal limits are refused.
        if (unit.min && unit.max && !(*unit.max > *unit.min))
            return AppError::other("unit max must be greater than unit min");
    }
    return std::nullopt;
}

// Keeps the bytes of an unreadable list beside it under a name no listing takes for a
// project, never overwriting an earlier kept copy.
Result<void> keep_unreadable(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path kept = file.string() + ".unreadable";
    std::error_code ignored;
    // The first copy is named file.unreadable, then .unreadable-2, -3 and so on. An error from
    // exists counts as no file being there.
    for (int counter = 2; std::filesystem::exists(kept, ignored); ++counter)
        kept = file.string() + ".unreadable-" + std::to_string(counter);
    return file_io::write_atomically(kept, bytes);
}

}  // namespace

Result<MeasureStore> MeasureStore::open(const std::filesystem::path& data_directory) {
    if (auto created = file_io::create_directories(data_directory); !created) return std::move(created).error();
    MeasureStore store(data_directory / file_name);

    auto content = file_io::read_all(store.file_);
    if (!content) {
        // Only a missing file is seeded; any other read error fails the open.
        if (!file_io::is_not_found(content.error())) return std::move(content).error();
        if (auto written = store.write(models::standard_measures()); !written) return std::move(written).error();
        return store;
    }
    if (json::from_text<std::vector<Measure>>(*content)) return store;
    // The bytes are kept before the reseed overwrites the file. If keeping them fails, the open
    // fails and the file is left as it was.
    if (auto kept = keep_unreadable(store.file_, *content); !kept) return std::move(kept).error();
    if (auto written = store.write(models::standard_measures()); !written) return std::move(written).error();
    logging::target("korvanqx_lib::measures")->warn("measures.json was unreadable; reseeded standard measures");
    return store;
}

Result<std::vector<Measure>> MeasureStore::list() const { return json_file::read<std::vector<Measure>>(file_); }

Result<void> MeasureStore::write(const std::vector<Measure>& measures) const {
    return json_file::write(file_, measures);
}

Result<std::optional<Measure>> MeasureStore::get(std::string_view id) const {
    auto measures = list();
    if (!measures) return std::move(measures).error();
    // The first measure with the id is returned, moved out of the freshly read list.
    for (Measure& measure : *measures)
        if (measure.id == id) return std::optional<Measure>(std::move(measure));
    return std::optional<Measure>();
}

Result<std::string> MeasureStore::unique_id_for(std::string_view name) const {
    const std::string base = measures::slug(name);
    auto measures = list();
    if (!measures) return std::move(measures).error();
    auto taken = [&](const std::string& id) {
        return std::ranges::any_of(*measures, [&](const Measure& measure) { return measure.id == id; });
    };
    std::string candidate = base;
    // With "weight" and "weight-2" taken, a name that slugs to "weight" gets "weight-3".
    for (int counter = 2; taken(candidate); ++counter) candidate = base + "-" + std::to_string(counter);
    return candidate;
}

Result<void> MeasureStore::upsert(const Measure& measure) const {
    if (auto refused = check_measure(measure)) return *refused;
    auto measures = list();
    if (!measures) return std::move(measures).error();
    // A name must differ from every other measure's name, ignoring ASCII case. The measure's own
    // entry is skipped, so a change of case alone is allowed.
    for (const Measure& stored : *measures)
        if (stored.id != measure.id && equal_ignoring_ascii_case(stored.name, measure.name))
            return AppError::other("a measure named '" + measure.name + "' already exists");
    for (Measure& stored : *measures) {
        if (stored.id != measure.id) continue;
        // A standard measure stays standard whatever an update says, so it can't become deletable.
        const bool builtin = stored.builtin;
        stored = measure;
        stored.builtin = builtin;
        return write(*measures);
    }
    // An id that is not found is appended, with builtin as the caller set it.
    measures->push_back(measure);
    return write(*measures);
}
