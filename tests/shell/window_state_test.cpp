// The window-state file: its exact form and what a damaged file gives.
#include <gtest/gtest.h>

#include "shell/window_state.h"

// The file is JSON indented by two spaces, with the ten fields in fixed order and no trailing
// newline. Parsing the formatted text must give the same states back.
TEST(WindowStateFile, WritesTheTenFieldsInOrderPerLabel) {
    const shell::WindowStates states = {{"main", {2200, 1280, -5, 40, 10, 20, true, true, false, false}}};
    EXPECT_EQ(shell::format_window_states(states),
              "{\n"
              "  \"main\": {\n"
              "    \"width\": 2200,\n"
              "    \"height\": 1280,\n"
              "    \"x\": -5,\n"
              "    \"y\": 40,\n"
              "    \"prev_x\": 10,\n"
              "    \"prev_y\": 20,\n"
              "    \"maximized\": true,\n"
              "    \"visible\": true,\n"
              "    \"decorated\": false,\n"
              "    \"fullscreen\": false\n"
              "  }\n"
              "}");
    EXPECT_EQ(shell::parse_window_states(shell::format_window_states(states)), states);
}

TEST(WindowStateFile, AnUnreadableFileGivesNoStates) {
    const char* cases[] = {
        "",
        "not json",
        "[]",
        "{\"main\": {\"width\": 1100}}",
        "{\"main\": {\"width\": -1, \"height\": 640, \"x\": 0, \"y\": 0, \"prev_x\": 0, \"prev_y\": 0, "
        "\"maximized\": false, \"visible\": true, \"decorated\": false, \"fullscreen\": false}}",
    };
    // A damaged file yields an empty set of states. The damage covers empty text, text that is not
    // JSON, a top level that is not an object, missing fields, and a negative width.
    for (const char* text : cases) EXPECT_TRUE(shell::parse_window_states(text).empty()) << text;
}
