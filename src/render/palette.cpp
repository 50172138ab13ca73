#include "render/palette.h"

int load_palette(int index) { (void)index; return -1; }
