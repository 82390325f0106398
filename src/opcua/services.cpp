/*
 * Encodes OPC UA service requests into binary message bodies and decodes response bodies. Each
 * encoded body holds the numeric type id of the request's binary encoding, then the RequestHeader,
 * then the request fields in wire order. request_id_of picks that id from the body's C++ type at
 * compile time. Decoding reads the leading type id and dispatches to a reader for that response.
 * Fields the client does not keep are still read in order, so later fields line up, and any
 * DecodeError becomes a BadDecodingError result. header_of gives the common ResponseHeader of
 * whichever response came back.
 */
#include "opcua/services.h"

#include "opcua/binary.h"

namespace opcua {
namespace {

// Numeric ids (namespace 0) of the default binary encodings.
enum EncodingId : std::uint32_t {
    // Only these ids are encoded or recognised; a response with any other type id fails decoding.
    ServiceFaultId = 397,
    GetEndpointsRequestId = 428,
    GetEndpointsResponseId = 431,
    OpenSecureChannelRequestId = 446,
    OpenSecureChannelResponseId = 449,
    CloseSecureChannelRequestId = 452,
    CreateSessionRequestId = 461,
    CreateSessionResponseId = 464,
    ActivateSessionRequestId = 467,
    ActivateSessionResponseId = 470,
    CloseSessionRequestId = 473,
    CloseSessionResponseId = 476,
    AnonymousIdentityTokenId = 321,
    BrowseRequestId = 527,
    BrowseResponseId = 530,
    BrowseNextRequestId = 533,
    BrowseNextResponseId = 536,
    ReadRequestId = 631,
    ReadResponseId = 634,
    CreateMonitoredItemsRequestId = 751,
    CreateMonitoredItemsResponseId = 754,
    CreateSubscriptionRequestId = 787,
    CreateSubscriptionResponseId = 790,
    PublishRequestId = 826,
    PublishResponseId = 829,
    DataChangeNotificationId = 811,
    StatusChangeNotificationId = 820,
};

// The client protocol version sent in OpenSecureChannel.
constexpr std::uint32_t protocol_version = 0;

// ---- writing ----

void write_header(Writer& w, const RequestHeader& header) {
    // RequestHeader fields in wire order: authentication token, timestamp, request handle,
    // diagnostics mask, audit entry id, timeout hint and additional header.
    w.node_id(header.authentication_token);
    w.date_time(header.timestamp);
    w.u32(header.request_handle);
    w.u32(0);  // return no diagnostics
    // A null audit entry id.
    w.string(UaString{});
    w.u32(header.timeout_hint_ms);
    // An empty additional header.
    w.extension_object({});
}

// ApplicationDescription in wire order, ending with the discovery URLs as a length-prefixed array
// of strings.
void write_application(Writer& w, const ApplicationDescription& app) {
    w.string(app.application_uri);
    w.string(app.product_uri);
    w.localized_text(app.application_name);
    w.i32(app.application_type);
    w.string(app.gateway_server_uri);
    w.string(app.discovery_profile_uri);
    w.array(app.discovery_urls, [](Writer& out, const UaString& url) { out.string(url); });
}

void write_read_value_id(Writer& w, const ReadValueId& id) {
    w.node_id(id.node_id);
    w.u32(id.attribute_id);
    w.string(UaString{});  // no index range
    w.qualified_name({});  // default encoding
}

void write_null_signature(Writer& w) {
    w.string(UaString{});
    w.byte_string({});
}

// Length -1 encodes a null array, which differs from an empty array of length 0.
void write_null_array(Writer& w) { w.i32(-1); }

void write_body(Writer& w, const OpenSecureChannelRequest& r) {
    w.u32(protocol_version);
    // The request type: 1 renews the existing channel token and 0 issues a new one.
    w.i32(r.renew ? 1 : 0);
    w.i32(static_cast<std::int32_t>(MessageSecurityMode::None));
    // The client nonce is sent as empty rather than null.
    w.byte_string(ByteString{std::string{}});
    w.u32(r.requested_lifetime_ms);
}

// CloseSecureChannel has no fields beyond the request header.
void write_body(Writer&, const CloseSecureChannelRequest&) {}

void write_body(Writer& w, const GetEndpointsRequest& r) {
    w.string(std::string_view(r.endpoint_url));
    write_null_array(w);  // locales
    write_null_array(w);  // profiles
}

void write_body(Writer& w, const CreateSessionRequest& r) {
    write_application(w, r.client_description);
    w.string(UaString{});  // server uri
    w.string(std::string_view(r.endpoint_url));
    w.string(std::string_view(r.session_name));
    w.byte_string(ByteString{r.client_nonce});
    w.byte_string(r.client_certificate);
    w.f64(r.requested_session_timeout_ms);
    w.u32(0);  // no limit on the response size
}

void write_body(Writer& w, const ActivateSessionRequest& r) {
    // The client signature is null: a null algorithm string and empty signature bytes.
    write_null_signature(w);
    write_null_array(w);  // software certificates
    write_null_array(w);  // locales
    // The identity token is encoded on its own, then wrapped in an extension object tagged with
    // the AnonymousIdentityToken encoding id. Its body holds only the policy id string.
    Writer token;
    token.string(std::string_view(r.anonymous_policy_id));
    w.extension_object(
        {NodeId::numeric(0, AnonymousIdentityTokenId), ExtensionObject::Encoding::Binary, std::move(token).bytes()});
    // The user token signature is null as well.
    write_null_signature(w);
}

void write_body(Writer& w, const CloseSessionRequest& r) { w.boolean(r.delete_subscriptions); }

// The timestamps choice is sent as its enum's integer value, followed by the nodes as
// ReadValueIds.
void write_body(Writer& w, const ReadRequest& r) {
    w.f64(r.max_age_ms);
    w.i32(static_cast<std::int32_t>(r.timestamps));
    w.array(r.nodes, write_read_value_id);
}

void write_body(Writer& w, const BrowseRequest& r) {
    w.node_id({});  // whole address space, no view
    w.date_time({});
    // A view version of 0.
    w.u32(0);
    // Then comes the per-node cap on returned references, followed by each BrowseDescription in
    // wire order.
    w.u32(r.max_references_per_node);
    w.array(r.nodes, [](Writer& out, const BrowseDescription& d) {
        out.node_id(d.node_id);
        out.i32(d.browse_direction);
        out.node_id(d.reference_type_id);
        out.boolean(d.include_subtypes);
        out.u32(d.node_class_mask);
        out.u32(d.result_mask);
    });
}

void write_body(Writer& w, const BrowseNextRequest& r) {
    // When true, the server frees the listed continuation points instead of returning their next
    // references.
    w.boolean(r.release_continuation_points);
    w.array(r.continuation_points, [](Writer& out, const ByteString& point) { out.byte_string(point); });
}

void write_body(Writer& w, const CreateSubscriptionRequest& r) {
    w.f64(r.publishing_interval_ms);
    w.u32(r.lifetime_count);
    w.u32(r.max_keep_alive_count);
    w.u32(r.max_notifications_per_publish);
    w.boolean(r.publishing_enabled);
    // Priority is a single byte.
    w.u8(r.priority);
}

void write_body(Writer& w, const CreateMonitoredItemsRequest& r) {
    w.u32(r.subscription_id);
    w.i32(static_cast<std::int32_t>(r.timestamps));
    // Each item is encoded as what to read, mode, client handle, sampling interval, filter, queue
    // size and discard policy. client_handle is what data change notifications report back.
    w.array(r.items, [](Writer& out, const MonitoredItemCreateRequest& item) {
        write_read_value_id(out, item.item);
        out.i32(item.monitoring_mode);
        out.u32(item.client_handle);
        out.f64(item.sampling_interval_ms);
        out.extension_object({});  // no filter
        out.u32(item.queue_size);
        out.boolean(item.discard_oldest);
    });
}

void write_body(Writer& w, const PublishRequest& r) {
    w.array(r.acknowledgements, [](Writer& out, const SubscriptionAcknowledgement& ack) {
        out.u32(ack.subscription_id);
        out.u32(ack.sequence_number);
    });
}

// Maps a request type to its encoding id at compile time. The final else catches every type not
// listed, so a new Request alternative needs its own branch or it is sent with the Publish id.
template <class T>
constexpr std::uint32_t request_id_of() {
    if constexpr (std::is_same_v<T, OpenSecureChannelRequest>) return OpenSecureChannelRequestId;
    else if constexpr (std::is_same_v<T, CloseSecureChannelRequest>) return CloseSecureChannelRequestId;
    else if constexpr (std::is_same_v<T, GetEndpointsRequest>) return GetEndpointsRequestId;
    else if constexpr (std::is_same_v<T, CreateSessionRequest>) return CreateSessionRequestId;
    else if constexpr (std::is_same_v<T, ActivateSessionRequest>) return ActivateSessionRequestId;
    else if constexpr (std::is_same_v<T, CloseSessionRequest>) return CloseSessionRequestId;
    else if constexpr (std::is_same_v<T, ReadRequest>) return ReadRequestId;
    else if constexpr (std::is_same_v<T, BrowseRequest>) return BrowseRequestId;
    else if constexpr (std::is_same_v<T, BrowseNextRequest>) return BrowseNextRequestId;
    else if constexpr (std::is_same_v<T, CreateSubscriptionRequest>) return CreateSubscriptionRequestId;
    else if constexpr (std::is_same_v<T, CreateMonitoredItemsRequest>) return CreateMonitoredItemsRequestId;
    else return PublishRequestId;
}

// ---- reading ----

void skip_diagnostics(Reader& r) {
    // Reads and drops an array of DiagnosticInfo so that any later fields line up.
    const std::size_t count = r.array_length();
    for (std::size_t i = 0; i < count; ++i) (void)r.diagnostic_info();
}

// ResponseHeader layout: timestamp, request handle and service result, then the service
// diagnostics, string table and additional header, which are read and dropped.
ResponseHeader read_header(Reader& r) {
    ResponseHeader header;
    header.timestamp = r.date_time();
    header.request_handle = r.u32();
    header.service_result = r.status_code();
    (void)r.diagnostic_info();
    (void)r.array([](Reader& in) { return in.string(); });  // string table
    (void)r.extension_object();
    return header;
}

ApplicationDescription read_application(Reader& r) {
    ApplicationDescription app;
    app.application_uri = r.string();
    app.product_uri = r.string();
    app.application_name = r.localized_text();
    app.application_type = r.i32();
    app.gateway_server_uri = r.string();
    app.discovery_profile_uri = r.string();
    app.discovery_urls = r.array([](Reader& in) { return in.string(); });
    return app;
}

UserTokenPolicy read_user_token_policy(Reader& r) {
    UserTokenPolicy policy;
    policy.policy_id = r.string();
    policy.token_type = static_cast<UserTokenType>(r.i32());
    policy.issued_token_type = r.string();
    policy.issuer_endpoint_url = r.string();
    policy.security_policy_uri = r.string();
    return policy;
}

EndpointDescription read_endpoint(Reader& r) {
    EndpointDescription endpoint;
    endpoint.endpoint_url = r.string();
    endpoint.server = read_application(r);
    endpoint.server_certificate = r.byte_string();
    endpoint.security_mode = static_cast<MessageSecurityMode>(r.i32());
    endpoint.security_policy_uri = r.string();
    endpoint.user_identity_tokens = r.array(read_user_token_policy);
    endpoint.transport_profile_uri = r.string();
    endpoint.security_level = r.u8();
    return endpoint;
}

OpenSecureChannelResponse read_open_secure_channel(Reader& r) {
    OpenSecureChannelResponse response;
    response.header = read_header(r);
    (void)r.u32();  // server protocol version
    // The channel and token ids read here are the values that ChunkingState supplies to later
    // symmetric chunks.
    response.token.channel_id = r.u32();
    response.token.token_id = r.u32();
    response.token.created_at = r.date_time();
    response.token.revised_lifetime_ms = r.u32();
    (void)r.byte_string();  // server nonce
    return response;
}

CreateSessionResponse read_create_session(Reader& r) {
    CreateSessionResponse response;
    response.header = read_header(r);
    response.session_id = r.node_id();
    response.authentication_token = r.node_id();
    // The fields after the revised timeout are read in wire order and dropped. Only the session
    // id, the authentication token and the timeout are kept.
    response.revised_session_timeout_ms = r.f64();
    (void)r.byte_string();  // server nonce
    (void)r.byte_string();  // server certificate
    (void)r.array(read_endpoint);
    (void)r.array([](Reader& in) { return std::make_pair(in.byte_string(), in.byte_string()); });
    (void)r.string();  // signature algorithm
    (void)r.byte_string();
    (void)r.u32();  // max request message size
    return response;
}

ReferenceDescription read_reference(Reader& r) {
    ReferenceDescription ref;
    ref.reference_type_id = r.node_id();
    ref.is_forward = r.boolean();
    // The target and its type definition are expanded node ids, unlike reference_type_id.
    ref.node_id = r.expanded_node_id();
    ref.browse_name = r.qualified_name();
    ref.display_name = r.localized_text();
    ref.node_class = r.i32();
    ref.type_definition = r.expanded_node_id();
    return ref;
}

// Shared by Browse and BrowseNext responses, whose bodies have the same layout.
BrowseResponse read_browse(Reader& r) {
    BrowseResponse response;
    response.header = read_header(r);
    response.results = r.array([](Reader& in) {
        BrowseResult result;
        result.status = in.status_code();
        // A non-empty continuation point means more references remain for this node, to be fetched
        // with BrowseNext.
        result.continuation_point = in.byte_string();
        result.references = in.array(read_reference);
        return result;
    });
    skip_diagnostics(r);
    return response;
}

CreateSubscriptionResponse read_create_subscription(Reader& r) {
    CreateSubscriptionResponse response;
    response.header = read_header(r);
    response.subscription_id = r.u32();
    response.revised_publishing_interval_ms = r.f64();
    response.revised_lifetime_count = r.u32();
    response.revised_max_keep_alive_count = r.u32();
    return response;
}

CreateMonitoredItemsResponse read_create_monitored_items(Reader& r) {
    CreateMonitoredItemsResponse response;
    response.header = read_header(r);
    // One result per item, of which only the status and the monitored item id are kept.
    response.results = r.array([](Reader& in) {
        MonitoredItemCreateResult result;
        result.status = in.status_code();
        result.monitored_item_id = in.u32();
        (void)in.f64();  // revised sampling interval
        (void)in.u32();  // revised queue size
        (void)in.extension_object();
        return result;
    });
    skip_diagnostics(r);
    return response;
}

// Only binary-encoded notifications are read. Each one gets its own Reader over the extension
// object's body, so fields left unread there do not affect the Publish response's reader.
void read_notification(PublishResponse& response, const ExtensionObject& notification) {
    if (notification.encoding != ExtensionObject::Encoding::Binary) return;
    Reader body(notification.body);
    if (notification.type_id == NodeId::numeric(0, DataChangeNotificationId)) {
        // Each MonitoredItemNotification pairs the client_handle given in CreateMonitoredItems
        // with the new DataValue.
        auto items = body.array([](Reader& in) {
            MonitoredItemNotification item;
            item.client_handle = in.u32();
            item.value = in.data_value();
            return item;
        });
        for (auto& item : items) response.data_changes.push_back(std::move(item));
        // Every binary notification, of whatever type, clears keep_alive.
        response.keep_alive = false;
    } else if (notification.type_id == NodeId::numeric(0, StatusChangeNotificationId)) {
        // Only the leading status code of a status change is read.
        response.status_changes.push_back(body.status_code());
        response.keep_alive = false;
    } else {
        response.keep_alive = false;  // events: acknowledged, not used
    }
}

PublishResponse read_publish(Reader& r) {
    PublishResponse response;
    response.header = read_header(r);
    // Field order: subscription id, available sequence numbers, more-notifications flag, then the
    // notification message (sequence number, publish time, notification data), acknowledgement
    // results and diagnostics.
    response.subscription_id = r.u32();
    (void)r.array([](Reader& in) { return in.u32(); });  // available sequence numbers
    (void)r.boolean();                                   // more notifications
    // This sequence number, together with subscription_id, forms the pair that a
    // SubscriptionAcknowledgement carries.
    response.sequence_number = r.u32();
    (void)r.date_time();  // publish time
    const auto notifications = r.array([](Reader& in) { return in.extension_object(); });
    for (const auto& notification : notifications) read_notification(response, notification);
    (void)r.array([](Reader& in) { return in.status_code(); });  // acknowledgement results
    skip_diagnostics(r);
    return response;
}

Response read_response(Reader& r) {
    // Every response body begins with the node id of its binary encoding; only namespace-0 numeric
    // ids are known.
    const NodeId type = r.node_id();
    const auto* id = std::get_if<std::uint32_t>(&type.identifier);
    if (type.namespace_index != 0 || !id) throw DecodeError{"unknown response type"};
    switch (*id) {
    // A ServiceFault carries only a header, whose service_result holds the failure.
    case ServiceFaultId: return ServiceFault{read_header(r)};
    case OpenSecureChannelResponseId: return read_open_secure_channel(r);
    case GetEndpointsResponseId: {
        GetEndpointsResponse response{read_header(r), {}};
        response.endpoints = r.array(read_endpoint);
        return response;
    }
    case CreateSessionResponseId: return read_create_session(r);
    case ActivateSessionResponseId: {
        // The server nonce and the per-token results are read and dropped.
        ActivateSessionResponse response{read_header(r)};
        (void)r.byte_string();  // server nonce
        (void)r.array([](Reader& in) { return in.status_code(); });
        skip_diagnostics(r);
        return response;
    }
    case CloseSessionResponseId: return CloseSessionResponse{read_header(r)};
    case ReadResponseId: {
        ReadResponse response{read_header(r), {}};
        response.results = r.array([](Reader& in) { return in.data_value(); });
        skip_diagnostics(r);
        return response;
    }
    case BrowseResponseId:
    // BrowseNext has the same layout as Browse, so both decode to a BrowseResponse.
    case BrowseNextResponseId: return read_browse(r);
    case CreateSubscriptionResponseId: return read_create_subscription(r);
    case CreateMonitoredItemsResponseId: return read_create_monitored_items(r);
    case PublishResponseId: return read_publish(r);
    // The unknown id is put in the error text, e.g. 'unknown response type i=999'.
    default: throw DecodeError{"unknown response type i=" + std::to_string(*id)};
    }
}

}  // namespace

std::string encode_request(const RequestHeader& header, const Request& request) {
    Writer w;
    std::visit(
        [&](const auto& body) {
            // The type id is written first, then the header and body, all chosen by the type of
            // the visited alternative.
            w.node_id(NodeId::numeric(0, request_id_of<std::decay_t<decltype(body)>>()));
            write_header(w, header);
            write_body(w, body);
        },
        request);
    return std::move(w).bytes();
}

// Any DecodeError from the readers becomes 'BadDecodingError: …'; other exceptions propagate
// unchanged.
Result<Response> decode_response(std::string_view body) {
    try {
        Reader reader(body);
        return read_response(reader);
    } catch (const DecodeError& error) {
        return AppError::other("BadDecodingError: " + error.what);
    }
}

const ResponseHeader& header_of(const Response& response) {
    // Every Response alternative, ServiceFault included, must have a header member for this to
    // compile.
    return std::visit([](const auto& r) -> const ResponseHeader& { return r.header; }, response);
}

}  // namespace opcua
