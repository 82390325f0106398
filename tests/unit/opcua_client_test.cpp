// The OPC UA client against a real server (node-opcua).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "opcua/client.h"
#include "opcua/node_id_text.h"
#include "opcua/pki.h"
#include "opcua_peer_test.h"
#include "runtime/runtime.h"
#include "runtime/timers.h"
#include "temp_dir.h"

namespace {

using namespace opcua;
using namespace std::chrono_literals;

// Sample keypair creation is on, so a fresh PKI directory gets a key and certificate on first
// connect, which MakesKeyAndCertificateInThePkiDirectory checks.
ClientConfig test_config(const std::filesystem::path& pki_dir) {
    ClientConfig config;
    config.application_name = "KorvanQX";
    config.application_uri = "urn:korvan:qx";
    config.create_sample_keypair = true;
    config.pki_dir = pki_dir;
    return config;
}

// Holds the session together with the second element returned by start_session; tests ask
// loop.is_finished() to tell whether the session's work has stopped.
struct Connected {
    std::shared_ptr<Session> session;
    EventLoop loop;
};

// Endpoint selection, session start and the wait for the connected state.
asio::awaitable<Result<Connected>> open_session(std::string url, ClientConfig config) {
    auto client = Client::create(std::move(config));
    if (!client) co_return client.error();
    auto endpoint = co_await client->select_endpoint(url);
    if (!endpoint) co_return endpoint.error();
    auto started = co_await client->start_session(url, *endpoint);
    // A session that never reaches the connected state becomes the error "did not connect".
    const bool connected = co_await started.first->wait_connected();
    if (!connected) co_return AppError::other("did not connect");
    Connected result{std::move(started.first), started.second};
    co_return result;
}

// The parsed id is dereferenced unchecked, so node must be valid node id text.
ReadValueId value_of(std::string_view node) { return {*parse_node_id(node), attribute_value}; }

asio::awaitable<Result<std::vector<DataValue>>> read_once(std::string url, ClientConfig config,
                                                          std::vector<ReadValueId> nodes) {
    auto connected = co_await open_session(url, config);
    if (!connected) co_return connected.error();
    auto values = co_await connected->session->read(std::move(nodes), 0, TimestampsToReturn::Server);
    // Disconnect runs whether or not the read succeeded, and the read result is returned
    // unchanged.
    co_await connected->session->disconnect();
    co_return values;
}

class OpcUaClientTest : public OpcUaPeerTest {};

TEST_F(OpcUaClientTest, ReadsServiceLevelAndTheFixtureVariables) {
    auto values = run(read_once(
        peer->url(), test_config(pki.path()),
        {value_of("i=2267"), value_of("ns=1;s=String"), value_of("ns=1;s=Int32"), value_of("ns=1;s=UInt64")}));
    ASSERT_TRUE(values) << values.error().text();
    ASSERT_EQ(values->size(), 4u);
    EXPECT_EQ(to_double(*(*values)[0].value), 255.0);
    EXPECT_EQ((*values)[1].value->values.at(0), Scalar(UaString("hello")));
    EXPECT_EQ(to_double(*(*values)[2].value), -42.0);
    // Doubles just below 2^64 are 2048 apart, so the largest UInt64 values all convert to
    // 18446744073709551616.
    EXPECT_EQ(to_double(*(*values)[3].value), 18446744073709551616.0);
}

TEST_F(OpcUaClientTest, MakesKeyAndCertificateInThePkiDirectory) {
    auto connected = run(open_session(peer->url(), test_config(pki.path())));
    ASSERT_TRUE(connected) << connected.error().text();
    run(connected->session->disconnect());
    const auto paths = pki_paths(pki.path());
    // A certificate over 500 bytes shows real content was written; the key's mode, masked to its
    // permission bits, must be owner read and write only.
    EXPECT_GT(std::filesystem::file_size(paths.certificate), 500u);
    EXPECT_EQ(std::filesystem::status(paths.private_key).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(OpcUaClientTest, UnreachableEndpointFailsWithCommunicationError) {
    // A server started and then killed leaves a URL whose port no longer answers.
    OpcUaPeer gone;
    const std::string url = gone.url();
    gone.kill();
    auto connected = run(open_session(url, test_config(pki.path())));
    ASSERT_FALSE(connected);
    EXPECT_TRUE(connected.error().text().starts_with("BadCommunicationError: ")) << connected.error().text();
}

TEST_F(OpcUaClientTest, ManyConnectCloseCyclesStayWithinTheSessionLimit) {
    for (int cycle = 0; cycle < 30; ++cycle) {
        auto connected = run(open_session(peer->url(), test_config(pki.path())));
        ASSERT_TRUE(connected) << "cycle " << cycle << ": " << connected.error().text();
        run(connected->session->disconnect());
        // After each disconnect the loop must have finished, so 30 cycles cannot pile up sessions
        // on the shared server.
        EXPECT_TRUE(connected->loop.is_finished());
    }
}

TEST_F(OpcUaClientTest, SessionOutlivesSeveralTokenLifetimes) {
    auto connected = run(open_session(peer->url(), test_config(pki.path())));
    ASSERT_TRUE(connected) << connected.error().text();
    // Sixteen reads 500 ms apart keep the session in use for about 8 s; the loop still running at
    // the end shows it stayed connected throughout.
    for (int i = 0; i < 16; ++i) {
        run(runtime::sleep_for(500ms));
        auto values = run(connected->session->read({value_of("ns=1;s=Counter")}, 0, TimestampsToReturn::Server));
        ASSERT_TRUE(values) << "after " << (i + 1) * 500 << " ms: " << values.error().text();
    }
    EXPECT_FALSE(connected->loop.is_finished());
    run(connected->session->disconnect());
}

}  // namespace
