// The viewer's pop-up menus, found as the toolkit's own menu windows and
// clicked through entry by entry.
#include "e2e_menus.h"

#include <string>

#include "e2e_process.h"

constexpr char kMenuName[] = "freeglut menu";
constexpr int kMenuBorder = 2;
constexpr int kMenuEntryHeight = 25;

static bool menu_geometry(unsigned long window, MenuWindow* menu) {
  menu->window = window;
  return window_geometry(window, &menu->x, &menu->y, &menu->width, &menu->height);
}

// A new menu window: one that is open now and not among those given.
static ::testing::AssertionResult wait_for_new_menu(const std::vector<unsigned long>& known,
                                                    MenuWindow* menu) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  for (;;) {
    for (unsigned long window : visible_windows(kMenuName)) {
      bool seen = false;
      for (unsigned long old : known) seen = seen || old == window;
      if (!seen && menu_geometry(window, menu)) return ::testing::AssertionSuccess();
    }
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure() << "no menu opened within " << kWaitSeconds << " s";
    pause_ms(10);
  }
}

static int entry_centre_y(const MenuWindow& menu, int entry) {
  return menu.y + kMenuBorder + kMenuEntryHeight * entry + kMenuEntryHeight / 2;
}

// The entry under the pointer is drawn on white; its left edge carries no text.
static bool entry_highlighted(const MenuWindow& menu, int entry) {
  ScreenPicture shot;
  if (!take_screenshot(menu.window, &shot)) return false;
  const int y = kMenuBorder + kMenuEntryHeight * entry + 2;
  if (y >= shot.height) return false;
  const std::uint8_t* pixel = &shot.rgb[(static_cast<size_t>(y) * shot.width + 3) * 3];
  return pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
}

// A menu ignores the pointer until it moves inside, and takes a click only on
// the entry it has highlighted.
static ::testing::AssertionResult hover_entry(const MenuWindow& menu, int entry) {
  const ::testing::AssertionResult moved =
      pointer_then(0, menu.x + menu.width / 3, entry_centre_y(menu, entry), {});
  if (!moved) return moved;
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  while (!entry_highlighted(menu, entry)) {
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure() << "menu entry " << entry << " is not highlighted";
    pause_ms(10);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult open_menu(unsigned long window, int x, int y,
                                     MenuWindow* menu) {
  const std::vector<unsigned long> known = visible_windows(kMenuName);
  const ::testing::AssertionResult clicked = pointer_then(window, x, y, {"click", "3"});
  if (!clicked) return clicked;
  return wait_for_new_menu(known, menu);
}

::testing::AssertionResult open_submenu(const MenuWindow& menu, int entry,
                                        MenuWindow* submenu) {
  const std::vector<unsigned long> known = visible_windows(kMenuName);
  const ::testing::AssertionResult hovered = hover_entry(menu, entry);
  if (!hovered) return hovered;
  return wait_for_new_menu(known, submenu);
}

::testing::AssertionResult choose_entry(const MenuWindow& menu, int entry) {
  const ::testing::AssertionResult hovered = hover_entry(menu, entry);
  if (!hovered) return hovered;
  const ::testing::AssertionResult clicked = xdotool({"click", "1"});
  if (!clicked) return clicked;
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  while (!visible_windows(kMenuName).empty()) {
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure() << "the menu is still open after the click";
    pause_ms(10);
  }
  return ::testing::AssertionSuccess();
}

// Opened near the window's top-left corner, the menu and two levels of
// submenus fit on the screen.
::testing::AssertionResult choose_from_menu(unsigned long window,
                                            const std::vector<int>& entries) {
  MenuWindow menu;
  ::testing::AssertionResult step = open_menu(window, 40, 40, &menu);
  for (size_t i = 0; step && i + 1 < entries.size(); ++i) {
    MenuWindow submenu;
    step = open_submenu(menu, entries[i], &submenu);
    menu = submenu;
  }
  if (step) step = choose_entry(menu, entries.back());
  return step;
}
