// Recordings of traces in "trace-data" and trace files at paths the user chose.

#include "commands/bodies.h"
#include "commands/reply.h"
#include "commands/state.h"

namespace commands {

// The removal runs through run_in_order under the trace id, like save and delete here. Because the
// body's result is returned directly, the captured references outlive the call.
CommandReply save_trace_data(AppState& app, Arguments& args) {
    auto trace_id = args.required<Uuid>("traceId");
    auto data = args.required<TraceData>("data");
    if (!args) return args.rejection();
    return reply_with(app.recordings.run_in_order<Result<void>>(*trace_id, true,
                                                                [&] { return app.trace_data.save(*trace_id, *data); }));
}

CommandReply load_trace_data(AppState& app, Arguments& args) {
    auto trace_id = args.required<Uuid>("traceId");
    if (!args) return args.rejection();
    // This passes false where save and delete pass true. Absent data is an empty optional, which
    // reply_with writes as null.
    return reply_with(app.recordings.run_in_order<Result<std::optional<TraceData>>>(
        *trace_id, false, [&] { return app.trace_data.load(*trace_id); }));
}

CommandReply delete_trace_data(AppState& app, Arguments& args) {
    auto trace_id = args.required<Uuid>("traceId");
    if (!args) return args.rejection();
    return reply_with(
        app.recordings.run_in_order<Result<void>>(*trace_id, true, [&] { return app.trace_data.remove(*trace_id); }));
}

// The reply is sent later from the callback. A stored flag becomes the body "true" or "false", and
// a failure becomes a rejection.
void save_recording(AppState& app, CommandCall call) {
    app.recordings.save_change(std::move(call.args_json), [reply = std::move(call.reply)](Result<bool> saved) {
        reply(saved ? CommandReply{true, *saved ? "true" : "false"} : rejection_of(saved.error()));
    });
}

void load_recording(AppState& app, CommandCall call) {
    app.recordings.load(std::move(call.args_json),
                        [reply = std::move(call.reply)](Result<std::optional<std::string>> loaded) {
                            if (!loaded) return reply(rejection_of(loaded.error()));
                            // The loaded text becomes the reply body as it is, without quoting. An
                            // absent recording gives an empty body.
                            reply({true, loaded->value_or(std::string())});
                        });
}

// The path comes from the page as given, and no application state is used.
CommandReply export_trace_file(AppState&, Arguments& args) {
    auto path = args.required<std::string>("path");
    auto file = args.required<TraceFile>("file");
    if (!args) return args.rejection();
    return reply_with(write_trace_file(*path, *file));
}

CommandReply import_trace_file(AppState&, Arguments& args) {
    auto path = args.required<std::string>("path");
    if (!args) return args.rejection();
    return reply_with(read_trace_file(*path));
}

}  // namespace commands
