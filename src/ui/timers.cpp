// ui's timers, each to the module that started it.
#include "ui/timers.h"

#include "ui/messages.h"
#include "ui/recording.h"
#include "ui/zoom.h"

// Passes each expired timer to its module through a table indexed by UiTimer, so the table's order
// must match the enum's. Only the message handler uses the value.
static void on_message(ViewerState& s, int redraw_on_expiry) {
  on_message_timer(s, redraw_on_expiry);
}
static void on_ticker(ViewerState& s, int) { on_ticker_timer(s); }
static void on_zoom(ViewerState& s, int) { on_zoom_timer(s); }
static void on_recording(ViewerState& s, int) { on_recording_timer(s); }

// By UiTimer.
static void (*const kTimerHandlers[kUiTimerCount])(ViewerState& s, int value) = {
    on_message,
    on_ticker,
    on_zoom,
    on_recording,
};

// A code outside the table is ignored.
void on_timer(ViewerState& s, int timer, int value) {
  if (timer >= 0 && timer < kUiTimerCount) kTimerHandlers[timer](s, value);
}
