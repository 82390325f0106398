// Settings, application info and exit.

#include "base/app_dirs.h"
#include "build_info.h"
#include "commands/app_info.h"
#include "commands/bodies.h"
#include "commands/reply.h"
#include "commands/state.h"

namespace commands {

CommandReply get_settings(AppState& app, Arguments&) { return reply_with(app.settings.load()); }

CommandReply save_settings(AppState& app, Arguments& args) {
    auto settings = args.required<AppSettings>("settings");
    if (!args) return args.rejection();
    return reply_with(app.settings.save(std::move(*settings)));
}

CommandReply get_app_info(AppState&, Arguments&) {
    const AppInfo info{std::string(build_info::product_name), std::string(build_info::version),
                       std::string(app_dirs::identifier), std::string(build_info::commit)};
    return {true, json::to_compact(info)};
}

CommandReply exit_app(AppState& app, Arguments&) {
    // A recording save still queued is part of what the page asked for before leaving.
    app.recordings.wait_idle();
    // The host leaves its loop after this call returns, so the reply usually still goes out.
    app.request_exit();
    return {true, "null"};
}

}  // namespace commands
