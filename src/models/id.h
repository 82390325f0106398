#pragma once
// Stand-in for the project-wide UUID type until it lands; same name, so users don't change.

#include <array>
#include <cstdint>

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};
    bool operator==(const Uuid&) const = default;
};
