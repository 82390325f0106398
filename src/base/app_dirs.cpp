/*
 * Resolves the per-user data and config directories. An absolute path in the XDG variable wins;
 * otherwise the home directory is used, taken from HOME or else from the user database, and is
 * joined with the conventional fallback. The application identifier is then appended to whichever
 * base was chosen.
 */
#include "base/app_dirs.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace app_dirs {
namespace {

std::optional<std::filesystem::path> absolute_from_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    std::filesystem::path path(value);
    // A relative or empty value counts as unset, so the caller falls back to the home directory.
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> home_from_user_database() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system names no limit, and 16384 bytes are used then. A failing
    // getpwuid_r here simply means no home is known.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    if (found->pw_dir == nullptr || found->pw_dir[0] == '\0') return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> home_dir() {
    const char* home = std::getenv("HOME");
    // An empty HOME is treated like an unset one, and the user database is asked instead.
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home);
    return home_from_user_database();
}

Result<std::filesystem::path> user_dir(const char* variable, std::string_view fallback_under_home) {
    std::optional<std::filesystem::path> base = absolute_from_environment(variable);
    if (!base) {
        std::optional<std::filesystem::path> home = home_dir();
        if (!home) return AppError::other("unknown path: no home directory and no absolute " + std::string(variable));
        // For example, with XDG_DATA_HOME unset and HOME=/home/u, data_dir yields
        // /home/u/.local/share followed by the identifier.
        base = *home / fallback_under_home;
    }
    return *base / identifier;
}

}  // namespace

Result<std::filesystem::path> data_dir() { return user_dir("XDG_DATA_HOME", ".local/share"); }

Result<std::filesystem::path> config_dir() { return user_dir("XDG_CONFIG_HOME", ".config"); }

}  // namespace app_dirs
