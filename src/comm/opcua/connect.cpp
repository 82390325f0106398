/*
 * Builds an OPC UA client for this application, picks the server endpoint for the URL, then starts
 * a session and waits until it is connected. Each failing step returns an Other error that names
 * the step; the connect and session errors also name the URL.
 */
#include "comm/opcua/connect.h"

namespace comm {

asio::awaitable<Result<OpcUaConnection>> connect(std::string url, std::optional<std::filesystem::path> cert_dir) {
    opcua::ClientConfig config;
    config.application_name = "KorvanQX";
    config.application_uri = "urn:korvan:qx";
    config.create_sample_keypair = true;
    config.pki_dir = std::move(cert_dir);
    auto client = opcua::Client::create(std::move(config));
    if (!client) co_return AppError::other("opc ua client: " + client.error().text());

    auto endpoint = co_await client->select_endpoint(url);
    if (!endpoint) co_return AppError::other("opc ua connect to " + url + ": " + endpoint.error().text());

    auto [session, event_loop] = co_await client->start_session(url, *endpoint);
    // A session that never reaches the connected state becomes an error instead of a connection.
    if (!co_await session->wait_connected())
        co_return AppError::other("opc ua session with " + url + " did not connect");
    co_return OpcUaConnection{std::move(session), std::move(event_loop)};
}

}  // namespace comm
