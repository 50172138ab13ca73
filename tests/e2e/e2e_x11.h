// The private X server of the test program (started before the first test,
// stopped after the last), its windows, their pixels, and input through
// xdotool. Window ids are X window ids.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_pictures.h"
#include "e2e_process.h"

// The private X server's screen, larger than most test pictures.
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1200;

std::string window_name(unsigned long window);
bool window_exists(unsigned long window);
bool window_geometry(unsigned long window, int* x, int* y, int* width, int* height);
// The mapped top-level windows with this exact name.
std::vector<unsigned long> visible_windows(const std::string& name);
// Polls for the one visible window with this name, for up to seconds; gives
// up early when owner ends. Returns 0 and says why on failure.
unsigned long wait_for_window(const std::string& name, const ChildProcess* owner,
                              std::string* why, double seconds = kWaitSeconds);

bool take_screenshot(unsigned long window, ScreenPicture* picture);
// Screenshots 100 ms apart until two agree.
::testing::AssertionResult stable_screenshot(unsigned long window, ScreenPicture* picture);
// Polls until the window is width x height with its top-left corner at the
// screen's.
::testing::AssertionResult wait_for_size(unsigned long window, int width, int height);
// Polls until the window shows exactly expected.
::testing::AssertionResult wait_for_picture(unsigned long window, const ScreenPicture& expected);
// Polls until the window shows exactly expected everywhere but inside
// x0 <= x < x1, y0 <= y < y1, where the overlay may be.
::testing::AssertionResult wait_for_picture_around(unsigned long window, const ScreenPicture& expected,
                                                   int x0, int y0, int x1, int y1);
// Polls until the part of the window inside x0 <= x < x1, y0 <= y < y1
// differs from reference.
::testing::AssertionResult wait_for_difference(unsigned long window, const ScreenPicture& reference,
                                               int x0, int y0, int x1, int y1);

::testing::AssertionResult xdotool(const std::vector<std::string>& args);
// Moves the pointer to (x, y) in the window (window 0: on the screen), then
// runs the xdotool commands in then.
::testing::AssertionResult pointer_then(unsigned long window, int x, int y,
                                        const std::vector<std::string>& then);
// Lets go of mouse buttons that a test left held down.
void release_held_buttons();

// The text the PRIMARY selection's owner hands out as UTF-8 (what a
// selectable label that took the keyboard focus holds); empty when nobody
// owns it or no answer came within a second.
std::string primary_selection();

// A plain white window of the test's own over the screen area x, y, width x
// height, mapped on top of every other; 0 when it can't be made.
unsigned long cover_screen_area(int x, int y, int width, int height);
// Takes such a window away again, uncovering what lay under it.
void remove_cover(unsigned long window);
