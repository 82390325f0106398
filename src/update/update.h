#pragma once
// The release check: asks the product's release feed for its releases and compares
// the newest published one with the running version. It downloads nothing.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json.h"

namespace update {

struct Asset {
    std::string name;
    std::string browser_download_url;
};

struct Release {
    std::string tag_name;
    std::optional<std::string> name;
    std::optional<std::string> body;
    bool draft = false;
    bool prerelease = false;
    std::string html_url;
    std::vector<Asset> assets;
};

struct UpdateStatus {
    std::string current_version;
    std::optional<std::string> latest_version;
    bool update_available = false;
    std::optional<std::string> release_name;
    std::optional<std::string> notes;
    std::optional<std::string> release_url;
    std::optional<std::string> download_url;
    std::optional<std::string> error;

    bool operator==(const UpdateStatus&) const = default;
};

constexpr auto json_schema(json::Tag<UpdateStatus>) {
    return json::record<UpdateStatus>(
        "UpdateStatus", json::required("currentVersion", &UpdateStatus::current_version),
        json::nullable("latestVersion", &UpdateStatus::latest_version),
        json::required("updateAvailable", &UpdateStatus::update_available),
        json::nullable("releaseName", &UpdateStatus::release_name), json::nullable("notes", &UpdateStatus::notes),
        json::nullable("releaseUrl", &UpdateStatus::release_url),
        json::nullable("downloadUrl", &UpdateStatus::download_url), json::nullable("error", &UpdateStatus::error));
}

struct SplitVersion {
    std::vector<std::uint32_t> core;
    std::optional<std::string> prerelease;

    bool operator==(const SplitVersion&) const = default;
};

// Where the feed is fetched from. The defaults come from the build settings
// KQX_FORGE_HOST and KQX_FORGE_OWNER; KORVANQX_UPDATE_FEED_URL replaces the whole URL and
// KORVANQX_UPDATE_CA_FILE adds a trusted CA certificate file to the system's roots.
struct FeedLocation {
    std::string url;
    std::string extra_ca_file;
};
FeedLocation feed_location_from_environment();

// The releases in feed order, or the failure text shown in UpdateStatus::error.
using FetchResult = std::variant<std::vector<Release>, std::string>;
FetchResult fetch_releases(const FeedLocation& location);

// Reads the feed body: a JSON array of releases, or the failure text.
FetchResult parse_release_list(std::string_view body);

SplitVersion split_version(std::string_view version);
std::strong_ordering version_cmp(std::string_view a, std::string_view b);
std::optional<std::string> pick_asset(const std::vector<Asset>& assets);

// The status for a fetch outcome; the choice of the newest published release lives here.
UpdateStatus status_from(std::string current_version, const FetchResult& fetched);

// Fetches and decides; blocking (at most about 10 s), so run it as blocking work.
UpdateStatus check_for_updates(std::string current_version);

// Compact JSON with every key written, in the page's key names.
std::string to_json(const UpdateStatus& status);

}  // namespace update
