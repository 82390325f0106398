// The release check through korvanqx-drive against the loopback HTTPS feed: the command always
// succeeds and carries a failed check in `error`.

#include <chrono>

#include <gtest/gtest.h>

#include "drive_session.h"
#include "release_feed.h"

namespace {

using namespace std::chrono_literals;

// Members are built in declaration order, so the feed server and its file directory exist before
// the drive is started with feed.environment().
class UpdateCommandTest : public ::testing::Test {
protected:
    std::string current_version() {
        // Read from get_app_info so the expected bodies follow the built version.
        return DriveSession::parse(DriveSession::ok_of(drive.call("get_app_info"))).find("version")->as_string();
    }

    // A failed check: every key but the current version and the error is empty.
    void expect_failure(const std::string& reply, const std::string& error_prefix) {
        const std::string body = DriveSession::ok_of(reply);
        json::Value status = DriveSession::parse(body);
        ASSERT_EQ(status.kind(), json::Value::Kind::Object) << reply;
        const std::string error = status.find("error")->as_string();
        EXPECT_TRUE(error.starts_with(error_prefix)) << error;
        // The whole body is compared, with the error text taken from the reply, so only the
        // error's prefix is fixed while every other key must be null or false.
        EXPECT_EQ(body, "{\"currentVersion\":" + json::quoted(current_version()) +
                            ",\"latestVersion\":null,\"updateAvailable\":false,\"releaseName\":null,\"notes\":null,"
                            "\"releaseUrl\":null,\"downloadUrl\":null,\"error\":" +
                            json::quoted(error) + "}");
    }

    FeedServer feed;
    TempDir files;
    DriveSession drive{feed.environment()};
};

TEST_F(UpdateCommandTest, TheNewestPublishedReleaseIsReported) {
    // "list <path>" tells the feed server which file to serve.
    ASSERT_TRUE(feed.serve("list " + write_feed(files, "feed.json", published_feed)));
    ASSERT_EQ(current_version(), "0.1.0");
    EXPECT_EQ(DriveSession::ok_of(drive.call("check_for_updates")),
              R"({"currentVersion":"0.1.0","latestVersion":"0.1.1","updateAvailable":true,)"
              R"("releaseName":"Release 0.1.1","notes":"Fixes.\n","releaseUrl":"https://forge.test/0.1.1",)"
              R"("downloadUrl":"https://forge.test/y.DEB","error":null})");
}

TEST_F(UpdateCommandTest, AFeedWithoutPublishedReleasesIsNoFailure) {
    // A draft is ignored; with no published release the check reports no update and error null,
    // not a failure.
    ASSERT_TRUE(feed.serve("list " + write_feed(files, "feed.json",
                                                R"([{"tag_name": "9.0.0", "draft": true, "prerelease": false,
                                                     "html_url": "https://forge.test/9"}])")));
    EXPECT_EQ(DriveSession::ok_of(drive.call("check_for_updates")),
              "{\"currentVersion\":" + json::quoted(current_version()) +
                  ",\"latestVersion\":null,\"updateAvailable\":false,\"releaseName\":null,\"notes\":null,"
                  "\"releaseUrl\":null,\"downloadUrl\":null,\"error\":null}");
}

TEST_F(UpdateCommandTest, FailedChecksStillSucceedWithTheirReason) {
    struct Case {
        const char* scenario;
        const char* error_prefix;
    };
    const Case cases[] = {
        {"status 404", "release feed returned HTTP 404 Not Found"},
        {"object", "release feed is not valid JSON: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Each scenario name is handed to feed.serve unchanged; the command still succeeds and
        // only the error text differs.
        ASSERT_TRUE(feed.serve(c.scenario));
        expect_failure(drive.call("check_for_updates"), c.error_prefix);
    }
}

TEST_F(UpdateCommandTest, AFeedThatNeverAnswersIsUnreachableAfterTenSeconds) {
    // The feed never sends its response headers.
    ASSERT_TRUE(feed.serve("stall-headers"));
    const auto started = std::chrono::steady_clock::now();
    const std::string reply = drive.call("check_for_updates");
    const auto waited = std::chrono::steady_clock::now() - started;
    expect_failure(reply, "release feed unreachable: ");
    // The lower bound shows the check waits about ten seconds before calling the feed unreachable.
    EXPECT_GE(waited, 9'900ms);
    EXPECT_LT(waited, 15s);  // slack for a loaded machine and the sanitizer builds
}

}  // namespace
