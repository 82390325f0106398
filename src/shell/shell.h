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

#include "base/result.h"
#include "commands/bridge.h"
#include "shell/app_config.h"

namespace shell {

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
    // Called on the main thread for every command call of the page, one at a time. A
    // channel id of the arguments ({"$channel": N}) is opened as the page's channel (see
    // shell/page_channels.h); the reply resolves (ok) or rejects the page's promise, and
    // only its first call counts.
    std::function<void(CommandCall)> dispatch;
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
