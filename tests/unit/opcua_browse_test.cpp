// The address-space browse against a real server (node-opcua) and a silent listener.

#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>
#include <chrono>
#include <thread>

#include "comm/opcua/browse.h"
#include "opcua/node_id_text.h"
#include "opcua_peer_test.h"
#include "runtime/runtime.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

class OpcUaBrowseTest : public OpcUaPeerTest {
protected:
    // One server serves the whole suite, started with --max-sessions 10, so the repeated browses
    // further down fail if browses leave their sessions open.
    static void SetUpTestSuite() { peer = new OpcUaPeer({"--max-sessions", "10"}); }

    // parent is dereferenced after parsing without a check, so it must be valid node id text; the
    // browse coroutine runs to completion on the fixture's runtime, using the fixture's PKI
    // directory.
    Result<std::vector<OpcUaNodeInfo>> browse(const std::string& endpoint, std::string_view parent) {
        return runtime.block_on(comm::browse_nodes(endpoint, *opcua::parse_node_id(parent), pki.path()));
    }

    // Linear search by node id text; nullptr when absent, which is why the loop below asserts
    // before dereferencing.
    static const OpcUaNodeInfo* find(const std::vector<OpcUaNodeInfo>& infos, std::string_view node_id) {
        for (const auto& info : infos) {
            if (info.node_id == node_id) return &info;
        }
        return nullptr;
    }
};

// The whole list is compared in order, so an extra or reordered child fails; the explicit ns=0
// prefix must be accepted, and the JSON check pins the field names and a missing data type written
// as null.
TEST_F(OpcUaBrowseTest, RootFolderListsObjectsTypesAndViews) {
    auto infos = browse(peer->url(), "ns=0;i=84");
    ASSERT_TRUE(infos) << infos.error().text();
    const std::vector<OpcUaNodeInfo> expected{
        {"i=85", "0:Objects", "Objects", "Object", std::nullopt, true},
        {"i=86", "0:Types", "Types", "Object", std::nullopt, true},
        {"i=87", "0:Views", "Views", "Object", std::nullopt, false},
    };
    EXPECT_EQ(*infos, expected);
    EXPECT_EQ(json::to_compact(expected.front()),
              R"({"nodeId":"i=85","browseName":"0:Objects","displayName":"Objects","nodeClass":"Object",)"
              R"("dataType":null,"hasChildren":true})");
}

TEST_F(OpcUaBrowseTest, ServerStatusVariablesCarryTheirDataTypeNames) {
    auto infos = browse(peer->url(), "i=2256");
    ASSERT_TRUE(infos) << infos.error().text();
    const struct {
        const char* node_id;
        const char* data_type;
    } cases[] = {{"i=2257", "UtcTime"},   {"i=2258", "UtcTime"}, {"i=2259", "ServerState"},
                 {"i=2260", "BuildInfo"}, {"i=2992", "UInt32"},  {"i=2993", "LocalizedText"}};
    // Only the listed children are looked up, so the server may return more than these six.
    for (const auto& c : cases) {
        const OpcUaNodeInfo* info = find(*infos, c.node_id);
        ASSERT_TRUE(info) << c.node_id;
        EXPECT_EQ(info->node_class, "Variable");
        EXPECT_EQ(info->data_type, c.data_type) << c.node_id;
    }
    EXPECT_TRUE(find(*infos, "i=2260")->has_children);  // BuildInfo has its own fields
    EXPECT_FALSE(find(*infos, "i=2259")->has_children);
}

TEST_F(OpcUaBrowseTest, FixtureFolderListsItsVariablesWithTypes) {
    auto infos = browse(peer->url(), "ns=1;s=Plant");
    ASSERT_TRUE(infos) << infos.error().text();
    const std::vector<OpcUaNodeInfo> expected{
        {"ns=1;s=Plant.Temperature", "1:Plant.Temperature", "Plant.Temperature", "Variable", "Double", false},
        {"ns=1;s=Plant.Name", "1:Plant.Name", "Plant.Name", "Variable", "String", false},
        {"ns=1;s=Plant.Running", "1:Plant.Running", "Plant.Running", "Variable", "Boolean", false},
        {"ns=1;s=Plant.Batch", "1:Plant.Batch", "Plant.Batch", "Variable", "Int32", false},
    };
    EXPECT_EQ(*infos, expected);
}

// A leaf browses successfully to an empty list rather than to an error.
TEST_F(OpcUaBrowseTest, NodeWithoutChildrenGivesAnEmptyList) {
    auto infos = browse(peer->url(), "ns=1;s=Plant.Temperature");
    ASSERT_TRUE(infos) << infos.error().text();
    EXPECT_TRUE(infos->empty());
}

// The error text names the parent node id and the server's status name.
TEST_F(OpcUaBrowseTest, UnknownParentFailsWithItsStatusName) {
    auto infos = browse(peer->url(), "ns=1;i=999999");
    ASSERT_FALSE(infos);
    EXPECT_EQ(infos.error().text(), "opc ua browse of ns=1;i=999999 failed: BadNodeIdUnknown");
}

// 25 browses against a server limited to 10 sessions pass only if each browse releases its
// session.
TEST_F(OpcUaBrowseTest, ManyBrowsesInARowStayWithinTheSessionLimit) {
    for (int i = 0; i < 25; ++i) {
        auto infos = browse(peer->url(), "i=85");
        ASSERT_TRUE(infos) << "browse " << i << ": " << infos.error().text();
        EXPECT_TRUE(find(*infos, "i=2253"));  // the Server object
    }
}

TEST_F(OpcUaBrowseTest, SilentListenerTimesOutAfterFifteenSeconds) {
    asio::io_context io;
    // Port 0 lets the system choose a free port, which is read back below to build the endpoint.
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    asio::ip::tcp::socket held(io);
    // accept runs on its own thread because browse blocks this one; held keeps the accepted socket
    // open, so the client meets silence rather than a closed connection.
    std::thread accepting([&] { acceptor.accept(held); });
    const std::string endpoint = "opc.tcp://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
    const auto started = std::chrono::steady_clock::now();
    auto infos = browse(endpoint, "i=84");
    const auto took = std::chrono::steady_clock::now() - started;
    accepting.join();
    ASSERT_FALSE(infos);
    // On timeout the message names the endpoint, not the parent node.
    EXPECT_EQ(infos.error().text(), "opc ua browse of " + endpoint + " timed out");
    // The limit is 15 s; the upper slack absorbs a heavily loaded test machine.
    EXPECT_GE(took, 14s);
    EXPECT_LE(took, 18s);
}

}  // namespace
