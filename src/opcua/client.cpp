/*
 * Checks a client configuration and finds a server endpoint the client can use. create validates
 * the configuration, optionally makes the application key and certificate, and reports every
 * problem at once. select_endpoint opens a short-lived secure channel on a strand and asks for the
 * server's endpoints with GetEndpoints. It then closes that channel and keeps only endpoints
 * without security, over the binary transport, that accept anonymous users.
 */
#include "opcua/client.h"

#include <algorithm>

#include "opcua/channel.h"
#include "opcua/pki.h"
#include "opcua/session_core.h"

namespace opcua {
namespace {

constexpr std::string_view binary_transport_profile =
    "http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary";

bool admits_anonymous(const EndpointDescription& endpoint) {
    return std::any_of(endpoint.user_identity_tokens.begin(), endpoint.user_identity_tokens.end(),
                       [](const UserTokenPolicy& policy) { return policy.token_type == UserTokenType::Anonymous; });
}

bool is_unsecured_binary(const EndpointDescription& endpoint) {
    // An endpoint that names no transport profile is treated as using the binary one.
    const auto profile = endpoint.transport_profile_uri.value_or("");
    return endpoint.security_mode == MessageSecurityMode::None &&
           endpoint.security_policy_uri.value_or("") == security_policy_none &&
           (profile.empty() || profile == binary_transport_profile);
}

// Among the endpoints that fit, the one advertised under the user's own URL wins.
Result<EndpointDescription> choose_endpoint(const std::vector<EndpointDescription>& endpoints, const std::string& url) {
    const EndpointDescription* chosen = nullptr;
    for (const auto& endpoint : endpoints) {
        if (!is_unsecured_binary(endpoint) || !admits_anonymous(endpoint)) continue;
        // The first fitting endpoint is kept unless a later one advertises exactly the user's URL.
        // Example: with fitting endpoints A at another URL, then B and C at the user's URL, C is
        // chosen; with only A, A is chosen.
        if (!chosen || endpoint.endpoint_url.value_or("") == url) chosen = &endpoint;
    }
    if (!chosen) {
        return AppError::other(
            "BadSecurityPolicyRejected: the server offers no endpoint without security "
            "that admits anonymous users");
    }
    return *chosen;
}

asio::awaitable<Result<EndpointDescription>> discover(Strand strand, std::string url, ClientConfig config) {
    // The configured request timeout also bounds connecting and opening the channel.
    auto channel = co_await SecureChannel::open(strand, url, {config.request_timeout, config.token_lifetime});
    if (!channel) co_return channel.error();
    const Request request = GetEndpointsRequest{url};
    // No session exists yet, so the authentication token is an empty NodeId.
    const NodeId no_session;
    auto response =
        expect<GetEndpointsResponse>(co_await (*channel)->call(request, no_session, config.request_timeout));
    (*channel)->close();
    if (!response) co_return response.error();
    co_return choose_endpoint(response->endpoints, url);
}

}  // namespace

Result<Client> Client::create(ClientConfig config) {
    std::vector<std::string> problems;
    if (config.application_name.empty()) problems.emplace_back("the application name is empty");
    if (config.application_uri.empty()) problems.emplace_back("the application URI is empty");
    if (config.request_timeout.count() <= 0) problems.emplace_back("the request time-out is not positive");
    if (config.session_timeout.count() <= 0) problems.emplace_back("the session time-out is not positive");
    // The key pair is attempted only when every other check has passed.
    if (problems.empty() && config.create_sample_keypair) {
        const auto pki_dir = config.pki_dir.value_or("pki");
        auto made = ensure_application_certificate(pki_dir, {config.application_name, config.application_uri});
        if (!made)
            problems.push_back("cannot make the application certificate in " + pki_dir.string() + ": " +
                               made.error().display());
    }
    if (!problems.empty()) {
        std::string joined;
        // Example: an empty name and a zero request timeout give "the application name is empty;
        // the request time-out is not positive".
        for (const auto& problem : problems) joined += (joined.empty() ? "" : "; ") + problem;
        return AppError::other(joined);
    }
    return Client(std::move(config));
}

asio::awaitable<Result<EndpointDescription>> Client::select_endpoint(std::string url) const {
    const auto executor = co_await asio::this_coro::executor;
    // discover runs on a strand beside the caller's executor, since the channel does all its work
    // on one strand.
    const Strand strand = strand_beside(executor);
    co_return co_await on_strand(strand, discover(strand, std::move(url), config_));
}

}  // namespace opcua
