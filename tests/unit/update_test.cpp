// The release check: version order, asset choice, release choice and the feed over real HTTPS.
#include <chrono>

#include <gtest/gtest.h>

#include "release_feed.h"
#include "temp_dir.h"
#include "update/update.h"

using update::Release;
using update::SplitVersion;

// The cases fix how split_version reads a version text. Surrounding spaces and any run of leading
// v or V are dropped. The text after the first hyphen becomes the prerelease, and a trailing
// hyphen gives an empty prerelease rather than none. The core is split on dots, and a part that is
// not a plain number reads as 0: "1.x.5" gives 1.0.5, and "3+build5" gives 0.
TEST(ReleaseCheck, SplitVersionReadsCoreAndPrerelease) {
    struct Case {
        const char* text;
        SplitVersion expected;
    };
    // The last cases cover the edges. Empty text gives a core of one zero. In "  vv3..+4-  ", the
    // empty part reads as 0 and "+4" as 4. 4294967295 is kept as it is, but 4294967296 does not
    // fit 32 bits and reads as 0.
    const Case cases[] = {
        {"v1.2.3", {{1, 2, 3}, std::nullopt}},
        {"1.2", {{1, 2}, std::nullopt}},
        {"V2.0.0-rc.1", {{2, 0, 0}, "rc.1"}},
        {"1.2.3-beta-2", {{1, 2, 3}, "beta-2"}},
        {"1.x.5", {{1, 0, 5}, std::nullopt}},
        {"1.2.3+build5", {{1, 2, 0}, std::nullopt}},
        {"", {{0}, std::nullopt}},
        {"  vv3..+4-  ", {{3, 0, 4}, ""}},
        {"4294967295.4294967296", {{4294967295u, 0}, std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(update::split_version(c.text), c.expected) << c.text;
}

// Missing core parts count as zero, so 1.2 equals 1.2.0. Core parts compare as numbers, so 1.10 is
// above 1.9. A version without a prerelease ranks above the same core with one.
TEST(ReleaseCheck, VersionOrder) {
    struct Case {
        const char* a;
        const char* b;
        std::strong_ordering expected;
    };
    // Per these expectations, prerelease texts compare as whole strings, byte by byte: "beta.10"
    // sorts before "beta.2", and "rc" before "rc.1".
    const Case cases[] = {
        {"1.2", "1.2.0", std::strong_ordering::equal},
        {"v1.10", "1.9", std::strong_ordering::greater},
        {"1.0.0", "1.0.0-rc.1", std::strong_ordering::greater},
        {"1.0.0-beta.10", "1.0.0-beta.2", std::strong_ordering::less},
        {"1.0.0-alpha", "1.0.0-beta", std::strong_ordering::less},
        {"1.0.0-rc", "1.0.0-rc.1", std::strong_ordering::less},
        {"0.1.0", "v0.1.0", std::strong_ordering::equal},
    };
    for (const auto& c : cases) EXPECT_EQ(update::version_cmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// pick_asset returns the URL of a .deb asset if there is one, else of an .rpm asset, else nothing.
// The suffix check ignores case.
TEST(ReleaseCheck, PickAssetPrefersDebThenRpm) {
    using update::Asset;
    // The .DEB asset wins even though the .RPM one comes first.
    EXPECT_EQ(update::pick_asset({{"x.RPM", "r"}, {"y.DEB", "d"}}), "d");
    // With two .rpm assets, the first one listed is taken.
    EXPECT_EQ(update::pick_asset({{"a.tar.gz", "t"}, {"b.rpm", "r"}, {"c.Rpm", "r2"}}), "r");
    // A name that is exactly "deb" has no dot before the suffix, so it does not count.
    EXPECT_EQ(update::pick_asset({{"a.tar.gz", "t"}, {"deb", "n"}}), std::nullopt);
    EXPECT_EQ(update::pick_asset({}), std::nullopt);
}

namespace {

// Builds a release whose name and html_url both carry the tag, so a test can tell which release's
// fields were taken. The body stays unset when none is given.
Release release(const char* tag, bool draft = false, bool prerelease = false, const char* body = nullptr) {
    Release r;
    r.tag_name = tag;
    r.name = std::string("name ") + tag;
    if (body) r.body = body;
    r.draft = draft;
    r.prerelease = prerelease;
    r.html_url = std::string("https://forge.test/") + tag;
    return r;
}

}  // namespace

// With current version 0.1.0, status_from skips drafts and prereleases and keeps the highest tag
// by version_cmp. It reports an update only when that tag ranks strictly above the current
// version. latest_version keeps the tag as written, "v" included.
TEST(ReleaseCheck, ChoiceOfTheNewestPublishedRelease) {
    struct Case {
        const char* what;
        std::vector<Release> releases;
        std::optional<std::string> latest;
        bool update_available;
    };
    // "0.1.0-rc.1" is not flagged as a prerelease, so it can be chosen. Its prerelease text still
    // ranks it below 0.1.0, so no update is reported.
    const std::vector<Case> cases = {
        {"empty list", {}, std::nullopt, false},
        {"drafts and prereleases only", {release("9.0.0", true), release("8.0.0", false, true)}, std::nullopt, false},
        {"same version with v", {release("v0.1.0")}, "v0.1.0", false},
        {"patch above", {release("0.1.1")}, "0.1.1", true},
        {"same version prerelease text", {release("0.1.0-rc.1")}, "0.1.0-rc.1", false},
        {"older after newer does not replace", {release("0.3.0"), release("0.2.0")}, "0.3.0", true},
    };
    for (const auto& c : cases) {
        const auto status = update::status_from("0.1.0", c.releases);
        EXPECT_EQ(status.latest_version, c.latest) << c.what;
        EXPECT_EQ(status.update_available, c.update_available) << c.what;
        EXPECT_EQ(status.error, std::nullopt) << c.what;
        EXPECT_EQ(status.current_version, "0.1.0");
    }
}

// v0.2.0 and 0.2.0 compare equal, and the later one in the feed replaces the earlier. Every
// reported field then comes from the second release, even its whitespace-only body, which becomes
// no notes at all.
TEST(ReleaseCheck, EqualVersionsLaterInFeedWinsWithItsOwnFields) {
    auto first = release("v0.2.0", false, false, "first notes");
    auto second = release("0.2.0", false, false, " \n\t ");
    second.assets = {{"pkg.rpm", "https://forge.test/pkg.rpm"}};
    const auto status = update::status_from("0.1.0", std::vector<Release>{first, second});
    EXPECT_EQ(status.latest_version, "0.2.0");
    EXPECT_EQ(status.release_name, "name 0.2.0");
    EXPECT_EQ(status.notes, std::nullopt) << "blank notes are no notes";
    EXPECT_EQ(status.release_url, "https://forge.test/0.2.0");
    // The download URL comes from pick_asset over the chosen release's own assets.
    EXPECT_EQ(status.download_url, "https://forge.test/pkg.rpm");
}

// Given a failure text instead of releases, the status equals a default one with only
// current_version and error set. No version, flag or URL survives.
TEST(ReleaseCheck, FailureKeepsOnlyCurrentVersionAndError) {
    const auto status = update::status_from("0.1.0", std::string("release feed returned HTTP 404 Not Found"));
    update::UpdateStatus expected;
    expected.current_version = "0.1.0";
    expected.error = "release feed returned HTTP 404 Not Found";
    EXPECT_EQ(status, expected);
}

namespace {

// FetchResult holds a string only on failure. A successful fetch yields a marker text, so a
// starts_with check fails with readable output.
std::string failure_of(const update::FetchResult& result) {
    const auto* text = std::get_if<std::string>(&result);
    return text ? *text : "(no failure)";
}

}  // namespace

TEST(ReleaseFeed, PublishedReleaseOverHttpsIsChosen) {
    FeedServer server;
    TempDir dir;
    // The scenario names the feed file written into the temporary directory, which the server then
    // serves over HTTPS.
    ASSERT_TRUE(server.serve("list " + write_feed(dir, "feed.json", published_feed)));
    const auto status = update::status_from("0.1.0", update::fetch_releases(server.location()));
    EXPECT_EQ(status.error, std::nullopt);
    EXPECT_EQ(status.latest_version, "0.1.1");
    EXPECT_TRUE(status.update_available);
    EXPECT_EQ(status.release_name, "Release 0.1.1");
    EXPECT_EQ(status.notes, "Fixes.\n");
    EXPECT_EQ(status.release_url, "https://forge.test/0.1.1");
    EXPECT_EQ(status.download_url, "https://forge.test/y.DEB");
    // to_json writes camelCase keys in a fixed order and writes a missing error as null.
    EXPECT_EQ(update::to_json(status),
              R"({"currentVersion":"0.1.0","latestVersion":"0.1.1","updateAvailable":true,)"
              R"("releaseName":"Release 0.1.1","notes":"Fixes.\n","releaseUrl":"https://forge.test/0.1.1",)"
              R"("downloadUrl":"https://forge.test/y.DEB","error":null})");
}

// Each kind of failure becomes text with its own prefix. An unknown status such as 599 gets a
// placeholder reason. Duplicate keys and null assets are rejected rather than merged or read as
// empty.
TEST(ReleaseFeed, FailuresAreCarriedAsTexts) {
    FeedServer server;
    TempDir dir;
    struct Case {
        std::string scenario;
        std::string expected_prefix;
    };
    const std::vector<Case> cases = {
        {"status 404", "release feed returned HTTP 404 Not Found"},
        {"status 599", "release feed returned HTTP 599 <unknown status code>"},
        {"object", "release feed is not valid JSON: invalid type: map, expected a sequence at line 1 column "},
        {"list " + write_feed(dir, "dup.json", R"([{"tag_name": "1.0.0", "draft": false, "draft": true}])"),
         "release feed is not valid JSON: duplicate field `draft` at line 1 column"},
        {"list " +
             write_feed(
                 dir, "null-assets.json",
                 R"([{"tag_name": "1.0.0", "draft": false, "prerelease": false, "html_url": "u", "assets": null}])"),
         "release feed is not valid JSON: invalid type: null, expected a sequence"},
        {"list " + write_feed(dir, "huge.json", "[" + std::string(9 * 1024 * 1024, ' ') + "]"),
         "release feed is not valid JSON: response body exceeds 8 MiB"},
    };
    for (const auto& c : cases) {
        // One server is reused, serving each scenario in turn.
        ASSERT_TRUE(server.serve(c.scenario));
        const std::string failure = failure_of(update::fetch_releases(server.location()));
        EXPECT_TRUE(failure.starts_with(c.expected_prefix)) << c.scenario << " gave: " << failure;
    }
}

TEST(ReleaseFeed, UntrustedCertificateIsUnreachable) {
    FeedServer server;
    ASSERT_TRUE(server.serve("status 200"));
    // Without the test CA the server's certificate is not trusted, so the fetch fails before any
    // HTTP reply and is reported as unreachable.
    const std::string failure = failure_of(update::fetch_releases(server.location(/*trust_test_ca=*/false)));
    EXPECT_TRUE(failure.starts_with("release feed unreachable: ")) << failure;
}

// A stall before the headers reports unreachable, while a stall inside the body reports invalid
// JSON. Both must end about ten seconds after the fetch starts.
TEST(ReleaseFeed, StallsEndAfterTenSeconds) {
    FeedServer server;
    struct Case {
        const char* scenario;
        const char* expected_prefix;
    };
    const Case cases[] = {
        {"stall-headers", "release feed unreachable: "},
        {"stall-body", "release feed is not valid JSON: "},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(server.serve(c.scenario));
        const auto started = std::chrono::steady_clock::now();
        const std::string failure = failure_of(update::fetch_releases(server.location()));
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(failure.starts_with(c.expected_prefix)) << c.scenario << " gave: " << failure;
        // The 9.9 to 12 second window allows timer slack around ten seconds but catches a stall
        // that runs on.
        EXPECT_GE(waited, std::chrono::milliseconds(9'900)) << c.scenario;
        EXPECT_LT(waited, std::chrono::milliseconds(12'000)) << c.scenario;
    }
}

// Both variables are cleared at the start and again at the end, so the built-in location is
// checked and later tests are not affected. Setting the variables replaces the URL and the CA file
// together.
TEST(ReleaseFeed, LocationComesFromBuildSettingsOrEnvironment) {
    ::unsetenv("KORVANQX_UPDATE_FEED_URL");
    ::unsetenv("KORVANQX_UPDATE_CA_FILE");
    const auto built_in = update::feed_location_from_environment();
    EXPECT_TRUE(built_in.url.starts_with("https://")) << built_in.url;
    EXPECT_TRUE(built_in.url.ends_with("/KorvanQX/releases")) << built_in.url;
    EXPECT_NE(built_in.url.find("/api/v1/repos/"), std::string::npos);
    EXPECT_EQ(built_in.extra_ca_file, "");
    ::setenv("KORVANQX_UPDATE_FEED_URL", "https://127.0.0.1:1/feed", 1);
    ::setenv("KORVANQX_UPDATE_CA_FILE", "/tmp/ca.pem", 1);
    const auto overridden = update::feed_location_from_environment();
    EXPECT_EQ(overridden.url, "https://127.0.0.1:1/feed");
    EXPECT_EQ(overridden.extra_ca_file, "/tmp/ca.pem");
    ::unsetenv("KORVANQX_UPDATE_FEED_URL");
    ::unsetenv("KORVANQX_UPDATE_CA_FILE");
}
