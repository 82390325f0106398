#pragma once
// The one road from any thread to the GTK main thread.

#include <functional>

namespace shell {

// Queues the task on the GTK main loop; tasks run in the order they were posted.
void post_to_main(std::function<void()> task);

}  // namespace shell
