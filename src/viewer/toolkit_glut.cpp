// GLUT behind ui's toolkit table, and GLUT's key and button codes in ui's
// own.
#include "viewer/toolkit_glut.h"

#include <GL/freeglut.h>

static void start_timer(unsigned int milliseconds, TimerCallback callback, int value) {
  glutTimerFunc(milliseconds, callback, value);
}
static int elapsed_ms() { return glutGet(GLUT_ELAPSED_TIME); }
static void attach_menu_to_right_button() { glutAttachMenu(GLUT_RIGHT_BUTTON); }
static void detach_menu_from_right_button() { glutDetachMenu(GLUT_RIGHT_BUTTON); }
static void full_screen() { glutFullScreen(); }
static int screen_width() { return glutGet(GLUT_SCREEN_WIDTH); }
static int screen_height() { return glutGet(GLUT_SCREEN_HEIGHT); }
static int shift_held() { return (glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0; }

// Whether a pop-up menu is open, as the menu status callback last said.
static int menu_open = 0;
static int menu_in_use() { return menu_open; }

// A menu that closes lets a rebuild that waited for it go ahead, in the
// next frame.
static void on_menu_status(int status, int, int) {
  menu_open = status == GLUT_MENU_IN_USE;
  if (!menu_open) glutPostRedisplay();
}

void watch_menus() { glutMenuStatusFunc(on_menu_status); }

static const Toolkit kGlutToolkit = {
    start_timer,       elapsed_ms,        glutPostRedisplay,
    glutCreateMenu,    glutAddMenuEntry,  glutAddSubMenu,
    glutDestroyMenu,   attach_menu_to_right_button, detach_menu_from_right_button,
    full_screen,       glutReshapeWindow, screen_width,
    screen_height,     shift_held,        menu_in_use,
};

void install_glut_toolkit() { install_toolkit(&kGlutToolkit); }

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
