// Channel references and the rule that a channel dies with its document.
#include <gtest/gtest.h>

#include "shell/page_channels.h"

namespace {

// Sends only queue work for the main loop, which these tests never run, so the view is
// never touched: any non-null pointer stands for a live view.
WebKitWebView* live_view() {
    static int stand_in;
    return reinterpret_cast<WebKitWebView*>(&stand_in);
}

}  // namespace

TEST(PageChannels, ReferencesOutsideThePagesIdRangeNameNoChannel) {
    const auto hub = std::make_shared<shell::ChannelHub>(live_view());
    EXPECT_EQ(hub->open(0), nullptr);
    EXPECT_EQ(hub->open(-1), nullptr);
    EXPECT_EQ(hub->open(shell::max_channel_id + 1), nullptr);
    EXPECT_NE(hub->open(1), nullptr);
    EXPECT_NE(hub->open(shell::max_channel_id), nullptr);
}

TEST(PageChannels, SendsFailOnceTheDocumentOrTheViewIsGone) {
    const auto hub = std::make_shared<shell::ChannelHub>(live_view());
    const auto before_reload = hub->open(7);
    EXPECT_TRUE(before_reload->send("{\"event\":\"stopped\"}"));
    hub->new_document();
    EXPECT_FALSE(before_reload->send("{}")) << "a channel of the old document";
    const auto after_reload = hub->open(7);
    EXPECT_TRUE(after_reload->send("{}"));
    hub->detach_view();
    EXPECT_FALSE(after_reload->send("{}"));
}

TEST(PageChannels, SendsFailOnceTheShellIsGone) {
    auto hub = std::make_shared<shell::ChannelHub>(live_view());
    const auto channel = hub->open(3);
    hub.reset();
    EXPECT_FALSE(channel->send("{}"));
}
