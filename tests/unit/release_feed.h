#pragma once
// The loopback HTTPS release feed of tests/peers/release_feed_server.py, with its own test
// CA, and the release list that most feed tests serve.

#include <fstream>
#include <string>
#include <vector>

#include "peer_process.h"
#include "temp_dir.h"
#include "update/update.h"

class FeedServer {
public:
    FeedServer() : process_({"python3", std::string(KQX_PEERS_DIR) + "/release_feed_server.py"}) {
        const auto ready = process_.read_line();
        if (!ready || !ready->starts_with("ready ")) return;
        const auto port_end = ready->find(' ', 6);
        port_ = ready->substr(6, port_end - 6);
        ca_file_ = ready->substr(port_end + 1);
    }
    bool serve(const std::string& scenario) { return process_.send_line(scenario) && process_.read_line() == "ok"; }
    update::FeedLocation location(bool trust_test_ca = true) const {
        return {"https://127.0.0.1:" + port_ + "/api/v1/repos/korvan/KorvanQX/releases",
                trust_test_ca ? ca_file_ : std::string()};
    }
    // The variables that point the program's release check at this feed.
    std::vector<std::string> environment() const {
        const update::FeedLocation here = location();
        return {"KORVANQX_UPDATE_FEED_URL=" + here.url, "KORVANQX_UPDATE_CA_FILE=" + here.extra_ca_file};
    }

private:
    PeerProcess process_;
    std::string port_;
    std::string ca_file_;
};

// Writes a feed body for the "list FILE" scenario and returns the file's path.
inline std::string write_feed(const TempDir& dir, const std::string& name, const std::string& body) {
    const auto path = (dir.path() / name).string();
    std::ofstream(path) << body;
    return path;
}

// A draft, a pre-release and two published releases of the newest version (the later one
// wins, its .DEB before its .RPM), then an older one.
inline constexpr const char* published_feed = R"([
  {"tag_name": "9.0.0", "name": "draft", "draft": true, "prerelease": false, "html_url": "https://forge.test/9"},
  {"tag_name": "8.0.0", "name": "pre", "draft": false, "prerelease": true, "html_url": "https://forge.test/8"},
  {"tag_name": "v0.1.1", "name": "first", "body": "old", "draft": false, "prerelease": false,
   "html_url": "https://forge.test/v0.1.1", "assets": []},
  {"tag_name": "0.1.1", "name": "Release 0.1.1", "body": "Fixes.\n", "draft": false, "prerelease": false,
   "html_url": "https://forge.test/0.1.1", "unknown": {"nested": [1, 2]},
   "assets": [{"name": "x.RPM", "browser_download_url": "https://forge.test/x.RPM"},
              {"name": "y.DEB", "browser_download_url": "https://forge.test/y.DEB", "size": 12}]},
  {"tag_name": "0.0.9", "name": null, "body": null, "draft": false, "prerelease": false,
   "html_url": "https://forge.test/0.0.9"}
])";
