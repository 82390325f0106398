#include "runtime/runtime.h"

#include "base/logging.h"
#include "runtime/blocking_pool.h"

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

}  // namespace

Runtime::Runtime(std::size_t worker_threads, std::size_t max_blocking_threads)
    : keep_running_(asio::make_work_guard(io_)) {
    asio::make_service<BlockingPool>(io_, max_blocking_threads);
    if (worker_threads == 0) worker_threads = std::max(1u, std::thread::hardware_concurrency());
    for (std::size_t i = 0; i < worker_threads; ++i) workers_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() {
    keep_running_.reset();
    io_.stop();
    for (auto& worker : workers_) worker.join();
}

TaskHandle Runtime::spawn(asio::awaitable<void> task) {
    TaskHandle handle;
    asio::co_spawn(asio::make_strand(io_), std::move(task), [finished = handle.finished_](std::exception_ptr failure) {
        if (failure) logging::target("korvanqx_lib::runtime")->error("task ended by an exception: {}", describe(failure));
        finished.cancel();
    });
    return handle;
}

}  // namespace runtime
