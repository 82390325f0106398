// Settings, application info and exit.

#include "base/app_dirs.h"
#include "build_info.h"
#include "commands/bodies.h"
#include "commands/reply.h"
#include "commands/state.h"

namespace commands {
namespace {

std::string app_info_json() {
    json::Object info{
        {"name", json::Value(build_info::product_name)},
        {"version", json::Value(build_info::version)},
        {"identifier", json::Value(app_dirs::identifier)},
        {"commit", json::Value(build_info::commit)},
    };
    return json::to_compact_text(json::Value(std::move(info)));
}

}  // namespace

CommandReply get_settings(AppState& app, Arguments&) { return reply_with(app.settings.load()); }

CommandReply save_settings(AppState& app, Arguments& args) {
    auto settings = args.required<AppSettings>("settings");
    if (!args) return args.rejection();
    return reply_with(app.settings.save(std::move(*settings)));
}

CommandReply get_app_info(AppState&, Arguments&) { return {true, app_info_json()}; }

CommandReply exit_app(AppState& app, Arguments&) {
    // A recording save still queued is part of what the page asked for before leaving.
    app.recordings.wait_idle();
    // The host leaves its loop after this call returns, so the reply usually still goes out.
    app.request_exit();
    return {true, "null"};
}

}  // namespace commands
