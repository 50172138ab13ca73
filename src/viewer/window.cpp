// The one viewer window: a double-buffered GLUT window that shows the source
// picture, or the lit relief while the left button is held, pixel for pixel
// from its bottom-left corner. How a frame is drawn is display.cpp's part.
// GLUT gives its callbacks no pointer of their own, so the window keeps one
// to the state it shows, with everything the window remembers, in one
// object; the callbacks hand the state on to ui.
#include "viewer/window.h"

#include <cstdio>
#include <cstdlib>

#include <GL/freeglut.h>
#include <GL/glx.h>

#include "startup/startup.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/pointer.h"
#include "ui/commands.h"
#include "ui/timers.h"
#include "ui/zoom.h"
#include "viewer/first_picture.h"
#include "viewer/overlay.h"
#include "viewer/toolkit_glut.h"
#include "viewer/window_identity.h"

struct ViewerWindow {
  ViewerState* viewer = nullptr;  // the state shown, the caller's
  Toolkit toolkit{};              // GLUT's calls, which ui reaches through the state
  DisplayMemory display;
  int first_frame_drawn = 0;
  int opening_picture_put = 0;
  int menu_open = 0;  // 1 while a pop-up menu is open, as GLUT last said
};

static ViewerWindow window;

DisplayMemory& window_display() { return window.display; }

static void on_timer_fired(int packed) {
  int timer = 0, value = 0;
  unpack_timer(packed, &timer, &value);
  on_timer(*window.viewer, timer, value);
}

static void start_timer(unsigned int milliseconds, int timer, int value) {
  glutTimerFunc(milliseconds, on_timer_fired, pack_timer(timer, value));
}

template <int Menu>
static void on_menu_chosen(int value) {
  on_menu(*window.viewer, Menu, value);
}

// GLUT's callback for each of ui's menus, by UiMenu.
static void (*const kMenuCallbacks[kUiMenuCount])(int value) = {
    on_menu_chosen<kMenuMain>,   on_menu_chosen<kMenuToggles>, on_menu_chosen<kMenuTransparency>,
    on_menu_chosen<kMenuDamping>, on_menu_chosen<kMenuFormat>, on_menu_chosen<kMenuQuality>,
    on_menu_chosen<kMenuView>,   on_menu_chosen<kMenuHelp>,
};

static int create_menu(int menu) { return glutCreateMenu(kMenuCallbacks[menu]); }

static int menu_in_use() { return window.menu_open; }

// A menu that closes lets a rebuild that waited for it go ahead, in the
// next frame.
static void on_menu_status(int status, int, int) {
  window.menu_open = status == GLUT_MENU_IN_USE;
  if (!window.menu_open) glutPostRedisplay();
}

void init_toolkit() {
  if (glutGet(GLUT_INIT_STATE)) return;
  // The toolkit gets only the program name: the picture path must never be
  // taken for one of its options.
  char program[] = "embossa";
  char* toolkit_argv[] = {program, nullptr};
  int toolkit_argc = 1;
  glutInit(&toolkit_argc, toolkit_argv);
}

void toolkit_screen_size(int* width, int* height) {
  *width = glutGet(GLUT_SCREEN_WIDTH);
  *height = glutGet(GLUT_SCREEN_HEIGHT);
}

int peek_screen(int* width, int* height) {
  Display* x_display = XOpenDisplay(nullptr);
  if (!x_display) return -1;
  *width = DisplayWidth(x_display, DefaultScreen(x_display));
  *height = DisplayHeight(x_display, DefaultScreen(x_display));
  XCloseDisplay(x_display);
  return 0;
}

// Whether the window is to show the source picture as it opened, unzoomed,
// unpanned and not lit: what put_first_picture shows.
static bool shows_opening_source(const ViewerState& viewer) {
  return viewer.picture_serial == 0 && viewer.view_x == 0 && viewer.view_y == 0 &&
         viewer.view_magnify == 1 && !viewer.dragging && !viewer.persist_image;
}

