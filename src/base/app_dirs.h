#pragma once
// Where the application keeps its per-user files, by the XDG base-directory rules.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace app_dirs {

inline constexpr std::string_view identifier = "com.korvan.qx";

// XDG_DATA_HOME when it holds an absolute path, else ~/.local/share; joined with the identifier.
[[nodiscard]] Result<std::filesystem::path> data_dir();
// XDG_CONFIG_HOME when it holds an absolute path, else ~/.config; joined with the identifier.
[[nodiscard]] Result<std::filesystem::path> config_dir();

}  // namespace app_dirs
