// GLUT behind the toolkit calls of toolkit.h.
#include "base/toolkit.h"

#include <GL/freeglut.h>

static_assert(kTkKeyF1 == GLUT_KEY_F1, "the F1 code ui/keys.cpp compares with");

void tk_start_timer(unsigned int milliseconds, TimerCallback callback, int value) {
  glutTimerFunc(milliseconds, callback, value);
}

int tk_elapsed_ms() { return glutGet(GLUT_ELAPSED_TIME); }

void tk_post_redisplay() { glutPostRedisplay(); }

int tk_create_menu(MenuCallback callback) { return glutCreateMenu(callback); }

void tk_add_menu_entry(const char* label, int value) { glutAddMenuEntry(label, value); }

void tk_add_submenu(const char* label, int submenu) { glutAddSubMenu(label, submenu); }

void tk_destroy_menu(int menu) { glutDestroyMenu(menu); }

void tk_attach_menu_to_right_button() { glutAttachMenu(GLUT_RIGHT_BUTTON); }

void tk_full_screen() { glutFullScreen(); }

void tk_reshape_window(int width, int height) { glutReshapeWindow(width, height); }

int tk_screen_width() { return glutGet(GLUT_SCREEN_WIDTH); }

int tk_screen_height() { return glutGet(GLUT_SCREEN_HEIGHT); }
