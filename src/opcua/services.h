/*
 * Declares the client's service request and response structures and the functions that convert
 * them to and from message bodies. encode_request takes a RequestHeader plus one Request
 * alternative. decode_response produces one Response alternative. Because ServiceFault is one of
 * those alternatives, a fault decodes like any other reply. Every Response alternative carries a
 * ResponseHeader, so header_of can return it without the caller knowing which service answered.
 */
#pragma once
// Service requests and responses of the client, and their binary bodies
// (the encoding id node followed by the structure).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "opcua/types.h"

namespace opcua {

// Passed to encode_request beside the request rather than stored in each request struct. The
// session fills authentication_token with an empty NodeId for CreateSession and with the token it
// returned for every later call.
struct RequestHeader {
    NodeId authentication_token;
    DateTime timestamp;
    std::uint32_t request_handle = 0;
    std::uint32_t timeout_hint_ms = 0;
};

// Common to every Response alternative and reached through header_of. The session checks
// service_result with is_bad before looking at the rest of a Publish reply.
struct ResponseHeader {
    DateTime timestamp;
    std::uint32_t request_handle = 0;
    StatusCode service_result;
};

// The int32_t underlying types fix each enum's encoded width, and the enumerator values are the
// numbers encoded.
enum class MessageSecurityMode : std::int32_t { Invalid = 0, None = 1, Sign = 2, SignAndEncrypt = 3 };
enum class UserTokenType : std::int32_t { Anonymous = 0, UserName = 1, Certificate = 2, IssuedToken = 3 };
enum class TimestampsToReturn : std::int32_t { Source = 0, Server = 1, Both = 2, Neither = 3 };

inline constexpr std::string_view security_policy_none = "http://opcfoundation.org/UA/SecurityPolicy#None";
inline constexpr std::uint32_t attribute_data_type = 14;
inline constexpr std::uint32_t attribute_value = 13;

struct ApplicationDescription {
    UaString application_uri;
    UaString product_uri;
    LocalizedText application_name;
    std::int32_t application_type = 1;  // client
    UaString gateway_server_uri;
    UaString discovery_profile_uri;
    std::vector<UaString> discovery_urls;
};

struct UserTokenPolicy {
    UaString policy_id;
    UserTokenType token_type = UserTokenType::Anonymous;
    UaString issued_token_type;
    UaString issuer_endpoint_url;
    UaString security_policy_uri;
};

struct EndpointDescription {
    UaString endpoint_url;
    ApplicationDescription server;
    ByteString server_certificate;
    MessageSecurityMode security_mode = MessageSecurityMode::None;
    UaString security_policy_uri;
    std::vector<UserTokenPolicy> user_identity_tokens;
    UaString transport_profile_uri;
    std::uint8_t security_level = 0;
};

// renew tells a token renewal apart from the first open; requested_lifetime_ms is the lifetime the
// channel asks for.
struct OpenSecureChannelRequest {
    bool renew = false;
    std::uint32_t requested_lifetime_ms = 0;
};
struct ChannelSecurityToken {
    std::uint32_t channel_id = 0;
    std::uint32_t token_id = 0;
    DateTime created_at;
    std::uint32_t revised_lifetime_ms = 0;
};
struct OpenSecureChannelResponse {
    ResponseHeader header;
    ChannelSecurityToken token;
};

// Has no fields, but is still a distinct Request alternative, so encode_request can choose its
// message from the variant index.
struct CloseSecureChannelRequest {};

struct GetEndpointsRequest {
    std::string endpoint_url;
};
struct GetEndpointsResponse {
    ResponseHeader header;
    std::vector<EndpointDescription> endpoints;
};

struct CreateSessionRequest {
    ApplicationDescription client_description;
    std::string endpoint_url;
    std::string session_name;
    // Held in a std::string as raw bytes; the session fills it with 32 random bytes.
    std::string client_nonce;
    ByteString client_certificate;
    // A double of milliseconds. The session sends its configured timeout here and derives its
    // keep-alive interval from revised_session_timeout_ms.
    double requested_session_timeout_ms = 0;
};
struct CreateSessionResponse {
    ResponseHeader header;
    NodeId session_id;
    NodeId authentication_token;
    double revised_session_timeout_ms = 0;
};

struct ActivateSessionRequest {
    // Filled from the policy_id of the endpoint's first Anonymous token policy, or left empty when
    // there is none.
    std::string anonymous_policy_id;
};
struct ActivateSessionResponse {
    ResponseHeader header;
};

struct CloseSessionRequest {
    bool delete_subscriptions = true;
};
struct CloseSessionResponse {
    ResponseHeader header;
};

struct ReadValueId {
    NodeId node_id;
    // Defaults to the Value attribute, so a ReadValueId built from a node alone reads the node's
    // value.
    std::uint32_t attribute_id = attribute_value;
};
struct ReadRequest {
    double max_age_ms = 0;
    TimestampsToReturn timestamps = TimestampsToReturn::Server;
    std::vector<ReadValueId> nodes;
};
struct ReadResponse {
    ResponseHeader header;
    std::vector<DataValue> results;
};

struct BrowseDescription {
    NodeId node_id;
    std::int32_t browse_direction = 0;                  // forward
    NodeId reference_type_id = NodeId::numeric(0, 33);  // hierarchical references
    bool include_subtypes = true;
    std::uint32_t node_class_mask = 255;
    std::uint32_t result_mask = 63;
};
struct BrowseRequest {
    // Sent as given; the session passes the caller's value straight through.
    std::uint32_t max_references_per_node = 0;
    std::vector<BrowseDescription> nodes;
};
struct ReferenceDescription {
    NodeId reference_type_id;
    bool is_forward = true;
    ExpandedNodeId node_id;
    QualifiedName browse_name;
    LocalizedText display_name;
    std::int32_t node_class = 0;
    ExpandedNodeId type_definition;
};
// A continuation_point taken from here is sent back through BrowseNextRequest, whose reply decodes
// as a BrowseResponse.
struct BrowseResult {
    StatusCode status;
    ByteString continuation_point;
    std::vector<ReferenceDescription> references;
};
struct BrowseResponse {
    ResponseHeader header;
    std::vector<BrowseResult> results;
};
struct BrowseNextRequest {
    // When true, the listed continuation points are sent so the server releases them instead of
    // returning more references.
    bool release_continuation_points = false;
    std::vector<ByteString> continuation_points;
};

// From the revised values in its response, the session builds a silence limit of three keep-alive
// periods plus 500 ms. A keep-alive period is revised_publishing_interval_ms times the revised
// count, with a count of 0 treated as 1.
struct CreateSubscriptionRequest {
    double publishing_interval_ms = 0;
    std::uint32_t lifetime_count = 0;
    std::uint32_t max_keep_alive_count = 0;
    std::uint32_t max_notifications_per_publish = 0;
    bool publishing_enabled = true;
    std::uint8_t priority = 0;
};
struct CreateSubscriptionResponse {
    ResponseHeader header;
    std::uint32_t subscription_id = 0;
    double revised_publishing_interval_ms = 0;
    std::uint32_t revised_lifetime_count = 0;
    std::uint32_t revised_max_keep_alive_count = 0;
};

struct MonitoredItemCreateRequest {
    ReadValueId item;
    std::int32_t monitoring_mode = 2;  // reporting
    // Returned in each MonitoredItemNotification and handed to the subscription handler, so the
    // caller can map notifications back to its items.
    std::uint32_t client_handle = 0;
    double sampling_interval_ms = 0;
    std::uint32_t queue_size = 0;
    bool discard_oldest = true;
};
struct CreateMonitoredItemsRequest {
    std::uint32_t subscription_id = 0;
    TimestampsToReturn timestamps = TimestampsToReturn::Server;
    std::vector<MonitoredItemCreateRequest> items;
};
struct MonitoredItemCreateResult {
    StatusCode status;
    std::uint32_t monitored_item_id = 0;
};
struct CreateMonitoredItemsResponse {
    ResponseHeader header;
    std::vector<MonitoredItemCreateResult> results;
};

// on_publish_response collects one per non-keep-alive Publish reply, and the next PublishRequest
// sends it.
struct SubscriptionAcknowledgement {
    std::uint32_t subscription_id = 0;
    std::uint32_t sequence_number = 0;
};
struct PublishRequest {
    std::vector<SubscriptionAcknowledgement> acknowledgements;
};
struct MonitoredItemNotification {
    std::uint32_t client_handle = 0;
    DataValue value;
};
// Flattened notification message: data_changes go to the handler in order, and the first bad entry
// in status_changes ends the session.
struct PublishResponse {
    ResponseHeader header;
    std::uint32_t subscription_id = 0;
    std::uint32_t sequence_number = 0;
    std::vector<MonitoredItemNotification> data_changes;
    std::vector<StatusCode> status_changes;
    bool keep_alive = true;  // the notification message carried no data
};

// Carries only the header; its bad service_result is seen through header_of like any other
// reply's.
struct ServiceFault {
    ResponseHeader header;
};

using Request =
    std::variant<OpenSecureChannelRequest, CloseSecureChannelRequest, GetEndpointsRequest, CreateSessionRequest,
                 ActivateSessionRequest, CloseSessionRequest, ReadRequest, BrowseRequest, BrowseNextRequest,
                 CreateSubscriptionRequest, CreateMonitoredItemsRequest, PublishRequest>;

using Response = std::variant<ServiceFault, OpenSecureChannelResponse, GetEndpointsResponse, CreateSessionResponse,
                              ActivateSessionResponse, CloseSessionResponse, ReadResponse, BrowseResponse,
                              CreateSubscriptionResponse, CreateMonitoredItemsResponse, PublishResponse>;

// BrowseNext answers with the same structure as Browse.
using BrowseNextResponse = BrowseResponse;

// The returned body starts with the encoding id node of the request's structure, followed by the
// structure itself.
[[nodiscard]] std::string encode_request(const RequestHeader& header, const Request& request);
// Fails with an error Result when the body cannot be decoded into one of the Response
// alternatives.
[[nodiscard]] Result<Response> decode_response(std::string_view body);

// The returned reference points into the response, so it must not outlive it.
const ResponseHeader& header_of(const Response& response);

}  // namespace opcua
