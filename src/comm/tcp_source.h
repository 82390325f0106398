#pragma once
// The source of a TCP device that sends newline-terminated JSON telegrams: each signal picks
// one number out of every telegram by its dot path, and each poll gives the latest value of
// every signal that has one. It never writes to the device.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <asio/ip/tcp.hpp>

#include "comm/failure_policy.h"
#include "comm/source.h"
#include "comm/tcp/telegram.h"

class TcpSource final : public CommunicationSource {
public:
    explicit TcpSource(TcpConfig config);

    asio::awaitable<std::vector<VariableMeta>> variables() const override;
    asio::awaitable<Result<void>> start() override;
    asio::awaitable<void> stop() override;
    // Waits for the device without a time limit. The wait may be abandoned (a stream races it
    // against its stop): until bytes have been read nothing is taken from the connection or
    // changed in the source, so no byte is lost.
    asio::awaitable<std::optional<DataBatch>> poll() override;

private:
    asio::awaitable<Result<void>> connect();
    // Cuts the complete lines out of the buffer; true when a signal got a new value.
    bool take_telegrams();
    DataBatch build_batch() const;

    TcpConfig config_;
    std::optional<asio::ip::tcp::socket> connection_;
    std::vector<char> chunk_ =
        std::vector<char>(comm::telegram::read_size);  // one read, kept out of the coroutine frame
    comm::telegram::LineBuffer received_;
    std::map<std::string, double> latest_;
    comm::FailurePolicy failures_;
};
