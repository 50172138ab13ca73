// The relief renderer: shades every interior pixel of relief_image from the
// height map's slopes and the light position, through the palette.
#pragma once

void render_relief();            // the renderer used for frames
void render_relief_reference();  // the plain per-pixel loop, kept as the reference
