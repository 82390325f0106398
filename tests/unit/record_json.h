#pragma once
// Reading a record both ways the program does: from file text and from a parsed
// command argument, and writing it both ways.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

#include "json/json.h"

namespace record_json {

// The error text of reading `text` as T from JSON text, or "<read>" when it reads.
template <class T>
std::string text_error(std::string_view text) {
    auto read = json::from_text<T>(text);
    return read ? "<read>" : read.error().text();
}

// The same for the text parsed into a value first, as a command argument arrives.
template <class T>
std::string value_error(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return "<unparsable: " + value.error().text() + ">";
    auto read = json::from_value<T>(*value);
    return read ? "<read>" : read.error().text();
}

// The message without its " at line L column C" ending; "<no position>" when there is none.
inline std::string without_position(const std::string& text) {
    static const std::regex position(" at line [0-9]+ column [0-9]+$");
    if (!std::regex_search(text, position)) return "<no position> " + text;
    return std::regex_replace(text, position, "");
}

// Expects the same failure both ways: with a position from text, without from a value.
template <class T>
void expect_error(std::string_view text, const std::string& message) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(without_position(text_error<T>(text)), message);
    EXPECT_EQ(value_error<T>(text), message);
}

// Reads the text both ways, expecting both to succeed with the same record.
template <class T>
T read(std::string_view text) {
    SCOPED_TRACE(std::string(text));
    auto from_text = json::from_text<T>(text);
    EXPECT_TRUE(from_text) << from_text.error().text();
    auto value = json::parse(text);
    EXPECT_TRUE(value) << value.error().text();
    auto from_value = json::from_value<T>(*value);
    EXPECT_TRUE(from_value) << from_value.error().text();
    if (!from_text || !from_value) return T{};
    EXPECT_EQ(*from_text, *from_value);
    return *from_text;
}

// Writes the record pretty and compact and reads each back, expecting the same record.
template <class T>
void expect_round_trip(const T& record) {
    for (const std::string& text : {json::to_pretty(record), json::to_compact(record)}) {
        SCOPED_TRACE(text.substr(0, 200));
        EXPECT_EQ(read<T>(text), record);
    }
}

// A default record with one change, without listing every other field.
template <class T, class Change>
T changed(T record, Change change) {
    change(record);
    return record;
}

}  // namespace record_json
