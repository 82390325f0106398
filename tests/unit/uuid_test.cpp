// Reading every text form of an id, the failure reasons, and generating ids.
#include <set>

#include <gtest/gtest.h>

#include "base/uuid.h"

namespace {

// The lowercase hyphenated form that every accepted text form must print back as.
constexpr std::string_view kLower = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";

// Upper case, 32 bare digits, braces and a urn:uuid: prefix all parse to the same id, and
// to_string always gives the lowercase hyphenated form.
TEST(Uuid, AcceptedTextForms) {
    const std::string_view forms[] = {
        "6f9619ff-8b86-d011-b42d-00cf4fc964ff",
        "6F9619FF-8B86-D011-B42D-00CF4FC964FF",
        "6f9619ff8b86d011b42d00cf4fc964ff",
        "{6f9619ff-8b86-d011-b42d-00cf4fc964ff}",
        "urn:uuid:6F9619FF-8b86-d011-b42d-00cf4fc964ff",
    };
    for (const auto form : forms) {
        const auto id = Uuid::parse(form);
        ASSERT_TRUE(id.has_value()) << form;
        EXPECT_EQ(id->to_string(), kLower) << form;
    }
}

// parse_failure gives the reason for a rejection. Text without hyphens is checked against length
// 32, then group count, then group length by 0-based group index. A bad character's position
// counts bytes from 1: "urn:uuid:" is 9 bytes plus 35 before the `g`, so it is at 45. The two-byte
// `é` is reported whole.
TEST(Uuid, RejectionReasons) {
    struct Case {
        std::string_view text;
        std::string_view reason;
    };
    const Case cases[] = {
        {"", "invalid length: expected length 32 for simple format, found 0"},
        {"abc", "invalid length: expected length 32 for simple format, found 3"},
        {"6f9619ff-8b86", "invalid group count: expected 5, found 2"},
        {"6f9619ff-8b86-d011-b42d-00cf4fc964ff-00", "invalid group count: expected 5, found 6"},
        {"6f9619ff8-b86-d011-b42d-00cf4fc964ff", "invalid group length in group 0: expected 8, found 9"},
        {"6f9619ff-8b86-d011-b42d-00cf4fc964f", "invalid group length in group 4: expected 12, found 11"},
        {"x6f9619ff-8b86-d011-b42d-00cf4fc964f",
         "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `x` at 1"},
        {"urn:uuid:6f9619ff-8b86-d011-b42d-00cf4fc964fg",
         "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `g` at 45"},
        {"{6f9619ff-8b86-d011-b42d-00cf4fc964ff",
         "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `{` at 1"},
        {"6f9619ff-8b86-d011-b42d-00cf4fc964\xc3\xa9",
         "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `\xc3\xa9` at "
         "35"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Uuid::parse(c.text).has_value()) << c.text;
        EXPECT_EQ(Uuid::parse_failure(c.text), c.reason) << c.text;
    }
}

// In every random id, position 14 is the version digit 4 and position 19 is one of 8, 9, a or b.
// All 1000 ids must differ, which the set's size checks.
TEST(Uuid, RandomIdsAreVersion4AndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::new_v4();
        const std::string text = id.to_string();
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

// new_v5 gives the same id for the same namespace and name, and different names give different
// ids.
TEST(Uuid, NameBasedIdsAreStable) {
    // The DNS namespace and "python.org": a published version-5 example.
    const auto dns = Uuid::parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    ASSERT_TRUE(dns.has_value());
    EXPECT_EQ(Uuid::new_v5(*dns, "python.org").to_string(), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
    EXPECT_NE(Uuid::new_v5(*dns, "a"), Uuid::new_v5(*dns, "b"));
}

}  // namespace
