#pragma once
// Opens web, mail and phone addresses with the desktop's default application.

#include <string_view>

#include <gtk/gtk.h>

#include "shell/shell_ops.h"

namespace shell {

// Only http, https, mailto and tel addresses may leave the program.
[[nodiscard]] bool is_openable_url(std::string_view url);

// Adds "opener|open_url".
void add_opener_ops(ShellOps& ops, GtkWindow* parent);

}  // namespace shell
