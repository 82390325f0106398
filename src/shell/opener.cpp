/*
 * Decides which addresses may be handed to the desktop and registers "opener|open_url", which
 * checks the address first and only then asks GTK to show it over the parent window, answering the
 * page with null or a rejection text.
 */
#include "shell/opener.h"

#include <algorithm>
#include <array>
#include <string>

#include "shell/gobject_ptr.h"

namespace shell {

bool is_openable_url(std::string_view url) {
    // GLib returns null when the text has no valid scheme, such as a bare host name or a relative
    // path, so such addresses are refused.
    GCharPtr scheme(g_uri_parse_scheme(std::string(url).c_str()));
    if (!scheme) return false;
    static constexpr std::array<std::string_view, 4> allowed{"http", "https", "mailto", "tel"};
    const std::string_view name(scheme.get());
    return std::ranges::any_of(
        allowed, [&](std::string_view candidate) { return g_ascii_strcasecmp(name.data(), candidate.data()) == 0; });
}

void add_opener_ops(ShellOps& ops, GtkWindow* parent) {
    ops.add("opener|open_url", [parent](JSCValue* args, const std::shared_ptr<OpReply>& reply) {
        // A missing url becomes empty text and goes through the same check as any other.
        const std::string url = string_arg(args, "url").value_or("");
        if (!is_openable_url(url)) {
            reply->reject("not allowed to open url " + url);
            return;
        }
        GError* raw_error = nullptr;
        if (!gtk_show_uri_on_window(parent, url.c_str(), GDK_CURRENT_TIME, &raw_error)) {
            // Only a failed call sets raw_error; wrapping it frees the error when this block ends.
            const GErrorPtr error(raw_error);
            reply->reject("failed to open url " + url + ": " + error->message);
            return;
        }
        reply->resolve_null();
    });
}

}  // namespace shell
