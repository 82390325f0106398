#pragma once
// The asynchronous run time: worker threads that run coroutine tasks, the pool for blocking
// work (blocking_pool.h), timers (timers.h) and cancellation tokens (cancellation.h).
// Every task runs on a strand of its own, so one task's coroutines never run in parallel
// with each other, while different tasks use all workers.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include "runtime/cancellation.h"

namespace runtime {

// Lets others learn whether a spawned task has ended, or wait for its end.
class TaskHandle {
public:
    [[nodiscard]] bool is_finished() const { return finished_.is_cancelled(); }
    asio::awaitable<void> wait() const { return finished_.wait(); }

private:
    friend class Runtime;
    CancellationToken finished_;
};

class Runtime {
public:
    // worker_threads 0: one per processor.
    explicit Runtime(std::size_t worker_threads = 0, std::size_t max_blocking_threads = 512);
    // Cancels the tasks that have not ended, as a lost race does: each is abandoned at the
    // wait it is in and unwinds. Then stops the workers once the tasks have ended (or a
    // short grace period has passed); running blocking jobs are waited for.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::any_io_executor executor() { return io_.get_executor(); }

    // Starts a task on its own strand. A task is expected to handle its own errors; one that
    // throws anyway is ended and logged.
    TaskHandle spawn(asio::awaitable<void> task);

    // Runs a task and waits for its result on the calling thread, which must not be a worker.
    template <class T>
    T block_on(asio::awaitable<T> task) {
        std::promise<T> promise;
        auto future = promise.get_future();
        asio::co_spawn(asio::make_strand(io_), fulfil(std::move(task), promise),
                       [&promise](std::exception_ptr failure) {
                           if (failure) promise.set_exception(failure);
                       });
        return future.get();
    }

private:
    template <class T>
    static asio::awaitable<void> fulfil(asio::awaitable<T> task, std::promise<T>& promise) {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            promise.set_value();
        } else {
            promise.set_value(co_await std::move(task));
        }
    }

    void task_ended();
    void cancel_tasks();

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> keep_running_;
    std::vector<std::thread> workers_;
    // Cancelled at shut-down: every spawned task races against it.
    CancellationToken shutting_down_;
    std::mutex tasks_mutex_;
    std::condition_variable tasks_ended_;
    std::size_t unfinished_tasks_ = 0;
};

}  // namespace runtime
