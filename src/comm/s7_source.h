#pragma once
// The source for Siemens S7 PLCs: one connection made with the S7 client, every configured
// data-block value read once per poll with one request each. The client blocks, so every
// connect and every read cycle runs as one job of the run time's blocking pool.

#include <optional>
#include <vector>

#include "comm/failure_policy.h"
#include "comm/source.h"
#include "s7/client.h"

class S7Source final : public CommunicationSource {
public:
    explicit S7Source(S7Config config);

    asio::awaitable<std::vector<VariableMeta>> variables() const override;
    asio::awaitable<Result<void>> start() override;
    asio::awaitable<void> stop() override;
    asio::awaitable<std::optional<DataBatch>> poll() override;

private:
    // Connects in the blocking pool.
    asio::awaitable<Result<s7::Client>> connect() const;
    // Lends the client to a read job in the blocking pool and takes it back when the job
    // succeeds in time; after any failure the source holds no client.
    asio::awaitable<Result<std::vector<double>>> read_cycle();

    S7Config config_;
    std::optional<s7::Client> client_;
    comm::FailurePolicy failures_;
};
