#pragma once
// 128-bit identifiers of projects and traces: random (version 4) for new ones, name-based
// (version 5) where the same input must always give the same id.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A random version-4 id from the operating system's random source.
    static Uuid new_v4();
    // A version-5 id: the SHA-1 of the namespace id and the name.
    static Uuid new_v5(const Uuid& namespace_id, std::string_view name);

    // Accepts the hyphenated form (either case), 32 digits without hyphens, the braced
    // form and the "urn:uuid:" form.
    static std::optional<Uuid> parse(std::string_view text);
    // Why parse rejects the text, such as "invalid group count: expected 5, found 2".
    static std::string parse_failure(std::string_view text);

    // 36 lower-case characters, hyphenated.
    std::string to_string() const;

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;
};
