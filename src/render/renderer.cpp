// The renderer used for every frame of a drag.
#include "render/renderer.h"

void render_relief() { render_relief_reference(); }
