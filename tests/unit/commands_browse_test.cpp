// The OPC UA browse command through korvanqx-drive: against the node-opcua server, with
// parent node ids the command refuses, and against a listener that never answers.

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "drive_session.h"
#include "opcua_peer.h"
#include "telegram_device.h"

namespace {

using namespace std::chrono_literals;

// Both values go through json::quoted, so a parent with blanks or quotes reaches the command
// exactly as written.
std::string browse_args(const std::string& endpoint, const std::string& parent) {
    return "{\"endpoint\":" + json::quoted(endpoint) + ",\"parentNodeId\":" + json::quoted(parent) + "}";
}

// All tests of this fixture share one OPC UA server, started once for the suite. Each test gets a
// fresh fixture and so its own DriveSession.
class BrowseCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer = new OpcUaPeer(); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }
    // An empty URL means the server did not start. Stopping here keeps each test from reporting
    // only connection failures.
    void SetUp() override { ASSERT_FALSE(peer->url().empty()) << "the OPC UA test server did not start"; }

    std::string browse(const std::string& parent) {
        return drive.call("browse_opcua_nodes", browse_args(peer->url(), parent));
    }

    static OpcUaPeer* peer;
    DriveSession drive;
};
// Set in SetUpTestSuite and cleared after the suite, so SetUp can rely on it for every test.
OpcUaPeer* BrowseCommandTest::peer = nullptr;

TEST_F(BrowseCommandTest, ChildrenOfTheParentAreListed) {
    struct Case {
        std::string parent;
        std::string reply;
    };
    // The reply ids run from 1 to 4 in case order, one per call on this test's session. A browse
    // of a leaf gives an empty list, and an unknown id comes back as an Other error naming the id.
    const Case cases[] = {
        {"i=84",
         R"({"id":1,"ok":[)"
         R"({"nodeId":"i=85","browseName":"0:Objects","displayName":"Objects","nodeClass":"Object","dataType":null,"hasChildren":true},)"
         R"({"nodeId":"i=86","browseName":"0:Types","displayName":"Types","nodeClass":"Object","dataType":null,"hasChildren":true},)"
         R"({"nodeId":"i=87","browseName":"0:Views","displayName":"Views","nodeClass":"Object","dataType":null,"hasChildren":false}]})"},
        // Blanks around a node id are trimmed; the namespace part may be given or left out.
        {" \tns=1;s=Plant  ",
         R"({"id":2,"ok":[)"
         R"({"nodeId":"ns=1;s=Plant.Temperature","browseName":"1:Plant.Temperature","displayName":"Plant.Temperature","nodeClass":"Variable","dataType":"Double","hasChildren":false},)"
         R"({"nodeId":"ns=1;s=Plant.Name","browseName":"1:Plant.Name","displayName":"Plant.Name","nodeClass":"Variable","dataType":"String","hasChildren":false},)"
         R"({"nodeId":"ns=1;s=Plant.Running","browseName":"1:Plant.Running","displayName":"Plant.Running","nodeClass":"Variable","dataType":"Boolean","hasChildren":false},)"
         R"({"nodeId":"ns=1;s=Plant.Batch","browseName":"1:Plant.Batch","displayName":"Plant.Batch","nodeClass":"Variable","dataType":"Int32","hasChildren":false}]})"},
        {"ns=1;s=Plant.Temperature", R"({"id":3,"ok":[]})"},
        {"ns=1;i=999999", R"({"id":4,"err":{"Other":"opc ua browse of ns=1;i=999999 failed: BadNodeIdUnknown"}})"},
    };
    // Each case is sent as given, blanks included, to check the trimming described above.
    for (const Case& c : cases) EXPECT_EQ(browse(c.parent), c.reply) << c.parent;
    // The client's key and certificate live in "pki" under the data directory, as for streams.
    EXPECT_TRUE(std::filesystem::exists(drive.data_dir() / "pki" / "own" / "certs" / "client_cert.der"));
}

// Every refusal is the node-id error and never a connection error, even though the endpoint is
// unreachable. The error quotes the parent exactly as sent, blanks included.
TEST(BrowseCommand, TextsThatAreNoNodeIdAreRefusedQuotedAsSent) {
    DriveSession drive;
    const char* refused[] = {"", "   ", "ns=2;x=5", "ns=1;s=", "ns=1;b=", "i=", "i=12a", "ns=x;i=1", "  nonsense "};
    for (const char* parent : refused) {
        EXPECT_EQ(
            DriveSession::err_of(drive.call("browse_opcua_nodes", browse_args("opc.tcp://127.0.0.1:1", parent))),
            "{\"Other\":" + json::quoted("invalid node id '" + std::string(parent) + "': BadNodeIdInvalid") + "}");
    }
    // Leaving parentNodeId out gives the argument reader's invalid-args rejection, which is a
    // plain quoted string and not an Other object.
    EXPECT_EQ(DriveSession::err_of(drive.call("browse_opcua_nodes", R"({"endpoint":"opc.tcp://127.0.0.1:1"})")),
              json::quoted("invalid args `parentNodeId` for command `browse_opcua_nodes`: command browse_opcua_nodes "
                           "missing required key parentNodeId"));
}

TEST(BrowseCommand, AServerThatNeverAnswersTimesOutAfterFifteenSeconds) {
    // The device accepts the connection but never answers. The reply wait of 40 seconds is well
    // beyond the 15-second timeout, so the elapsed time must land between 14.9 and 20 seconds and
    // the error must name the endpoint.
    DriveSession drive;
    TelegramDevice silent;  // accepts the connection and never sends a byte
    const std::string endpoint = "opc.tcp://127.0.0.1:" + std::to_string(silent.port());
    const auto started = std::chrono::steady_clock::now();
    drive.send_line("{\"id\":7,\"cmd\":\"browse_opcua_nodes\",\"args\":" + browse_args(endpoint, "i=84") + "}");
    silent.accept();
    const std::string reply = drive.reply(7, 40s);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(reply, "{\"id\":7,\"err\":{\"Other\":\"opc ua browse of " + endpoint + " timed out\"}}");
    EXPECT_GE(took, 14'900ms);
    EXPECT_LE(took, 20s);  // slack for a loaded machine
}

}  // namespace
