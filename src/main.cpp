// The program: logger, application shell with its plug-ins, configuration, setup hook and
// command handler, then the event loop. Exits 0 after a normal close or exit_app; every
// start-up failure prints its message and gives 101.

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/app_dirs.h"
#include "base/logging.h"
#include "commands/dispatch.h"
#include "commands/state.h"
#include "shell/app_config.h"
#include "shell/shell.h"

namespace {

constexpr int startup_failure = 101;
constexpr std::size_t context_stack_size = std::size_t{8} * 1024 * 1024;

// Before main: a write to a closed socket fails with an error instead of ending the
// process, and closed standard descriptors are reopened on /dev/null so that no file
// the program opens later can take their numbers.
__attribute__((constructor)) void prepare_process() {
    std::signal(SIGPIPE, SIG_IGN);
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened != fd && opened >= 0) ::close(opened);
        }
    }
}

[[noreturn]] void fail_startup(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(startup_failure);
}

struct ContextJob {
    std::optional<shell::AppConfig> config;
};

void* build_context(void* job) {
    pthread_setname_np(pthread_self(), "kqx-context");
    try {
        static_cast<ContextJob*>(job)->config = shell::build_app_config();
    } catch (...) {
        // Leaves the configuration empty; the caller reports the failure.
    }
    return nullptr;
}

// The configuration is built on a thread of its own with a generous stack.
shell::AppConfig build_context_on_own_thread() {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_size);
    ContextJob job;
    pthread_t thread;
    const int created = pthread_create(&thread, &attributes, build_context, &job);
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        fail_startup("unable to create thread with 8MiB stack: " + std::generic_category().message(created) +
                     " (os error " + std::to_string(created) + ")");
    }
    pthread_join(thread, nullptr);
    if (!job.config) fail_startup("the generated application context panicked during its creation");
    return std::move(*job.config);
}

// The WebDriver hands over its session only when it launched the program itself.
bool launched_by_webdriver(int argc, char** argv) {
    if (std::getenv("WEBKIT_INSPECTOR_SERVER") == nullptr) return false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation") return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    logging::init_from_environment();

    std::unique_ptr<AppState> state;
    shell::Hooks hooks;
    hooks.setup = [&state](shell::Application& app) -> Result<void> {
        auto prepared = prepare_app_state();
        if (!prepared) return std::move(prepared).error();
        state = std::move(*prepared);
        state->request_exit = [&app] { app.exit(0); };
        return success();
    };
    hooks.dispatch = [&state](CommandCall call) {
        if (call.binary) dispatch_binary_command(*state, std::move(call));
        else dispatch_command(*state, std::move(call));
    };

    shell::AppConfig config = build_context_on_own_thread();
    const auto config_dir = app_dirs::config_dir();
    const shell::LaunchOptions options{
        .config_dir = config_dir ? std::optional(*config_dir) : std::nullopt,
        .automation = launched_by_webdriver(argc, argv),
    };
    const auto exit_code = shell::run_application(std::move(config), std::move(hooks), options);
    if (!exit_code) fail_startup(exit_code.error().text());
    // Running tasks are cancelled and end (within a short grace period) before the process does.
    state.reset();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(*exit_code);
}