// The picture put with Xlib ahead of GL's first frame, once: as the window
// is created or, where a window manager maps the window later, as the first
// frame begins.
static void put_opening_picture() {
  if (window.opening_picture_put || window.first_frame_drawn ||
      !shows_opening_source(*window.viewer))
    return;
  window.opening_picture_put = put_first_picture(window.viewer->picture.source);
}

static void on_keyboard(unsigned char key, int x, int y) { on_key(*window.viewer, key, x, y); }

// Closing the window ends the toolkit's loop, and the program then quits as
// Escape does, so that recordings are saved (open_viewer_window).
static void register_callbacks() {
  glutDisplayFunc(on_display);
  glutReshapeFunc(on_reshape);
  glutMouseFunc(on_mouse);
  glutMotionFunc(on_motion);
  glutKeyboardFunc(on_keyboard);
  glutSpecialFunc(on_special);
  glutWindowStatusFunc(on_window_status);
  glutMenuStatusFunc(on_menu_status);
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
}

// The window opens at the picture's size, so that its first frame is the
// picture's, which is put there at once, ahead of GL's. The menus, which
// take a tenth of a second to build under a software GL, are built once
// GL's first frame is on screen.
void create_viewer_window(ViewerState& state, const char* path,
                          const std::vector<unsigned long>& icon) {
  init_toolkit();
  window.viewer = &state;
  window.toolkit = glut_toolkit_calls();
  window.toolkit.start_timer = start_timer;
  window.toolkit.create_menu = create_menu;
  window.toolkit.menu_in_use = menu_in_use;
  state.toolkit = &window.toolkit;
  glutInitWindowSize(picture_width(state), picture_height(state));
  char title[kPathMax + 1 + 16];
  std::snprintf(title, sizeof title, "%s - Embossa", path);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
  glutCreateWindow(title);
  identify_window(title, icon);
  put_opening_picture();
  register_callbacks();
  init_view();
}

[[noreturn]] void open_viewer_window(ViewerState& state, const char* path,
                                     const std::vector<unsigned long>& icon) {
  create_viewer_window(state, path, icon);
  glutMainLoop();
  command_quit(state);
}

void process_window_events() { glutMainLoopEvent(); }

// The next window starts afresh; the state stays its owner's.
void close_viewer_window() {
  glutExit();
  window = ViewerWindow{};
}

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
  glutReshapeWindow(picture_width(*window.viewer), picture_height(*window.viewer));
}

// Both buffers are made black. Not before the first frame, which draws the
// whole window: a black frame then would only hide the picture already put
// there and hold GL's frame back by a swap.
void on_reshape(int width, int height) {
  ViewerState& viewer = *window.viewer;
  if (height == 0) height = 1;
  viewer.window_width = width;
  viewer.window_height = height;
  keep_view_inside(viewer);
  glViewport(0, 0, width, height);
  set_overlay_projection(width, height);
  glClear(GL_COLOR_BUFFER_BIT);
  if (window.first_frame_drawn) {
    glutSwapBuffers();
    glClear(GL_COLOR_BUFFER_BIT);
  }
  display_lost(&window.display);
}

// Once the first frame is on screen, the relief's textures are made and the
// menus built (no menu can be open yet), and the full-size picture is
// prepared beside the window, for the first zoom to 1:1.
void on_display() {
  ViewerState& viewer = *window.viewer;
  put_opening_picture();
  if (!window.display.started) start_display(&window.display, viewer);
  draw_frame(&window.display, viewer);
  if (!window.menu_open) build_stale_menus(viewer);
  if (window.first_frame_drawn) return;
  window.first_frame_drawn = 1;
  complete_display(&window.display, viewer);
  build_menus(viewer);
  prepare_full_size_soon(viewer);
}

// Another window came over this one or went away: what it covered is put
// back from the back buffer.
void on_window_status(int state) {
  (void)state;
  display_uncovered(&window.display);
}

void on_special(int key, int x, int y) {
  const int ui_key = ui_special_key(key);
  if (ui_key != kUiKeyNone) on_special_key(*window.viewer, ui_key, x, y);
}

void on_mouse(int button, int state, int x, int y) {
  on_button(*window.viewer, ui_button(button), state == GLUT_DOWN, x, y);
}

void on_motion(int x, int y) { on_drag(*window.viewer, x, y); }
