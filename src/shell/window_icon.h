#pragma once
// The default window icon, drawn like the page icon.

#include "shell/app_config.h"

namespace shell {

// A dark rounded square with two light square brackets and a pulse stroke between them.
WindowIcon draw_window_icon();

}  // namespace shell
