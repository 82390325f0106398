/*
 * Runs posted jobs one at a time, in posting order, on one named thread. post, wait_idle and that
 * thread share the queue, a busy flag and one condition variable. Destruction lets every queued
 * job finish before the join.
 */
#include "base/serial_worker.h"

#include <pthread.h>

SerialWorker::SerialWorker(const char* thread_name) : thread_([this, thread_name] { run(thread_name); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SerialWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void SerialWorker::wait_idle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SerialWorker::run(const char* thread_name) {
    pthread_setname_np(pthread_self(), thread_name);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Stopping ends the loop only once the queue is drained.
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // busy_ keeps wait_idle waiting while the popped job runs. The lock is released so that
        // post is not blocked meanwhile.
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}
