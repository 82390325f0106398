#pragma once
// A command's name and argument keys, as the command table lists them.

#include <array>
#include <string_view>

namespace commands {

// A command as the command table lists it: its name and the keys of its arguments, in the
// order its body reads them (unused places empty).
struct CommandSignature {
    std::string_view name;
    std::array<std::string_view, 5> arguments{};
};

}  // namespace commands
