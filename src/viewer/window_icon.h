// The window's icon: the program's own icon, in every size the icon theme
// folder holds, as the window manager's _NET_WM_ICON property wants it.
#pragma once

#include <vector>

// For each readable colour icon hicolor_dir/SIZE/apps/embossa.png, smallest
// first: its width, its height, then a value a pixel, 0xAARRGGBB, top row
// first. Empty when there is none; an icon that can't be read is left out.
std::vector<unsigned long> icon_property(const char* hicolor_dir);

// The same for the running program's icons: the installed ones
// (../share/icons/hicolor from its folder), or, for a build tree's program,
// those the build drew beside it. Empty when there are none.
std::vector<unsigned long> program_icon_property();
