// GLUT behind ui's toolkit table, and GLUT's key and button codes in ui's
// own.
#include "viewer/toolkit_glut.h"

#include <GL/freeglut.h>

static int elapsed_ms() { return glutGet(GLUT_ELAPSED_TIME); }
static void attach_menu_to_right_button() { glutAttachMenu(GLUT_RIGHT_BUTTON); }
static void detach_menu_from_right_button() { glutDetachMenu(GLUT_RIGHT_BUTTON); }
static void full_screen() { glutFullScreen(); }
static int screen_width() { return glutGet(GLUT_SCREEN_WIDTH); }
static int screen_height() { return glutGet(GLUT_SCREEN_HEIGHT); }
static int shift_held() { return (glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0; }

Toolkit glut_toolkit_calls() {
  Toolkit calls{};
  calls.elapsed_ms = elapsed_ms;
  calls.post_redisplay = glutPostRedisplay;
  calls.add_menu_entry = glutAddMenuEntry;
  calls.add_submenu = glutAddSubMenu;
  calls.destroy_menu = glutDestroyMenu;
  calls.attach_menu_to_right_button = attach_menu_to_right_button;
  calls.detach_menu_from_right_button = detach_menu_from_right_button;
  calls.full_screen = full_screen;
  calls.reshape_window = glutReshapeWindow;
  calls.screen_width = screen_width;
  calls.screen_height = screen_height;
  calls.shift_held = shift_held;
  return calls;
}

// The timer in the low byte, its value above it.
int pack_timer(int timer, int value) { return timer | value << 8; }

void unpack_timer(int packed, int* timer, int* value) {
  *timer = packed & 0xff;
  *value = packed >> 8;
}

struct CodePair {
  int glut;
  int ui;
};

static const CodePair kSpecialKeys[] = {
    {GLUT_KEY_F1, kUiKeyF1},         {GLUT_KEY_PAGE_UP, kUiKeyPageUp},
    {GLUT_KEY_PAGE_DOWN, kUiKeyPageDown}, {GLUT_KEY_HOME, kUiKeyHome},
    {GLUT_KEY_END, kUiKeyEnd},       {GLUT_KEY_LEFT, kUiKeyLeft},
    {GLUT_KEY_RIGHT, kUiKeyRight},   {GLUT_KEY_UP, kUiKeyUp},
    {GLUT_KEY_DOWN, kUiKeyDown},
};

// freeglut also reports the modifier keys as special keys, before the key
// they modify: they never reach ui. Every other special key not listed
// above reaches it as kUiKeyOther.
static const int kModifierKeys[] = {
    GLUT_KEY_SHIFT_L, GLUT_KEY_SHIFT_R, GLUT_KEY_CTRL_L,  GLUT_KEY_CTRL_R,
    GLUT_KEY_ALT_L,   GLUT_KEY_ALT_R,   GLUT_KEY_SUPER_L, GLUT_KEY_SUPER_R,
};

static const CodePair kButtons[] = {
    {GLUT_LEFT_BUTTON, kUiButtonLeft},
    {GLUT_MIDDLE_BUTTON, kUiButtonMiddle},
    {GLUT_RIGHT_BUTTON, kUiButtonRight},
    {3, kUiButtonWheelUp},  // freeglut reports the wheel's turns as buttons 3 and 4
    {4, kUiButtonWheelDown},
};

template <int N>
static int translate(const CodePair (&pairs)[N], int glut) {
  for (const CodePair& pair : pairs)
    if (pair.glut == glut) return pair.ui;
  return 0;
}

int ui_special_key(int glut_key) {
  for (int modifier : kModifierKeys)
    if (modifier == glut_key) return kUiKeyNone;
  const int ui_key = translate(kSpecialKeys, glut_key);
  return ui_key != kUiKeyNone ? ui_key : kUiKeyOther;
}

int ui_button(int glut_button) { return translate(kButtons, glut_button); }
