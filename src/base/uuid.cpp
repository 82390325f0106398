/*
 * Creates, parses, explains and prints 16-byte UUIDs. new_v4 fills the bytes from getrandom, and
 * new_v5 takes them from an OpenSSL SHA-1 digest; both then stamp the version and variant bits
 * with set_version. parse strips braces or the urn:uuid: prefix with body_of and hands the digits
 * to parse_digits. parse_failure splits the text the same way and reports the first problem it
 * finds, in this order: a bad character, a length, the hyphen count, then a group length.
 * to_string writes lower-case hyphenated text.
 */
#include "base/uuid.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The digits per hyphen-separated group: 8 + 4 + 4 + 4 + 12 = 32.
constexpr std::size_t kGroupLengths[] = {8, 4, 4, 4, 12};
constexpr std::string_view kUrnPrefix = "urn:uuid:";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads 32 hexadecimal digits, skipping the hyphens at the given positions.
std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated) {
    Uuid id;
    std::size_t digit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In the 36-character form, hyphens stand at 8, 13, 18 and 23.
        if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = hex_value(text[i]);
        if (value < 0) return std::nullopt;
        // Two digits fill each byte. "3f" gives 0x03 after the first digit, then (0x03 << 4) | 0xF
        // = 0x3F. Callers pass only 32 or 36 characters, which keeps digit below 32.
        id.bytes[digit / 2] = static_cast<std::uint8_t>(id.bytes[digit / 2] << 4 | value);
        ++digit;
    }
    return id;
}

void set_version(Uuid& id, std::uint8_t version) {
    // The version goes in the upper nibble of byte 6, and the lower nibble is kept.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | (version << 4));
    // Sets the top two bits of byte 8 to 10 and keeps the other six.
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
}

// The hyphenated text inside the braced and URN forms, and where it starts.
struct Body {
    std::string_view text;
    std::size_t offset;
    bool wrapped;
};

Body body_of(std::string_view text) {
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
        return {text.substr(1, text.size() - 2), 1, true};
    if (text.starts_with(kUrnPrefix)) return {text.substr(kUrnPrefix.size()), kUrnPrefix.size(), true};
    return {text, 0, false};
}

}  // namespace

Uuid Uuid::new_v4() {
    Uuid id;
    std::size_t filled = 0;
    while (filled < id.bytes.size()) {
        // Loops because getrandom may return fewer bytes than asked; an EINTR interruption is
        // simply retried.
        const ssize_t got = getrandom(id.bytes.data() + filled, id.bytes.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (errno != EINTR) {
            // No kernel random source at all: nothing sensible can be made of ids then.
            std::perror("getrandom");
            std::abort();
        }
    }
    set_version(id, 4);
    return id;
}

Uuid Uuid::new_v5(const Uuid& namespace_id, std::string_view name) {
    // The hash input is the 16 namespace bytes followed by the name bytes.
    std::string input(namespace_id.bytes.begin(), namespace_id.bytes.end());
    input += name;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_length = 0;
    EVP_Digest(input.data(), input.size(), digest, &digest_length, EVP_sha1(), nullptr);
    Uuid id;
    // Keeps the first 16 of the 20 digest bytes.
    std::memcpy(id.bytes.data(), digest, id.bytes.size());
    set_version(id, 5);
    return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // A 32-character text is tried only as plain digits, never as the braced or URN form.
    if (text.size() == 32) return parse_digits(text, false);
    const Body body = body_of(text);
    // The braced and URN forms must wrap exactly the 36-character hyphenated form.
    if (body.text.size() != 36) return std::nullopt;
    return parse_digits(body.text, true);
}

std::string Uuid::parse_failure(std::string_view text) {
    const Body body = body_of(text);
    std::size_t hyphens = 0;
    std::size_t group_ends[5] = {};
    for (std::size_t i = 0; i < body.text.size(); ++i) {
        const auto c = static_cast<unsigned char>(body.text[i]);
        if (c == '-') {
            // Records where the first four hyphens are; any further hyphens are only counted.
            if (hyphens < 4) group_ends[hyphens] = i;
            ++hyphens;
            continue;
        }
        if (hex_value(static_cast<char>(c)) >= 0) continue;
        // Name the whole character when it is a multi-byte one.
        std::size_t length = 1;
        // Takes the character's length from its lead byte so the message shows the whole
        // character; substr clamps it at the end of the text.
        if (c >= 0xf0) length = 4;
        else if (c >= 0xe0) length = 3;
        else if (c >= 0xc0) length = 2;
        // The position is 1-based in the whole text: a bad first digit inside "{...}" is reported
        // at 2.
        return "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `" +
               std::string(body.text.substr(i, length)) + "` at " + std::to_string(body.offset + i + 1);
    }
    // Only an unwrapped text without hyphens counts as the simple format; a wrapped text falls
    // through to the group-count message.
    if (hyphens == 0 && !body.wrapped)
        return "invalid length: expected length 32 for simple format, found " + std::to_string(text.size());
    if (hyphens != 4) return "invalid group count: expected 5, found " + std::to_string(hyphens + 1);
    // The last group ends where the body ends.
    group_ends[4] = body.text.size();
    for (std::size_t group = 0; group < 5; ++group) {
        const std::size_t start = group == 0 ? 0 : group_ends[group - 1] + 1;
        const std::size_t length = group_ends[group] - start;
        if (length != kGroupLengths[group])
            return "invalid group length in group " + std::to_string(group) + ": expected " +
                   std::to_string(kGroupLengths[group]) + ", found " + std::to_string(length);
    }
    // Reached when none of the checks above finds a problem.
    return "failed to parse a UUID";
}

std::string Uuid::to_string() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(36, '-');
    std::size_t position = 0;
    for (const std::uint8_t byte : bytes) {
        // Skips the hyphen positions that the constructor already filled.
        if (position == 8 || position == 13 || position == 18 || position == 23) ++position;
        text[position++] = kDigits[byte >> 4];
        text[position++] = kDigits[byte & 0xf];
    }
    return text;
}
