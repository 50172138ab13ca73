// The viewer's single state record; its start-up values are the member
// initialisers in viewer_state.h.
#include "base/viewer_state.h"

ViewerState viewer;
