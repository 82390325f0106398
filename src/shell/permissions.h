#pragma once
// The shell operations the page may call. An operation is named "<group>|<operation>",
// for example "window|set_size"; everything not in the list is refused.

#include <string_view>
#include <vector>

namespace shell {

// Every granted operation, grouped as the shell groups them.
const std::vector<std::string_view>& permitted_operations();

[[nodiscard]] bool is_permitted(std::string_view operation);

}  // namespace shell
