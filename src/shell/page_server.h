#pragma once
// Our URI scheme: "kqx://localhost/<path>" serves the embedded page files, decompressed
// on request with the content type of their kind (no content-security policy, no extra
// headers); unknown paths answer 404. POSTs to the invoke path carry command calls.

#include <functional>
#include <memory>
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/command_transport.h"
#include "shell/embedded_files.h"

namespace shell {

inline constexpr const char* page_scheme = "kqx";
inline constexpr std::string_view page_origin = "kqx://localhost";

// True for an address of our own page, such as "kqx://localhost/index.html".
[[nodiscard]] bool is_page_address(std::string_view uri);

class PageServer {
public:
    // is_trusted tells whether a request comes from the application's page.
    PageServer(const std::vector<EmbeddedFile>& files, std::shared_ptr<CommandTransport> transport,
               std::function<bool(WebKitURISchemeRequest*)> is_trusted);

    // Registers the scheme, secure and CORS-enabled, on the context.
    void register_on(WebKitWebContext* context);

private:
    static void on_request(WebKitURISchemeRequest* request, gpointer self);
    void handle(WebKitURISchemeRequest* request);
    void serve_file(WebKitURISchemeRequest* request, std::string_view path);

    const std::vector<EmbeddedFile>& files_;
    std::shared_ptr<CommandTransport> transport_;
    std::function<bool(WebKitURISchemeRequest*)> is_trusted_;
};

}  // namespace shell
