// The page's shell operations: the granted list and what stays refused.
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "shell/permissions.h"

// Operations are "group|name" strings, and the group is everything before the first bar. The
// counts per group add up to 109, the same as the distinct total. A duplicate therefore breaks the
// equality, and an added or dropped operation in any group changes a count.
TEST(Permissions, GrantsTheListedOperationsGroupByGroup) {
    const std::map<std::string, int> expected_per_group = {
        {"app", 8},   {"event", 4},   {"image", 5},   {"menu", 22},  {"path", 8},   {"resources", 1},
        {"tray", 12}, {"webview", 4}, {"window", 37}, {"dialog", 3}, {"opener", 2}, {"window-state", 3},
    };
    std::map<std::string, int> per_group;
    std::set<std::string_view> distinct;
    for (const auto operation : shell::permitted_operations()) {
        per_group[std::string(operation.substr(0, operation.find('|')))]++;
        distinct.insert(operation);
    }
    EXPECT_EQ(per_group, expected_per_group);
    EXPECT_EQ(distinct.size(), 109u);
}

TEST(Permissions, RefusesWhatThePageMustNotDo) {
    const struct {
        const char* operation;
        bool permitted;
    } cases[] = {
        {"window|start_dragging", true},
        {"window|minimize", true},
        {"window|close", true},
        {"window|set_size", true},
        {"window|set_resizable", true},
        {"window|inner_size", true},
        {"window|toggle_maximize", true},
        {"dialog|message", true},
        {"opener|open_url", true},
        {"window|destroy", false},
        {"window|set_title", false},
        {"window|set_min_size", false},
        {"window|set_max_size", false},
        {"window|set_icon", false},
        {"window|set_decorations", false},
        {"fs|read_file", false},
        {"shell|execute", false},
        {"window|close ", false},
        {"WINDOW|close", false},
        {"close", false},
        {"", false},
    };
    // Matching is exact: a trailing space, an upper-case group or a missing group is refused. The
    // window operations that destroy the window or change its title, size limits, icon or
    // decorations stay off the list.
    for (const auto& c : cases) EXPECT_EQ(shell::is_permitted(c.operation), c.permitted) << c.operation;
}
