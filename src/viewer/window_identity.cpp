// The window's class, UTF-8 name and icon, set with Xlib on the window
// freeglut made. freeglut asks for the window to be mapped inside
// glutCreateWindow and offers no way in before that, while a window manager
// reads WM_CLASS when it takes the window on, at that request: so where a
// window manager takes the requests, the window is withdrawn and mapped
// again once its properties are set, as ICCCM has clients do to change
// them. Without one the window is simply mapped, and a window manager that
// starts later reads them as it finds the window.
#include "viewer/window_identity.h"

#include <cstring>
#include <vector>

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values
// past U+10FFFF), as _NET_WM_NAME must be.
static bool is_utf8(const unsigned char* text) {
  while (*text) {
    const unsigned char lead = *text;
    const int extra = lead < 0x80 ? 0 : lead < 0xC2 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2
                                      : lead < 0xF5 ? 3 : -1;
    if (extra < 0) return false;
    unsigned long value = extra ? lead & (0x3F >> extra) : lead;
    for (int i = 1; i <= extra; ++i) {
      if ((text[i] & 0xC0) != 0x80) return false;
      value = value << 6 | (text[i] & 0x3F);
    }
    const unsigned long least[] = {0, 0x80, 0x800, 0x10000};
    if (value < least[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
      return false;
    text += 1 + extra;
  }
  return true;
}

static void set_class(Display* display, Window window) {
  char name[] = "embossa";
  char class_name[] = "Embossa";
  XClassHint hint;
  hint.res_name = name;
  hint.res_class = class_name;
  XSetClassHint(display, window, &hint);
}

// The title as UTF-8 for window managers that read it so; WM_NAME, which
// freeglut set, keeps the same bytes for those that don't.
static void set_utf8_names(Display* display, Window window, const char* title) {
  if (!is_utf8(reinterpret_cast<const unsigned char*>(title))) return;
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const int length = static_cast<int>(std::strlen(title));
  const auto* bytes = reinterpret_cast<const unsigned char*>(title);
  for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
    XChangeProperty(display, window, XInternAtom(display, property, False), utf8, 8,
                    PropModeReplace, bytes, length);
}

// Format 32 properties are passed to Xlib as longs, whatever their size.
static void set_icon(Display* display, Window window, const std::vector<unsigned long>& icon) {
  if (icon.empty()) return;
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                  static_cast<int>(icon.size()));
}

// Whether a window manager takes the map requests of the root's children.
static bool window_manager_redirects(Display* display) {
  XWindowAttributes root;
  return XGetWindowAttributes(display, DefaultRootWindow(display), &root) &&
         (root.all_event_masks & SubstructureRedirectMask);
}

void identify_window(const char* title, const std::vector<unsigned long>& icon) {
  Display* display = glXGetCurrentDisplay();
  const Window window = glXGetCurrentDrawable();
  if (!display || !window) return;
  set_class(display, window);
  set_utf8_names(display, window, title);
  set_icon(display, window, icon);
  if (window_manager_redirects(display)) {
    XWithdrawWindow(display, window, DefaultScreen(display));
    XMapWindow(display, window);
  }
  XFlush(display);
}
