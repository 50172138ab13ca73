// The viewer's pop-up menus, found as the toolkit's own menu windows and
// clicked through entry by entry. Entries are counted from 0.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "e2e_x11.h"

// A menu window on the screen: entries 25 pixels tall inside a 2-pixel border.
struct MenuWindow {
  unsigned long window = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// Opens the menu of window with a right click at (x, y) in it.
::testing::AssertionResult open_menu(unsigned long window, int x, int y, MenuWindow* menu);
// Hovers entry, which holds a submenu, and finds the submenu.
::testing::AssertionResult open_submenu(const MenuWindow& menu, int entry,
                                        MenuWindow* submenu);
// Hovers entry and clicks it; waits until every menu has closed.
::testing::AssertionResult choose_entry(const MenuWindow& menu, int entry);
// Opens the menu of window and follows entries through the submenus; the
// last one is clicked.
::testing::AssertionResult choose_from_menu(unsigned long window,
                                            const std::vector<int>& entries);
