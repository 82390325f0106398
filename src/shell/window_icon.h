#pragma once
// The default window icon: the page icon (ui/public/icon.svg) rendered at build time by the
// same renderer as the installed icons, so the launcher and the running window look alike.

#include "shell/app_config.h"

namespace shell {

const WindowIcon& window_icon();

}  // namespace shell
