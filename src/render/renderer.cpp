#include "render/renderer.h"

void render_relief() {}
void render_relief_reference() {}
