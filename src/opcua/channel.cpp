/*
 * Runs one opc.tcp connection. open connects the socket, trades Hello for Acknowledge, starts the
 * receive loop and then opens the secure channel with a request sent through call. call queues a
 * request's chunks in outbox_, which write_loop drains one frame at a time, and parks the caller
 * on a timer; receive_loop reassembles incoming chunks, and deliver wakes the matching caller
 * through pending_. fail is where the socket is closed: it also wakes every pending caller and
 * closed_signal_, and runs the on_closed callback.
 */
#include "opcua/channel.h"

#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/read.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "opcua/endpoint_url.h"
#include "opcua/status_codes.h"
#include "runtime/race.h"

namespace opcua {
namespace {

// Makes awaited operations return their error code alongside the result instead of throwing, so
// each failure can be turned into an AppError value.
constexpr auto use_tuple = asio::experimental::as_tuple(asio::use_awaitable);

AppError communication_error(std::string_view what, const std::error_code& error) {
    return AppError::other("BadCommunicationError: " + std::string(what) + ": " + error.message());
}

AppError timed_out(std::string_view what, std::chrono::milliseconds limit) {
    return AppError::other("BadTimeout: " + std::string(what) + " gave no answer within " +
                           std::to_string(limit.count()) + " ms");
}

std::string_view message_type_for(const Request& request) {
    return std::holds_alternative<OpenSecureChannelRequest>(request) ? "OPN" : "MSG";
}

}  // namespace

// closed_signal_ expires at the end of time, so waiting on it returns only when it is cancelled.
SecureChannel::SecureChannel(const Strand& strand, Options options)
    : strand_(strand), options_(options), socket_(strand), closed_signal_(strand, Clock::time_point::max()) {}

asio::awaitable<Result<std::shared_ptr<SecureChannel>>> SecureChannel::open(Strand strand, std::string url,
                                                                            Options options) {
    // Built as a shared_ptr because send and the spawned loops take shared_from_this to keep the
    // channel alive while they run.
    auto channel = std::make_shared<SecureChannel>(strand, options);
    // An empty result means the time limit ran out; otherwise it holds the connect outcome, which
    // is checked next.
    auto connected = co_await runtime::with_timeout(options.timeout, channel->connect_transport(url));
    if (!connected) {
        // fail still records the reason and closes the socket here, because receiving_ is false
        // but closed_reason_ is still empty.
        channel->fail("connect timed out");
        co_return timed_out(url, options.timeout);
    }
    if (!*connected) {
        channel->fail(connected->error().text());
        co_return connected->error();
    }
    // Set before the loop starts: call refuses to send while receiving_ is false. The loop must
    // already run before open_channel, because the opening response can only reach call through
    // deliver.
    channel->receiving_ = true;
    asio::co_spawn(strand, channel->receive_loop(channel), asio::detached);
    auto opened = co_await channel->open_channel(false);
    if (!opened) {
        // open_ is still false at this point, so close goes straight to fail and tears the socket
        // down.
        channel->close();
        co_return opened.error();
    }
    co_return channel;
}

asio::awaitable<Result<void>> SecureChannel::connect_transport(const std::string& url) {
    auto address = parse_endpoint_url(url);
    if (!address) co_return address.error();
    asio::ip::tcp::resolver resolver(strand_);
    auto [resolve_error, endpoints] =
        co_await resolver.async_resolve(address->host, std::to_string(address->port), use_tuple);
    if (resolve_error) co_return communication_error("cannot resolve " + address->host, resolve_error);
    auto [connect_error, endpoint] = co_await asio::async_connect(socket_, endpoints, use_tuple);
    if (connect_error) {
        co_return communication_error("cannot connect to " + address->host + ":" + std::to_string(address->port),
                                      connect_error);
    }
    // Disables Nagle's algorithm so small request frames go out without delay.
    socket_.set_option(asio::ip::tcp::no_delay(true));

    const std::string hello = encode_hello(TransportLimits{}, url);
    auto [write_error, written] = co_await asio::async_write(socket_, asio::buffer(hello), use_tuple);
    if (write_error) co_return communication_error("cannot send Hello", write_error);
    // The Acknowledge is read here directly because the receive loop has not been started yet.
    auto frame = co_await read_frame();
    if (!frame) co_return frame.error();
    auto limits = decode_acknowledge(*frame);
    if (!limits) co_return limits.error();
    // Kept so that send cuts outgoing messages into chunks no larger than the server's receive
    // buffer.
    server_limits_ = *limits;
    co_return success();
}

asio::awaitable<Result<void>> SecureChannel::open_channel(bool renew) {
    // Named, not a braced temporary: g++ 12 destroys brace-initialised temporaries of a
    // co_await expression twice.
    const Request request =
        OpenSecureChannelRequest{renew, static_cast<std::uint32_t>(options_.token_lifetime.count())};
    // An empty NodeId as authentication token, because the channel is opened outside any session.
    const NodeId no_session;
    auto response = co_await call(request, no_session, options_.timeout);
    if (!response) co_return response.error();
    const auto* opened = std::get_if<OpenSecureChannelResponse>(&*response);
    if (!opened || opened->header.service_result.is_bad()) {
        co_return AppError::other(status_name(header_of(*response).service_result) +
                                  ": the server refused the secure channel");
    }
    // Every later chunk carries this channel id and token id through chunking_.
    chunking_.channel_id = opened->token.channel_id;
    chunking_.token_id = opened->token.token_id;
    open_ = true;
    // Multiplying before dividing keeps the fraction exact to the millisecond: a revised lifetime
    // of 600000 ms makes renewal due 450000 ms from now.
    renew_due_ = Clock::now() + std::chrono::milliseconds(opened->token.revised_lifetime_ms) * 3 / 4;
    co_return success();
}

asio::awaitable<Result<void>> SecureChannel::renew() { return open_channel(true); }

asio::awaitable<Result<Response>> SecureChannel::call(const Request& request, const NodeId& authentication_token,
                                                      std::chrono::milliseconds timeout) {
    // After fail, the stored reason explains why no request can be sent.
    if (!receiving_) co_return AppError::other("BadNotConnected: " + closed_reason_);
    const std::uint32_t request_id = next_request_id_++;
    const RequestHeader header{authentication_token, DateTime::now(), request_id,
                               static_cast<std::uint32_t>(timeout.count())};
    send(message_type_for(request), request_id, encode_request(header, request));

    // The timer is the wake-up. It fires on its own when timeout passes, or deliver or fail cancel
    // it once a result is stored.
    asio::steady_timer wakeup(strand_, timeout);
    Pending pending{&wakeup, std::nullopt};
    // Pending lives in this coroutine's frame and pending_ holds only its address, so the entry
    // must be erased before returning. A response arriving after that finds no entry and is
    // dropped.
    pending_[request_id] = &pending;
    co_await wakeup.async_wait(use_tuple);
    pending_.erase(request_id);
    // No stored result means the timer ran out rather than being cancelled.
    if (!pending.result)
        co_return AppError::other("BadTimeout: no response within " + std::to_string(timeout.count()) + " ms");
    co_return std::move(*pending.result);
}

void SecureChannel::send(std::string_view type, std::uint32_t request_id, const std::string& body) {
    for (auto& frame : encode_chunks(type, chunking_, request_id, body, server_limits_.receive_buffer_size)) {
        outbox_.push_back(std::move(frame));
    }
    // A running write loop also picks up the frames just queued, so only one loop writes to the
    // socket at a time.
    if (writing_) return;
    writing_ = true;
    asio::co_spawn(strand_, write_loop(shared_from_this()), asio::detached);
}

asio::awaitable<void> SecureChannel::write_loop([[maybe_unused]] std::shared_ptr<SecureChannel> self) {
    while (!outbox_.empty()) {
        // Moved into a local so the buffer stays valid across the await while send keeps appending
        // to the deque.
        const std::string frame = std::move(outbox_.front());
        outbox_.pop_front();
        auto [error, written] = co_await asio::async_write(socket_, asio::buffer(frame), use_tuple);
        if (error) {
            // Emptying the queue ends the loop after this frame; fail has closed the socket as
            // well.
            outbox_.clear();
            fail(communication_error("cannot send", error).text());
        }
    }
    writing_ = false;
    // The CloseSecureChannel message has left: now the socket may go.
    if (closing_) fail("BadSecureChannelClosed: the channel was closed");
}

asio::awaitable<Result<std::string>> SecureChannel::read_frame() {
    // Reads the fixed-size message header first to learn the chunk's full size, then reads the
    // rest into the same string after the header.
    std::string frame(message_header_size, '\0');
    auto [header_error, header_read] = co_await asio::async_read(socket_, asio::buffer(frame), use_tuple);
    // End of stream while waiting for a header means the server closed the connection, and it is
    // reported apart from other errors.
    if (header_error == asio::error::eof)
        co_return AppError::other("BadConnectionClosed: the server closed the connection");
    if (header_error) co_return communication_error("connection lost", header_error);
    auto header = decode_message_header(frame);
    if (!header) co_return header.error();
    // A chunk larger than this client's own receive buffer is refused before the string is grown
    // to that size.
    if (header->size > TransportLimits{}.receive_buffer_size) {
        co_return AppError::other("BadTcpMessageTooLarge: a chunk of " + std::to_string(header->size) + " bytes");
    }
    frame.resize(header->size);
    auto [body_error, body_read] = co_await asio::async_read(
        socket_, asio::buffer(frame.data() + message_header_size, header->size - message_header_size), use_tuple);
    if (body_error) co_return communication_error("connection lost", body_error);
    co_return frame;
}

asio::awaitable<void> SecureChannel::receive_loop([[maybe_unused]] std::shared_ptr<SecureChannel> self) {
    // Any bad frame ends the whole channel, not just one request.
    while (receiving_) {
        auto frame = co_await read_frame();
        if (!frame) {
            fail(frame.error().text());
            break;
        }
        // An ERR frame from the server carries the reason it is dropping the connection.
        if (frame->starts_with("ERR")) {
            fail(describe_error_frame(*frame));
            break;
        }
        auto chunk = decode_chunk(*frame);
        if (!chunk) {
            fail(chunk.error().text());
            break;
        }
        // The assembler hands back a message only when its last chunk has arrived; until then the
        // value is empty.
        auto message = assembler_.add(std::move(*chunk));
        if (!message) {
            fail(message.error().text());
            break;
        }
        if (*message) deliver(std::move(**message));
    }
    closed_signal_.cancel();
}

void SecureChannel::deliver(AssembledMessage message) {
    const auto waiting = pending_.find(message.request_id);
    if (waiting == pending_.end()) return;  // its caller gave up already
    // A message the server aborted fails its caller with the abort reason instead of being
    // decoded.
    if (message.aborted) waiting->second->result = AppError::other(*message.aborted);
    else waiting->second->result = decode_response(message.body);
    // Cancelling the timer resumes the caller in call, which then finds its result stored.
    waiting->second->wakeup->cancel();
}

void SecureChannel::fail(std::string reason) {
    // Only the first failure counts: once the loop has stopped and a reason is stored, later calls
    // do nothing. A call made before the loop began, with receiving_ false and no reason yet,
    // still tears down.
    if (!receiving_ && !closed_reason_.empty()) return;
    receiving_ = false;
    open_ = false;
    if (closed_reason_.empty()) closed_reason_ = std::move(reason);
    std::error_code ignored;
    // Errors are ignored because the socket may already be closed or may never have connected.
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    // Every waiting call gets the close reason and is woken, so none waits out its timeout.
    for (auto& [id, pending] : pending_) {
        pending->result = AppError::other(closed_reason_);
        pending->wakeup->cancel();
    }
    closed_signal_.cancel();
    // exchange empties on_closed_ before calling it, so the callback runs at most once.
    if (auto callback = std::exchange(on_closed_, nullptr)) callback();
}

void SecureChannel::close() {
    // A channel that never opened or has already failed is torn down at once, without sending
    // CloseSecureChannel.
    if (!open_) return fail("BadSecureChannelClosed: the channel was closed");
    open_ = false;
    closing_ = true;
    const std::uint32_t request_id = next_request_id_++;
    const RequestHeader header{NodeId{}, DateTime::now(), request_id, 0};
    // Not registered in pending_, so no response is awaited; because closing_ is set, write_loop
    // calls fail once this frame has been sent.
    send("CLO", request_id, encode_request(header, CloseSecureChannelRequest{}));
}

// The loop checks receiving_ again after each wake-up of closed_signal_.
asio::awaitable<void> SecureChannel::wait_closed() {
    while (receiving_) co_await closed_signal_.async_wait(use_tuple);
}

}  // namespace opcua
