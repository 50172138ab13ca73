// The one way back in for ui's timers: the front end's toolkit hands each
// timer it was asked to start (UiTimer, with its value) to on_timer.
#pragma once

#include "ui/viewer_state.h"

void on_timer(ViewerState& s, int timer, int value);
