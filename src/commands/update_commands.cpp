// The release check: never rejects; a failed check is reported inside the status.

#include <string>

#include "build_info.h"
#include "commands/bodies.h"
#include "runtime/blocking_pool.h"
#include "update/update.h"

namespace commands {

asio::awaitable<CommandReply> check_for_updates(AppState&, Arguments&) {
    const std::string current(build_info::version);
    // The HTTP exchange blocks for up to 10 s, so it keeps a pool thread rather than a worker.
    auto check = [current] { return update::check_for_updates(current); };
    Result<update::UpdateStatus> checked = co_await runtime::spawn_blocking(std::move(check));
    update::UpdateStatus status = checked ? std::move(*checked) : update::status_from(current, checked.error().text());
    co_return CommandReply{true, update::to_json(status)};
}

}  // namespace commands
