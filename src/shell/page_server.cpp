/*
 * Serves the kqx scheme by routing each request on its address, path and method. Addresses outside
 * the origin get 404. Paths under neither the invoke nor the binary prefix are looked up among the
 * embedded files. Command paths must be POSTed from the trusted page, and their percent-decoded
 * remainder goes to the command transport as the command name, together with whether the binary
 * path was used.
 */
#include "shell/page_server.h"

#include <string>

#include "shell/gobject_ptr.h"

namespace shell {

bool is_page_address(std::string_view uri) {
    return uri.starts_with(page_origin) && uri.size() > page_origin.size() && uri[page_origin.size()] == '/';
}

PageServer::PageServer(const std::vector<EmbeddedFile>& files, std::shared_ptr<CommandTransport> transport,
                       std::function<bool(WebKitURISchemeRequest*)> is_trusted)
    : files_(files), transport_(std::move(transport)), is_trusted_(std::move(is_trusted)) {}

void PageServer::register_on(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, page_scheme, on_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
}

void PageServer::on_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<PageServer*>(self)->handle(request);
}

void PageServer::handle(WebKitURISchemeRequest* request) {
    const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    const std::string_view method = webkit_uri_scheme_request_get_http_method(request);
    if (!is_page_address(uri)) {
        respond(request, 404, "not found", "text/plain");
        return;
    }
    const bool binary = path.starts_with(binary_path_prefix);
    // Any path under neither prefix is a file request, so files are served for every method.
    if (!binary && !path.starts_with(invoke_path_prefix)) {
        serve_file(request, path);
        return;
    }
    if (method != "POST") {
        respond(request, 405, "commands are POSTed", "text/plain");
        return;
    }
    // Trust is checked only after the method, so a GET to a command path answers 405 whoever sent
    // it; the 403 body is a JSON string and the Kqx-Reply header marks it as an error reply.
    if (!is_trusted_(request)) {
        respond(request, 403, "\"calls are accepted only from the application's page\"", "application/json",
                {{"Kqx-Reply", "error"}});
        return;
    }
    const std::string escaped(path.substr(binary ? binary_path_prefix.size() : invoke_path_prefix.size()));
    // The command name is percent-decoded; GLib returns null for an undecodable escape, and the
    // still-escaped text is then used as it is.
    GCharPtr name(g_uri_unescape_string(escaped.c_str(), nullptr));
    transport_->invoke(request, name ? name.get() : escaped, binary);
}

void PageServer::serve_file(WebKitURISchemeRequest* request, std::string_view path) {
    // The path is mapped to the key of an embedded file, and that key also chooses the content
    // type.
    const std::string key = embedded_key_for_path(path);
    auto bytes = read_embedded_file(files_, key);
    if (!bytes) {
        respond(request, 404, "not found", "text/plain");
        return;
    }
    // The decompressed bytes are moved into the response body.
    respond(request, 200, std::move(*bytes), content_type_for(key));
}

}  // namespace shell
