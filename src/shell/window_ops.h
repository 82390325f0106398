#pragma once
// The window operations of the page, on the application's window.

#include "shell/app_config.h"
#include "shell/main_window.h"
#include "shell/shell_ops.h"

namespace shell {

void add_window_ops(ShellOps& ops, MainWindow& window);

// "app|name", "app|version", "app|identifier".
void add_app_ops(ShellOps& ops, const Identity& identity);

}  // namespace shell
