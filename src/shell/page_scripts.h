#pragma once
// The plug-ins' page scripts, added to every page of the window at document start.

namespace shell::page_scripts {

extern const char* const drag_regions;
extern const char* const opener;
extern const char* const dialogs;

}  // namespace shell::page_scripts
