// Recordings of traces in "trace-data" and trace files at paths the user chose.

#include "commands/bodies.h"
#include "commands/reply.h"
#include "commands/state.h"

namespace commands {

CommandReply save_trace_data(AppState& app, Arguments& args) {
    auto trace_id = args.required<Uuid>("traceId");
    auto data = args.required<TraceData>("data");
    if (!args) return args.rejection();
    return reply_with(app.trace_data.save(*trace_id, *data));
}

CommandReply load_trace_data(AppState& app, Arguments& args) {
    auto trace_id = args.required<Uuid>("traceId");
    if (!args) return args.rejection();
    return reply_with(app.trace_data.load(*trace_id));
}

CommandReply delete_trace_data(AppState& app, Arguments& args) {
    auto trace_id = args.required<Uuid>("traceId");
    if (!args) return args.rejection();
    return reply_with(app.trace_data.remove(*trace_id));
}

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
