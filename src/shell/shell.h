#pragma once
// The application shell: one frameless window whose web view shows the embedded page,
// carries the page's command calls into the core with their replies back, and the core's
// channel messages to the page. The rest of the program sees only this header.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/channel.h"
#include "base/result.h"
#include "shell/app_config.h"

namespace shell {

// One command call of the page.
struct Invocation {
    std::string name;
    std::string args_json;  // one JSON object; for a binary call, the raw request body
    // A call POSTed to "/__binary/<name>": an ok reply goes back as raw bytes.
    bool binary = false;
    // A channel id of the arguments ({"$channel": N}) turned into a channel; nullptr when
    // the id cannot name one (see shell/page_channels.h).
    std::function<std::shared_ptr<Channel>(std::int64_t id)> open_channel;
    // Resolves (ok) or rejects the page's promise with the JSON value; the first call
    // counts, from any thread.
    std::function<void(bool ok, std::string json)> reply;
};

class Application {
public:
    virtual ~Application() = default;
    // Leaves the event loop; the process ends with the code. Callable from any thread.
    virtual void exit(int code) = 0;
    virtual const AppConfig& config() const = 0;
};

struct Hooks {
    // Called once on the main thread once the window exists, before the first call is served.
    std::function<Result<void>(Application&)> setup;
    // Called on the main thread for every command call, one at a time.
    std::function<void(Invocation)> dispatch;
};

struct LaunchOptions {
    // Where the window state is kept; none when no configuration directory is known.
    std::optional<std::filesystem::path> config_dir;
    // Hands the window to a WebDriver session that launched the program.
    bool automation = false;
};

// Runs the shell until the application exits and returns the exit code. A start-up failure
// comes back as an error whose text is the message to show.
Result<int> run_application(AppConfig config, Hooks hooks, LaunchOptions options);

}  // namespace shell
