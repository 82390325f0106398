#pragma once
// A test suite sharing one node-opcua server; every test has its own certificate directory
// and run time.

#include <gtest/gtest.h>

#include "opcua_peer.h"
#include "runtime/runtime.h"
#include "temp_dir.h"

class OpcUaPeerTest : public ::testing::Test {
protected:
    // A suite that needs other server options hides this with its own.
    static void SetUpTestSuite() { peer = new OpcUaPeer({"--max-sessions", "10", "--token-lifetime", "3000"}); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(peer->url().empty()) << "the OPC UA test server did not start"; }

    template <class T>
    T run(asio::awaitable<T> task) {
        return runtime.block_on(std::move(task));
    }

    inline static OpcUaPeer* peer = nullptr;
    TempDir pki;
    runtime::Runtime runtime{2};
};
