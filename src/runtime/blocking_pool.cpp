/*
 * Runs queued blocking jobs on a growing set of threads guarded by one mutex. submit starts a
 * thread only when queued jobs outnumber idle threads and the cap allows; each thread loops in
 * work taking jobs. shutdown drops queued jobs, whose destructors answer their waiters as
 * cancelled, then joins every thread.
 */
#include "runtime/blocking_pool.h"

namespace runtime {

std::string job_cancelled_text(std::uint64_t job_id) { return "task " + std::to_string(job_id) + " was cancelled"; }

std::string job_exception_text(std::uint64_t job_id, const std::exception_ptr& failure) {
    std::string prefix = "task " + std::to_string(job_id) + " panicked";
    try {
        // Rethrowing is how an exception_ptr is inspected; a std::exception adds its quoted text,
        // anything else gives the bare prefix.
        std::rethrow_exception(failure);
    } catch (const std::exception& thrown) {
        return prefix + " with message " + debug_string(thrown.what());
    } catch (...) {
        return prefix;
    }
}

BlockingPool::BlockingPool(asio::execution_context& context, std::size_t max_threads)
    : asio::execution_context::service(context), max_threads_(max_threads == 0 ? 1 : max_threads) {}

BlockingPool::~BlockingPool() { shutdown(); }

std::uint64_t BlockingPool::next_job_id() {
    std::lock_guard lock(mutex_);
    return ++last_job_id_;
}

void BlockingPool::submit(std::unique_ptr<QueuedJob> job) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        return;  // dropping it answers the waiter with "cancelled"
    }
    queue_.push_back(std::move(job));
    // E.g. two idle threads and three queued jobs: 2 < 3, so one more thread starts.
    if (idle_ < queue_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
    lock.unlock();
    wake_.notify_one();
}

void BlockingPool::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        // idle_ counts threads parked here; submit weighs it against the queue length.
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) return;
        auto job = std::move(queue_.front());
        queue_.pop_front();
        // The lock is released while the job runs so other threads can take jobs.
        lock.unlock();
        job->run();
        job.reset();
        lock.lock();
    }
}

void BlockingPool::shutdown() {
    std::deque<std::unique_ptr<QueuedJob>> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
        threads.swap(threads_);
    }
    wake_.notify_all();
    // Cleared outside the lock, where each dropped job's destructor delivers its cancelled answer.
    dropped.clear();
    // Jobs already running are waited for: a blocking call cannot be interrupted.
    for (auto& thread : threads) thread.join();
}

}  // namespace runtime
