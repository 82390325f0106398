#include "shell/command_transport.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/large_buffer.h"
#include "shell/gobject_ptr.h"
#include "shell/main_thread.h"

namespace shell {
namespace {

constexpr const char* reply_header = "Kqx-Reply";
constexpr std::string_view lost_reply = "\"the command ended without a reply\"";

// The one reply of a call. Whoever answers first wins; a call whose every copy of the
// reply function is dropped unanswered is rejected instead of hanging the page.
class PendingReply {
public:
    PendingReply(std::weak_ptr<CommandTransport> transport, WebKitURISchemeRequest* request, bool binary)
        : transport_(std::move(transport)), request_(retain(request)), binary_(binary) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() { answer({false, std::string(lost_reply)}); }

    void answer(CommandReply reply) {
        if (answered_.exchange(true)) return;
        post_to_main([transport = transport_,
                      request = std::shared_ptr<WebKitURISchemeRequest>(request_.release(), GObjectUnref{}),
                      binary = binary_, reply = std::move(reply)]() mutable {
            if (const auto alive = transport.lock()) alive->finish(request.get(), binary, std::move(reply));
        });
    }

private:
    std::weak_ptr<CommandTransport> transport_;
    GObjectPtr<WebKitURISchemeRequest> request_;
    bool binary_;
    std::atomic<bool> answered_{false};
};

void free_string(gpointer text) { delete static_cast<std::string*>(text); }

}  // namespace

std::string read_request_body(WebKitURISchemeRequest* request) {
    auto stream = adopt(webkit_uri_scheme_request_get_http_body(request));
    if (!stream) return {};
    // The size is not known up front. Pieces plus one copy into a buffer of the final size
    // cost less than growing one buffer, whose every doubling lands on fresh pages.
    constexpr gsize piece_size = 1 << 20;
    std::vector<std::unique_ptr<char[]>> pieces;
    std::size_t total = 0;
    gsize filled = piece_size;
    while (filled == piece_size) {
        pieces.push_back(std::make_unique_for_overwrite<char[]>(piece_size));
        filled = 0;
        g_input_stream_read_all(stream.get(), pieces.back().get(), piece_size, &filled, nullptr, nullptr);
        total += filled;
    }
    std::string body;
    reserve_large(body, total);
    for (const auto& piece : pieces) body.append(piece.get(), std::min<std::size_t>(piece_size, total - body.size()));
    return body;
}

void respond(WebKitURISchemeRequest* request, int status, std::string body, std::string_view content_type,
             std::initializer_list<std::pair<const char*, const char*>> headers) {
    auto* owned = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(), free_string, owned);
    auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
    const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
    g_bytes_unref(bytes);
    auto response = adopt(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    const std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    // The page reads the type from the headers, which the content type alone does not fill.
    SoupMessageHeaders* all = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(all, "Content-Type", type.c_str());
    for (const auto& [name, value] : headers) soup_message_headers_append(all, name, value);
    webkit_uri_scheme_response_set_http_headers(response.get(), all);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void CommandTransport::invoke(WebKitURISchemeRequest* request, std::string name, bool binary) {
    auto pending = std::make_shared<PendingReply>(weak_from_this(), request, binary);
    dispatch_(CommandCall{
        .name = std::move(name),
        .args_json = read_request_body(request),
        .open_channel = [channels = channels_](std::int64_t id) { return channels->open(id); },
        .reply = [pending](CommandReply reply) { pending->answer(std::move(reply)); },
        .binary = binary,
    });
}

void CommandTransport::finish(WebKitURISchemeRequest* request, bool binary, CommandReply reply) {
    // Bytes cannot pass a script message, and the page reads them from the response at once.
    if (binary && reply.ok) {
        respond(request, 200, std::move(reply.json), "application/octet-stream", {{reply_header, "ok"}});
        return;
    }
    if (reply.json.size() < park_threshold) {
        const char* outcome = reply.ok ? "ok" : "error";
        respond(request, 200, std::move(reply.json), "application/json", {{reply_header, outcome}});
        return;
    }
    const std::uint64_t ticket = next_ticket_++;
    parked_.emplace(ticket, std::move(reply));
    respond(request, 200, std::to_string(ticket), "application/json", {{reply_header, "ticket"}});
}

std::optional<CommandReply> CommandTransport::take(std::uint64_t ticket) {
    const auto found = parked_.find(ticket);
    if (found == parked_.end()) return std::nullopt;
    CommandReply reply = std::move(found->second);
    parked_.erase(found);
    return reply;
}

}  // namespace shell
