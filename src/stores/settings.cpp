#include "settings.h"

#include "file_io.h"

Result<SettingsStore> SettingsStore::open(const std::filesystem::path& data_directory) {
    if (auto created = file_io::create_directories(data_directory); !created) return std::move(created).error();
    return SettingsStore(data_directory / "settings.json");
}
