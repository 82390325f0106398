// Which addresses count as our page, and which may leave through the URL opener.
#include <gtest/gtest.h>

#include "shell/opener.h"
#include "shell/page_server.h"

// Each case pairs an address with whether is_page_address accepts it. Only the kqx scheme with
// host exactly localhost followed by a path counts, so a missing slash, a longer host, another
// host or scheme, and the empty string are all refused.
TEST(Addresses, OnlyOurSchemeAndHostAreThePage) {
    const struct {
        const char* uri;
        bool ours;
    } cases[] = {
        {"kqx://localhost/index.html", true},
        {"kqx://localhost/", true},
        {"kqx://localhost/__invoke/x", true},
        {"kqx://localhost", false},
        {"kqx://localhost.evil/", false},
        {"kqx://other/index.html", false},
        {"https://localhost/index.html", false},
        {"file:///etc/passwd", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::is_page_address(c.uri), c.ours) << c.uri;
}

TEST(Addresses, TheOpenerTakesWebMailAndPhoneAddressesOnly) {
    const struct {
        const char* url;
        bool openable;
    } cases[] = {
        {"https://example.com/releases", true},
        {"http://example.com", true},
        {"HTTPS://example.com", true},
        {"mailto:ops@example.com", true},
        {"tel:+4912345", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"kqx://localhost/", false},
        {"ftp://example.com", false},
        {"example.com", false},
        {"", false},
    };
    // The scheme check ignores case, as the HTTPS case shows, while file, javascript, ftp, the
    // page's own kqx scheme and a bare host with no scheme must stay out.
    for (const auto& c : cases) EXPECT_EQ(shell::is_openable_url(c.url), c.openable) << c.url;
}
