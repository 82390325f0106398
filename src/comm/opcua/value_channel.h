#pragma once
// The unbounded channel that carries subscription values from the session's event loop to the
// stream task. Its receiving end lives behind the channel's mutex, held only while draining.

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace comm {

using IdValue = std::pair<std::string, double>;

class ValueChannel {
public:
    class Sender {
    public:
        // Dropped silently once the receiving end is gone.
        void send(IdValue value) const {
            std::lock_guard lock(state_->mutex);
            if (state_->receiver_alive) state_->queue.push_back(std::move(value));
        }

    private:
        friend class ValueChannel;
        std::shared_ptr<ValueChannel> state_;
    };

    class Receiver {
    public:
        Receiver(const Receiver&) = delete;
        Receiver& operator=(const Receiver&) = delete;
        ~Receiver() {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            state_->queue.clear();
        }
        // Every waiting value, in arrival order.
        std::deque<IdValue> drain() {
            std::lock_guard lock(state_->mutex);
            return std::exchange(state_->queue, {});
        }

    private:
        friend class ValueChannel;
        explicit Receiver(std::shared_ptr<ValueChannel> state) : state_(std::move(state)) {}
        std::shared_ptr<ValueChannel> state_;
    };

    static std::pair<Sender, std::unique_ptr<Receiver>> make() {
        auto state = std::make_shared<ValueChannel>();
        Sender sender;
        sender.state_ = state;
        return {std::move(sender), std::unique_ptr<Receiver>(new Receiver(state))};
    }

private:
    std::mutex mutex;
    bool receiver_alive = true;
    std::deque<IdValue> queue;
};

}  // namespace comm
