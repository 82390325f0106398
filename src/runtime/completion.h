#pragma once
// A parked asynchronous completion handler of signature void(T), stored without its type
// so that a plain object (a token, a job) can hold it and complete it later from any thread.

#include <memory>
#include <utility>

#include <asio/associated_executor.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>

namespace runtime::detail {

template <class T>
class ParkedHandler {
public:
    template <class Handler>
    explicit ParkedHandler(Handler handler) : impl_(std::make_unique<Impl<Handler>>(std::move(handler))) {}

    // Resumes the waiter on its own executor, never inside the caller's stack.
    void complete(T value) && { std::exchange(impl_, nullptr)->post(std::move(value)); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual void post(T value) = 0;
    };

    template <class Handler>
    struct Impl final : Base {
        explicit Impl(Handler h)
            : handler(std::move(h)), work(asio::make_work_guard(asio::get_associated_executor(handler))) {}

        void post(T value) override {
            auto executor = work.get_executor();
            asio::post(executor, [handler = std::move(handler), value = std::move(value)]() mutable {
                std::move(handler)(std::move(value));
            });
            work.reset();
        }

        Handler handler;
        asio::executor_work_guard<asio::associated_executor_t<Handler>> work;
    };

    std::unique_ptr<Base> impl_;
};

}  // namespace runtime::detail
