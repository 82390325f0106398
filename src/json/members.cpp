/*
 * Splits an object's text into member texts and checks or parses a single member's value text.
 * Each call builds its own TextSource and succeeds only when both the read and finish succeed.
 */
#include "json/members.h"

namespace json {

std::optional<std::vector<MemberText>> member_texts(std::string_view object_text) {
    std::vector<MemberText> members;
    TextSource source(object_text);
    if (!source.read_member_texts(members)) return std::nullopt;
    return members;
}

bool check_member_text(std::string_view text) {
    TextSource source(text, 1);
    return source.check_value() && source.finish();
}

Result<Value> parse_member_text(std::string_view text) {
    Value out;
    TextSource source(text, 1);
    if (!source.read_value(out) || !source.finish()) return to_app_error(source.error());
    return out;
}

}  // namespace json
