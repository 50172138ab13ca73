// The overlay message near the bottom-left corner and the scrolling ticker.
#pragma once

void show_message(int x, int y, const char* text);  // for 2000 ms, redraw on expiry
void show_message_for(int x, int y, const char* text, unsigned int duration_ms,
                      int redraw_on_expiry);
void on_message_timer(int redraw_on_expiry);
void draw_message();
void toggle_ticker(const char* text, int mode);
void on_ticker_timer(int value);
