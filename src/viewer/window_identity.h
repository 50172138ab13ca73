// What the window manager learns about the viewer's window beyond its
// title: its class, its name in UTF-8 and its icon.
#pragma once

#include <vector>

// Sets WM_CLASS ("embossa", "Embossa"), _NET_WM_NAME (title, when it is
// UTF-8) and _NET_WM_ICON (icon, as program_icon_property gives it; left
// unset when empty) on the window whose GL context is current, right after
// the toolkit created it.
void identify_window(const char* title, const std::vector<unsigned long>& icon);
