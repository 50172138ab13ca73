// The one viewer window: a double-buffered GLUT window that shows the source
// picture, or the lit relief while the left button is held, pixel for pixel
// from its bottom-left corner. How a frame is drawn is display.cpp's part.
#include "viewer/window.h"

#include <cstdio>
#include <cstdlib>

#include <GL/freeglut.h>
#include <GL/glx.h>

#include "startup/startup.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/pointer.h"
#include "ui/viewer_state.h"
#include "ui/zoom.h"
#include "viewer/display.h"
#include "viewer/first_picture.h"
#include "viewer/overlay.h"
#include "viewer/toolkit_glut.h"
#include "viewer/window_identity.h"

void init_toolkit() {
  install_glut_toolkit();
  if (glutGet(GLUT_INIT_STATE)) return;
  // The toolkit gets only the program name: the picture path must never be
  // taken for one of its options.
  char program[] = "embossa";
  char* toolkit_argv[] = {program, nullptr};
  int toolkit_argc = 1;
  glutInit(&toolkit_argc, toolkit_argv);
}

int peek_screen(int* width, int* height) {
  Display* x_display = XOpenDisplay(nullptr);
  if (!x_display) return -1;
  *width = DisplayWidth(x_display, DefaultScreen(x_display));
  *height = DisplayHeight(x_display, DefaultScreen(x_display));
  XCloseDisplay(x_display);
  return 0;
}

static int first_frame_drawn = 0;
static int opening_picture_put = 0;

// Whether the window is to show the source picture as it opened, unzoomed,
// unpanned and not lit: what put_first_picture shows.
static bool shows_opening_source() {
  return viewer.picture_serial == 0 && viewer.view_x == 0 && viewer.view_y == 0 &&
         viewer.view_magnify == 1 && !viewer.dragging && !viewer.persist_image;
}

// The picture put with Xlib ahead of GL's first frame, once: as the window
// is created or, where a window manager maps the window later, as the first
// frame begins.
static void put_opening_picture() {
  if (opening_picture_put || first_frame_drawn || !shows_opening_source()) return;
  opening_picture_put = put_first_picture(viewer.picture.source);
}

// The window opens at the picture's size, so that its first frame is the
// picture's, which is put there at once, ahead of GL's. The menus, which
// take a tenth of a second to build under a software GL, are built once
// GL's first frame is on screen.
void create_viewer_window(const char* path, const std::vector<unsigned long>& icon) {
  init_toolkit();
  glutInitWindowSize(picture_width(viewer), picture_height(viewer));
  char title[kPathMax + 1 + 16];
  std::snprintf(title, sizeof title, "%s - Embossa", path);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
  glutCreateWindow(title);
  identify_window(title, icon);
  put_opening_picture();
  glutDisplayFunc(on_display);
  glutReshapeFunc(on_reshape);
  glutMouseFunc(on_mouse);
  glutMotionFunc(on_motion);
  glutKeyboardFunc(on_key);
  glutSpecialFunc(on_special);
  glutWindowStatusFunc(on_window_status);
  watch_menus();
  init_view();
}

[[noreturn]] void open_viewer_window(const char* path, const std::vector<unsigned long>& icon) {
  create_viewer_window(path, icon);
  glutMainLoop();
  std::exit(0);
}

void process_window_events() { glutMainLoopEvent(); }

void close_viewer_window() { glutExit(); }

// GL finishes the frame; the round trip to the X server then makes sure the
// server has put it in the window.
void wait_for_frame() {
  glFinish();
  XSync(glXGetCurrentDisplay(), False);
}

// The display starts with the first frame (on_display), after the picture
// is put: filling the textures takes longer than putting it.
void init_view() {
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glutReshapeWindow(picture_width(viewer), picture_height(viewer));
}

// Both buffers are made black. Not before the first frame, which draws the
// whole window: a black frame then would only hide the picture already put
// there and hold GL's frame back by a swap.
void on_reshape(int width, int height) {
  if (height == 0) height = 1;
  viewer.window_width = width;
  viewer.window_height = height;
  keep_view_inside();
  glViewport(0, 0, width, height);
  set_overlay_projection(width, height);
  glClear(GL_COLOR_BUFFER_BIT);
  if (first_frame_drawn) {
    glutSwapBuffers();
    glClear(GL_COLOR_BUFFER_BIT);
  }
  display_lost();
}

// Once the first frame is on screen, the relief's textures are made and the
// menus built (no menu can be open yet), and the full-size picture is
// prepared beside the window, for the first zoom to 1:1.
void on_display() {
  put_opening_picture();
  if (!display_started()) start_display();
  draw_frame();
  if (!tk_menu_in_use()) build_stale_menus();
  if (first_frame_drawn) return;
  first_frame_drawn = 1;
  complete_display();
  build_menus();
  prepare_full_size_soon();
}

// Another window came over this one or went away: what it covered is put
// back from the back buffer.
void on_window_status(int state) {
  (void)state;
  display_uncovered();
}

void on_special(int key, int x, int y) {
  const int ui_key = ui_special_key(key);
  if (ui_key != kUiKeyNone) on_special_key(ui_key, x, y);
}

void on_mouse(int button, int state, int x, int y) {
  on_button(ui_button(button), state == GLUT_DOWN, x, y);
}

void on_motion(int x, int y) { on_drag(x, y); }
