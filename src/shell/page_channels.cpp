#include "shell/page_channels.h"

#include <utility>
#include <vector>

#include "shell/main_thread.h"

namespace shell {

// The messages of one channel waiting for the main thread. Each message carries its index
// so that the page can hand them to its handler in order whatever order they arrive in.
struct ChannelHub::Outbox {
    std::int64_t id;
    std::uint64_t document;
    std::mutex mutex;
    std::vector<std::string> pending;  // guarded by mutex
    std::uint64_t next_index = 0;      // index of pending.front(); guarded by mutex
    bool flush_queued = false;         // guarded by mutex
    bool closed = false;               // guarded by mutex
};

namespace {

// Hands a batch to the page: the page's channel module listens for this event;
// `messages` is the text of a JSON array. Arguments of such calls can be texts and
// numbers, so the closed flag travels as 0 or 1.
constexpr const char* deliver_script =
    "window.dispatchEvent(new CustomEvent('kqx:channel', {detail: {id, first, messages, closed: closed === 1}}));";

// The messages are JSON texts; joined they form one JSON array for the page to parse.
std::string json_array(const std::vector<std::string>& messages) {
    std::size_t size = 2;
    for (const auto& message : messages) size += message.size() + 1;
    std::string array;
    array.reserve(size);
    array += '[';
    for (const auto& message : messages) {
        if (array.size() > 1) array += ',';
        array += message;
    }
    array += ']';
    return array;
}

GVariant* batch_arguments(std::int64_t id, std::uint64_t first, const std::vector<std::string>& messages, bool closed) {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "id", g_variant_new_double(static_cast<double>(id)));
    g_variant_builder_add(&arguments, "{sv}", "first", g_variant_new_double(static_cast<double>(first)));
    g_variant_builder_add(&arguments, "{sv}", "messages", g_variant_new_string(json_array(messages).c_str()));
    g_variant_builder_add(&arguments, "{sv}", "closed", g_variant_new_double(closed ? 1 : 0));
    return g_variant_builder_end(&arguments);
}

}  // namespace

class PageChannel : public Channel {
public:
    PageChannel(std::weak_ptr<ChannelHub> hub, std::shared_ptr<ChannelHub::Outbox> outbox)
        : hub_(std::move(hub)), outbox_(std::move(outbox)) {}

    ~PageChannel() override {
        // Lets the page release its handler once every earlier message is delivered.
        std::lock_guard lock(outbox_->mutex);
        outbox_->closed = true;
        queue_flush_locked();
    }

    bool send(std::string message) override {
        if (!document_alive()) return false;
        std::lock_guard lock(outbox_->mutex);
        outbox_->pending.push_back(std::move(message));
        queue_flush_locked();
        return true;
    }

private:
    bool document_alive() const {
        const auto hub = hub_.lock();
        if (!hub) return false;
        std::lock_guard lock(hub->mutex_);
        return hub->view_ != nullptr && hub->document_ == outbox_->document;
    }

    void queue_flush_locked() {
        if (outbox_->flush_queued) return;
        outbox_->flush_queued = true;
        post_to_main([hub = hub_, outbox = outbox_] {
            if (const auto alive = hub.lock()) {
                alive->flush(outbox);
            }
        });
    }

    std::weak_ptr<ChannelHub> hub_;
    std::shared_ptr<ChannelHub::Outbox> outbox_;
};

std::shared_ptr<Channel> ChannelHub::open(std::int64_t id) {
    if (id < 1 || id > max_channel_id) return nullptr;
    auto outbox = std::make_shared<Outbox>();
    outbox->id = id;
    {
        std::lock_guard lock(mutex_);
        outbox->document = document_;
    }
    return std::make_shared<PageChannel>(weak_from_this(), std::move(outbox));
}

void ChannelHub::new_document() {
    std::lock_guard lock(mutex_);
    ++document_;
}

void ChannelHub::detach_view() {
    std::lock_guard lock(mutex_);
    view_ = nullptr;
}

void ChannelHub::flush(const std::shared_ptr<Outbox>& outbox) {
    std::vector<std::string> messages;
    std::uint64_t first = 0;
    bool closed = false;
    {
        std::lock_guard lock(outbox->mutex);
        messages.swap(outbox->pending);
        first = outbox->next_index;
        outbox->next_index += messages.size();
        closed = outbox->closed;
        outbox->flush_queued = false;
    }
    WebKitWebView* view = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (document_ != outbox->document) return;
        view = view_;
    }
    if (view == nullptr) return;
    webkit_web_view_call_async_javascript_function(view, deliver_script, -1,
                                                   batch_arguments(outbox->id, first, messages, closed), nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
}

}  // namespace shell
