#pragma once
// Native file and message dialogs. None blocks the page: each answers when the user closes it.

#include <gtk/gtk.h>

#include "shell/shell_ops.h"

namespace shell {

// Adds "dialog|open", "dialog|save" and "dialog|message" for dialogs over the window.
void add_dialog_ops(ShellOps& ops, GtkWindow* parent);

}  // namespace shell
