#pragma once
// The stream task of one running trace: owns the trace's source, polls it at the trace's
// rate and pushes metadata, batches and the final "stopped" or "error" over the channel.

#include <chrono>
#include <filesystem>
#include <memory>

#include <asio/awaitable.hpp>

#include "base/channel.h"
#include "comm/source.h"
#include "models/models.h"
#include "runtime/cancellation.h"

// The poll period: the rate of the configuration the kind selects, kept within 20..60000 ms.
std::chrono::milliseconds stream_period(const SourceConfig& source);

struct StreamSetup {
    std::shared_ptr<Channel> channel;
    std::chrono::milliseconds period;
    runtime::CancellationToken token;
};

// Creates the source of the configuration and streams it.
asio::awaitable<void> run_stream(SourceConfig source, std::filesystem::path certificate_dir, StreamSetup setup);

// Streams a source that exists already: "metadata", start, one "batch" per tick until the
// token is cancelled, the source gives up or a batch cannot be delivered, then stop and
// "stopped". A source that cannot be started gets "error" instead, and no stop.
asio::awaitable<void> stream_source(CommunicationSource& source, StreamSetup setup);
