#include "runtime/runtime.h"

#include "base/logging.h"
#include "runtime/blocking_pool.h"
#include "runtime/race.h"

namespace runtime {
namespace {

std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        return "unknown exception";
    }
}

// Long enough for cancelled tasks to unwind, short enough not to hold up the end of the program.
constexpr auto shut_down_grace = std::chrono::seconds(2);

// Ends the task's coroutine at an exception, which is logged, so that it never outlives its
// race against the shut-down for that reason.
asio::awaitable<void> ending_on_exception(asio::awaitable<void> task) {
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    // A task cancelled at shut-down ends by the exception of the wait it was in: no failure.
    if (failure && !co_await abandoned())
        logging::target("korvanqx_lib::runtime")->error("task ended by an exception: {}", describe(failure));
}

asio::awaitable<void> until_shut_down(asio::awaitable<void> task, CancellationToken shutting_down) {
    (void)co_await race(ending_on_exception(std::move(task)), shutting_down.wait());
}

}  // namespace

Runtime::Runtime(std::size_t worker_threads, std::size_t max_blocking_threads)
    : keep_running_(asio::make_work_guard(io_)) {
    asio::make_service<BlockingPool>(io_, max_blocking_threads);
    if (worker_threads == 0) worker_threads = std::max(1u, std::thread::hardware_concurrency());
    for (std::size_t i = 0; i < worker_threads; ++i) workers_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() {
    cancel_tasks();
    keep_running_.reset();
    io_.stop();
    for (auto& worker : workers_) worker.join();
}

TaskHandle Runtime::spawn(asio::awaitable<void> task) {
    TaskHandle handle;
    {
        std::lock_guard lock(tasks_mutex_);
        ++unfinished_tasks_;
    }
    asio::co_spawn(asio::make_strand(io_), until_shut_down(std::move(task), shutting_down_),
                   [this, finished = handle.finished_](const std::exception_ptr&) {
                       finished.cancel();
                       task_ended();
                   });
    return handle;
}

void Runtime::task_ended() {
    std::lock_guard lock(tasks_mutex_);
    if (--unfinished_tasks_ == 0) tasks_ended_.notify_all();
}

// A task left parked on a token when the workers stop would keep that token, and through it
// itself, alive for good; cancelled, every task unwinds and frees what it holds.
void Runtime::cancel_tasks() {
    shutting_down_.cancel();
    std::unique_lock lock(tasks_mutex_);
    tasks_ended_.wait_for(lock, shut_down_grace, [this] { return unfinished_tasks_ == 0; });
}

}  // namespace runtime
