#pragma once
// The pool for blocking work: jobs that would stall a worker thread (system resolver calls,
// blocking sockets) run here, and a coroutine awaits their result. The pool is a service of
// the run time's io_context, so any coroutine finds it through its own executor.
//
// A job's failure is described as "task {id} was cancelled" (dropped before it ran, at
// shut-down), "task {id} panicked" or "task {id} panicked with message {quoted text}" (it
// threw), and comes back as AppError Other with that text.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/execution_context.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "base/result.h"
#include "runtime/completion.h"

namespace runtime {

std::string job_cancelled_text(std::uint64_t job_id);
std::string job_exception_text(std::uint64_t job_id, const std::exception_ptr& failure);

class BlockingPool : public asio::execution_context::service {
public:
    using key_type = BlockingPool;
    static inline asio::execution_context::id id;

    // Threads are started on demand, up to max_threads; an idle one is reused.
    explicit BlockingPool(asio::execution_context& context, std::size_t max_threads = 512);
    ~BlockingPool() override;

    // Runs job() on a pool thread and completes with Result<R>: the job's value, or the
    // job's failure. Abandoning the wait (e.g. at a time limit) leaves the job running;
    // its result is then dropped.
    template <class Job, class CompletionToken>
    auto async_run(Job job, CompletionToken&& token) {
        using Value = std::invoke_result_t<Job&>;
        return asio::async_initiate<CompletionToken, void(Result<Value>)>(
            [this](auto handler, Job job) { submit(make_job(std::move(job), std::move(handler))); }, token,
            std::move(job));
    }

private:
    struct QueuedJob {
        virtual ~QueuedJob() = default;
        virtual void run() = 0;
    };

    // Where the job delivers its result: the waiting handler, unless the wait was abandoned.
    template <class Value>
    struct Delivery {
        std::mutex mutex;
        std::optional<detail::ParkedHandler<Result<Value>>> waiter;

        void deliver(Result<Value> result) {
            std::unique_lock lock(mutex);
            if (!waiter) return;
            auto handler = std::move(*waiter);
            waiter.reset();
            lock.unlock();
            std::move(handler).complete(std::move(result));
        }
    };

    template <class Job, class Value>
    struct JobImpl final : QueuedJob {
        JobImpl(std::uint64_t id, Job job, std::shared_ptr<Delivery<Value>> delivery)
            : id(id), job(std::move(job)), delivery(std::move(delivery)) {}

        // A job dropped unrun (the pool shut down) still answers its waiter.
        ~JobImpl() override {
            if (!ran) delivery->deliver(AppError::other(job_cancelled_text(id)));
        }

        void run() override {
            ran = true;
            delivery->deliver(outcome());
        }

        Result<Value> outcome() {
            try {
                if constexpr (std::is_void_v<Value>) {
                    job();
                    return success();
                } else {
                    return Result<Value>(job());
                }
            } catch (...) {
                return AppError::other(job_exception_text(id, std::current_exception()));
            }
        }

        std::uint64_t id;
        Job job;
        std::shared_ptr<Delivery<Value>> delivery;
        bool ran = false;
    };

    template <class Job, class Handler>
    std::unique_ptr<QueuedJob> make_job(Job job, Handler handler) {
        using Value = std::invoke_result_t<Job&>;
        const std::uint64_t job_id = next_job_id();
        auto delivery = std::make_shared<Delivery<Value>>();
        auto slot = asio::get_associated_cancellation_slot(handler);
        if (slot.is_connected()) {
            slot.assign([weak = std::weak_ptr<Delivery<Value>>(delivery), job_id](asio::cancellation_type) {
                if (auto alive = weak.lock()) alive->deliver(AppError::other(job_cancelled_text(job_id)));
            });
        }
        delivery->waiter.emplace(std::move(handler));
        return std::make_unique<JobImpl<Job, Value>>(job_id, std::move(job), std::move(delivery));
    }

    void shutdown() override;
    std::uint64_t next_job_id();
    void submit(std::unique_ptr<QueuedJob> job);
    void work();

    const std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<QueuedJob>> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    std::uint64_t last_job_id_ = 0;
    bool stopping_ = false;
};

// Runs job() in the blocking pool of the current coroutine's run time and waits for it.
template <class Job>
asio::awaitable<Result<std::invoke_result_t<Job&>>> spawn_blocking(Job job) {
    auto executor = co_await asio::this_coro::executor;
    auto& pool = asio::use_service<BlockingPool>(asio::query(executor, asio::execution::context));
    co_return co_await pool.async_run(std::move(job), asio::use_awaitable);
}

}  // namespace runtime
