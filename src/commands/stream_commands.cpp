// Starting and stopping the stream of a trace.

#include <algorithm>

#include "comm/streaming.h"
#include "commands/bodies.h"
#include "commands/reply.h"
#include "commands/state.h"

namespace commands {
namespace {

Result<void> begin_stream(AppState& app, std::shared_ptr<Channel> channel, const Uuid& project_id,
                          const Uuid& trace_id) {
    // An earlier stream of the trace ends even when this start fails.
    app.streams.cancel(trace_id);
    Result<Project> project = app.projects.get(project_id);
    if (!project) return std::move(project).error();
    auto trace = std::find_if(project->traces.begin(), project->traces.end(),
                              [&](const Trace& candidate) { return candidate.id == trace_id; });
    if (trace == project->traces.end()) return AppError::other("trace " + trace_id.to_string() + " not found");

    runtime::CancellationToken token;
    // Two starts of one trace that overlap: the one displaced here could never be stopped.
    if (auto displaced = app.streams.insert(trace_id, token)) displaced->cancel();
    StreamSetup setup{
        .channel = std::move(channel),
        .period = stream_period(trace->source),
        .token = std::move(token),
    };
    app.runtime.spawn(run_stream(trace->source, app.data_dir / "pki", std::move(setup)));
    return success();
}

}  // namespace

asio::awaitable<CommandReply> start_stream(AppState& app, Arguments& args) {
    auto channel = args.channel("channel");
    auto project_id = args.required<Uuid>("projectId");
    auto trace_id = args.required<Uuid>("traceId");
    if (!args) co_return args.rejection();
    co_return reply_with(begin_stream(app, std::move(channel), *project_id, *trace_id));
}

CommandReply stop_stream(AppState& app, Arguments& args) {
    auto trace_id = args.required<Uuid>("traceId");
    if (!args) return args.rejection();
    app.streams.cancel(*trace_id);
    return {true, "null"};
}

}  // namespace commands
