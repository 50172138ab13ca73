// The one viewer window: a double-buffered GLUT window that shows the source
// picture, or the lit relief while the left button is held, pixel for pixel
// from its bottom-left corner. How a frame is drawn is display.cpp's part.
#include "viewer/window.h"

#include <cstdio>
#include <cstdlib>

#include <GL/freeglut.h>
#include <GL/glx.h>

#include "base/viewer_state.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "viewer/display.h"

void init_toolkit() {
  if (glutGet(GLUT_INIT_STATE)) return;
  // The toolkit gets only the program name: the picture path must never be
  // taken for one of its options.
  char program[] = "embossa";
  char* toolkit_argv[] = {program, nullptr};
  int toolkit_argc = 1;
  glutInit(&toolkit_argc, toolkit_argv);
}

void create_viewer_window(const char* path) {
  init_toolkit();
  char title[kPathMax + 1 + 16];
  std::snprintf(title, sizeof title, "%s - Embossa", path);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
  glutCreateWindow(title);
  glutDisplayFunc(on_display);
  glutReshapeFunc(on_reshape);
  glutMouseFunc(on_mouse);
  glutMotionFunc(on_motion);
  glutKeyboardFunc(on_key);
  glutSpecialFunc(on_special_key);
  glutWindowStatusFunc(on_window_status);
  build_menus();
  init_view();
}

[[noreturn]] void open_viewer_window(const char* path) {
  create_viewer_window(path);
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

void init_view() {
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  start_display();
  glutReshapeWindow(viewer.image_width, viewer.image_height);
  glutSwapBuffers();
}

void on_reshape(int width, int height) {
  if (height == 0) height = 1;
  viewer.window_width = width;
  viewer.window_height = height;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A minimised window reports width 0; any projection will do until the next
  // reshape, as long as it is not degenerate.
  const double w = width > 0 ? width : 1;
  const double h = height;
  if (w > h)
    glOrtho(0.0, kShortSideUnits * w / h, 0.0, kShortSideUnits, -1.0, 1.0);
  else
    glOrtho(0.0, kShortSideUnits, 0.0, kShortSideUnits * h / w, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT);
  glutSwapBuffers();
  glClear(GL_COLOR_BUFFER_BIT);
  display_lost();
}

void on_display() { draw_frame(); }

// Another window came over this one or went away: what it covered is put
// back from the back buffer.
void on_window_status(int state) {
  (void)state;
  display_uncovered();
}

static void move_light(int x, int y) {
  viewer.light_x = x;
  viewer.light_y = viewer.window_height - y;
}

void on_mouse(int button, int state, int x, int y) {
  if (button != GLUT_LEFT_BUTTON) return;
  move_light(x, y);
  viewer.dragging = state == GLUT_UP ? 0 : 1;
  glutPostRedisplay();
}

void on_motion(int x, int y) {
  move_light(x, y);
  glutPostRedisplay();
}
