#include "ui/messages.h"

void show_message(int x, int y, const char* text) { show_message_for(x, y, text, 2000, 1); }
void show_message_for(int x, int y, const char* text, unsigned int duration_ms, int redraw_on_expiry) {
  (void)x; (void)y; (void)text; (void)duration_ms; (void)redraw_on_expiry;
}
void on_message_timer(int redraw_on_expiry) { (void)redraw_on_expiry; }
void draw_message() {}
void toggle_ticker(const char* text, int mode) { (void)text; (void)mode; }
void on_ticker_timer(int value) { (void)value; }
