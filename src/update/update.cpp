/*
 * Fetches the release feed over HTTPS with libcurl, reads it as a JSON array of releases and turns
 * it into an UpdateStatus. check_for_updates chains feed_location_from_environment, fetch_releases
 * and status_from. fetch_releases lets the header and body callbacks fill a Transfer, then maps
 * its flags and the libcurl result to failure texts. Versions compare by their numeric
 * dot-separated core and then by any prerelease suffix; the newest published release decides the
 * version, notes and the download link offered.
 */
#include "update/update.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <curl/curl.h>

#include "base/utf8.h"
#include "json/json.h"
#include "update/http_status.h"

namespace update {

// Keys keep the feed's own snake_case names.
constexpr auto json_schema(json::Tag<Asset>) {
    return json::record<Asset>("Asset", json::required("name", &Asset::name),
                               json::required("browser_download_url", &Asset::browser_download_url));
}

constexpr auto json_schema(json::Tag<Release>) {
    // A missing name or body stays absent, and missing assets read as an empty list.
    return json::record<Release>(
        "Release", json::required("tag_name", &Release::tag_name), json::optional("name", &Release::name),
        json::optional("body", &Release::body), json::required("draft", &Release::draft),
        json::required("prerelease", &Release::prerelease), json::required("html_url", &Release::html_url),
        json::defaulted("assets", &Release::assets));
}

namespace {

// Passed as CURLOPT_TIMEOUT_MS, so it bounds the whole transfer, redirects included.
constexpr long total_timeout_ms = 10'000;
constexpr long max_redirects = 10;
// A release list is a few kilobytes; a body beyond this is not a release list.
constexpr std::size_t max_body_bytes = std::size_t{8} * 1024 * 1024;
// Only set alongside an extra CA file, so that file adds to the system roots instead of replacing
// them.
constexpr const char* system_ca_directory = "/etc/ssl/certs";

// Shared by both callbacks and read by fetch_releases after the transfer; status is that of the
// latest response, and the two refusal flags record why a callback aborted.
struct Transfer {
    std::string body;
    long status = 0;
    bool final_headers_seen = false;
    bool refused_status = false;
    bool body_too_large = false;
};

bool is_success(long status) { return status >= 200 && status <= 299; }
bool is_redirect(long status) { return status >= 300 && status <= 399; }

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    // Every response in a redirect chain starts with a status line, e.g. "HTTP/1.1 404 Not Found"
    // gives the three characters "404", so status becomes 404.
    if (line.starts_with("HTTP/")) {
        const auto space = line.find(' ');
        transfer.status =
            space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
        transfer.final_headers_seen = false;
    } else if (line == "\r\n" || line == "\n") {
        // The blank line ends a header block; a redirect's block is let through because libcurl
        // follows it.
        if (is_redirect(transfer.status)) return size * count;  // the client follows it
        transfer.final_headers_seen = true;
        // The body of a refused response is never read.
        if (!is_success(transfer.status)) {
            transfer.refused_status = true;
            // Returning fewer bytes than given makes libcurl abort, so the refusal shows up as a
            // failed transfer and the flag keeps the real reason.
            return 0;
        }
    }
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    // Checked before appending, so the body never grows beyond max_body_bytes.
    if (transfer.body.size() + size * count > max_body_bytes) {
        transfer.body_too_large = true;
        return 0;
    }
    transfer.body.append(data, size * count);
    return size * count;
}

// The handle may be null when creation fails; fetch_releases checks it before use.
struct CurlHandle {
    CURL* handle = curl_easy_init();
    ~CurlHandle() {
        if (handle) curl_easy_cleanup(handle);
    }
};

// transfer and error_buffer are held by pointer inside the handle, so they must outlive
// curl_easy_perform.
void configure(CURL* curl, const FeedLocation& location, Transfer& transfer, char* error_buffer) {
    curl_easy_setopt(curl, CURLOPT_URL, location.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, total_timeout_ms);
    // Keeps libcurl from using signals for its timeouts, which matters when this runs off the main
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Plain HTTP is refused both for the first request and for any redirect target.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, max_redirects);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!location.extra_ca_file.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, location.extra_ca_file.c_str());
        curl_easy_setopt(curl, CURLOPT_CAPATH, system_ca_directory);
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
}

