// Arbitrary bytes as everything a PLC answers: the receive framing, the connection set-up and
// a chunked read must fail cleanly on any of it and never read outside a reply.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "s7/messages.h"
#include "s7/options.h"
#include "s7/protocol.h"

namespace {

class InputStream final : public s7::ByteStream {
public:
    explicit InputStream(std::span<const std::uint8_t> input) : input_(input) {}
    s7::Result<void> read_exact(std::span<std::uint8_t> out) override {
        if (input_.size() < out.size()) return s7::Error::io(s7::IoKind::UnexpectedEof);
        std::copy_n(input_.begin(), out.size(), out.begin());
        input_ = input_.subspan(out.size());
        return {};
    }

private:
    std::span<const std::uint8_t> input_;
};

// Every request is answered with the next packet framed out of the input.
class InputExchange final : public s7::Exchange {
public:
    explicit InputExchange(std::span<const std::uint8_t> input) : stream_(input) {}
    s7::Result<s7::Bytes> send(std::span<const std::uint8_t>) override { return s7::receive_packet(stream_); }

private:
    InputStream stream_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    (void)s7::check_connection_confirm(input);
    (void)s7::negotiated_pdu_length(input);
    (void)s7::read_reply_data(input, 4);

    InputExchange exchange(input);
    s7::Options options(*s7::IpAddress::parse("127.0.0.1"), 0, 1, s7::kConnectionTypePg);
    if (!s7::negotiate(exchange, options)) return 0;
    std::array<std::uint8_t, 4> value{};
    if (!s7::read_area(exchange, options.pdu_length, {s7::kAreaDataBlock, 1, 0, 4, s7::kWordLengthByte}, value))
        return 0;
    std::array<std::uint8_t, 1000> block{};
    (void)s7::read_area(exchange, options.pdu_length, {s7::kAreaDataBlock, 1, 0, 1000, s7::kWordLengthByte}, block);
    return 0;
}