std::string client_error_text(CURLcode code, const char* error_buffer) {
    // The error buffer holds libcurl's more detailed message when it filled one; otherwise the
    // generic text for the code is used.
    return error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
}

std::string refused_text(long status) {
    return "release feed returned HTTP " + std::to_string(status) + " " +
           std::string(http_status::reason_phrase(status));
}

bool has_visible_character(std::string_view body) { return !utf8::trim(body).empty(); }

// Only the name is folded to lower case, so the suffix must be given in lower case: "App.DEB"
// matches ".deb".
bool ends_with_ignoring_ascii_case(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char s, char n) { return s == ((n >= 'A' && n <= 'Z') ? static_cast<char>(n + 32) : n); });
}

std::optional<std::string> first_asset_ending(const std::vector<Asset>& assets, std::string_view suffix) {
    for (const auto& asset : assets)
        if (ends_with_ignoring_ascii_case(asset.name, suffix)) return asset.browser_download_url;
    return std::nullopt;
}

// An optional "+" then decimal digits; anything else, or a value beyond u32, reads as 0.
std::uint32_t version_number(std::string_view piece) {
    // "+7" gives 7, "1a" gives 0, and 4294967296 overflows u32 and gives 0.
    if (piece.starts_with('+')) piece.remove_prefix(1);
    if (piece.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFF'FFFFull) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

const Release* newest_published(const std::vector<Release>& releases) {
    const Release* chosen = nullptr;
    for (const auto& release : releases) {
        // Drafts and prereleases are never chosen; with none left the result is null.
        if (release.draft || release.prerelease) continue;
        // Among equal versions the later one in the feed wins.
        if (!chosen || version_cmp(chosen->tag_name, release.tag_name) != std::strong_ordering::greater)
            chosen = &release;
    }
    return chosen;
}

}  // namespace

FeedLocation feed_location_from_environment() {
    // The host and owner are string literals supplied by the build; an unset or empty environment
    // variable keeps the default.
    FeedLocation location{"https://" KQX_FORGE_HOST "/api/v1/repos/" KQX_FORGE_OWNER "/KorvanQX/releases", ""};
    if (const char* url = std::getenv("KORVANQX_UPDATE_FEED_URL"); url && *url) location.url = url;
    if (const char* ca = std::getenv("KORVANQX_UPDATE_CA_FILE"); ca && *ca) location.extra_ca_file = ca;
    return location;
}

FetchResult fetch_releases(const FeedLocation& location) {
    static std::once_flag curl_initialised;
    // libcurl's global setup runs once per process, before the first handle is created.
    std::call_once(curl_initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CurlHandle curl;
    if (!curl.handle) return std::string("http client: libcurl could not create a transfer");
    Transfer transfer;
    char error_buffer[CURL_ERROR_SIZE] = {};
    configure(curl.handle, location, transfer, error_buffer);
    const CURLcode code = curl_easy_perform(curl.handle);

    // These are checked before the result code because both aborts also make curl_easy_perform
    // fail.
    if (transfer.refused_status) return refused_text(transfer.status);
    if (transfer.body_too_large) return std::string("release feed is not valid JSON: response body exceeds 8 MiB");
    if (code != CURLE_OK) {
        const std::string reason = client_error_text(code, error_buffer);
        // Seeing the final headers means a success response was accepted, so the failure happened
        // while reading its body.
        if (transfer.final_headers_seen) return "release feed is not valid JSON: " + reason;
        return "release feed unreachable: " + reason;
    }
    // Reached when the transfer ended without error on a status the header callback let through,
    // such as a redirect libcurl did not follow.
    if (!is_success(transfer.status)) return refused_text(transfer.status);
    return parse_release_list(transfer.body);
}

SplitVersion split_version(std::string_view version) {
    // "v1.2.3-beta.1" gives core [1, 2, 3] and prerelease "beta.1"; an empty piece reads as 0, so
    // "1..2" gives [1, 0, 2] and "" gives [0].
    version = utf8::trim(version);
    while (version.starts_with('v') || version.starts_with('V')) version.remove_prefix(1);
    SplitVersion split;
    std::string_view core = version;
    if (const auto dash = version.find('-'); dash != std::string_view::npos) {
        core = version.substr(0, dash);
        split.prerelease = std::string(version.substr(dash + 1));
    }
    for (;;) {
        const auto dot = core.find('.');
        split.core.push_back(version_number(core.substr(0, dot)));
        if (dot == std::string_view::npos) break;
        core.remove_prefix(dot + 1);
    }
    return split;
}

std::strong_ordering version_cmp(std::string_view a, std::string_view b) {
    const SplitVersion left = split_version(a);
    const SplitVersion right = split_version(b);
    const std::size_t positions = std::max(left.core.size(), right.core.size());
    // Missing positions count as 0, so "1.2" equals "1.2.0".
    for (std::size_t i = 0; i < positions; ++i) {
        const std::uint32_t l = i < left.core.size() ? left.core[i] : 0;
        const std::uint32_t r = i < right.core.size() ? right.core[i] : 0;
        if (l != r) return l <=> r;
    }
    if (!left.prerelease && !right.prerelease) return std::strong_ordering::equal;
    // With equal cores, a version without a prerelease is the greater: "1.0.0" > "1.0.0-rc1".
    if (!left.prerelease) return std::strong_ordering::greater;
    if (!right.prerelease) return std::strong_ordering::less;
    // Byte order, a prefix being the lesser: std::string_view compares that way.
    const int order = std::string_view(*left.prerelease).compare(*right.prerelease);
    return order <=> 0;
}

std::optional<std::string> pick_asset(const std::vector<Asset>& assets) {
    // A ".deb" asset is preferred over a ".rpm" one; within each, the first match in feed order
    // wins.
    if (auto deb = first_asset_ending(assets, ".deb")) return deb;
    return first_asset_ending(assets, ".rpm");
}

UpdateStatus status_from(std::string current_version, const FetchResult& fetched) {
    UpdateStatus status;
    status.current_version = std::move(current_version);
    if (const auto* failure = std::get_if<std::string>(&fetched)) {
        // error is set only when the fetch failed; every other field then keeps its default.
        status.error = *failure;
        return status;
    }
    const Release* chosen = newest_published(std::get<std::vector<Release>>(fetched));
    // A feed with no published release gives a status with only the current version.
    if (!chosen) return status;
    status.latest_version = chosen->tag_name;
    // Only a strictly newer release counts; an equal version is no update.
    status.update_available = version_cmp(chosen->tag_name, status.current_version) == std::strong_ordering::greater;
    status.release_name = chosen->name;
    // Notes that are empty or only white space are left out.
    if (chosen->body && has_visible_character(*chosen->body)) status.notes = chosen->body;
    status.release_url = chosen->html_url;
    status.download_url = pick_asset(chosen->assets);
    return status;
}

FetchResult parse_release_list(std::string_view body) {
    auto releases = json::from_text<std::vector<Release>>(body);
    // The failure text starts like the one fetch_releases gives for a broken body, so both read
    // alike in UpdateStatus::error.
    if (!releases) return "release feed is not valid JSON: " + releases.error().text();
    return std::move(releases).value();
}

std::string to_json(const UpdateStatus& status) { return json::to_compact(status); }

UpdateStatus check_for_updates(std::string current_version) {
    return status_from(std::move(current_version), fetch_releases(feed_location_from_environment()));
}

}  // namespace update
