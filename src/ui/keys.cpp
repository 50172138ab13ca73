#include "ui/keys.h"

#include <cstdlib>

void on_key(unsigned char key, int x, int y) { (void)x; (void)y; if (key == 27) std::exit(0); }
void on_special_key(int key, int x, int y) { (void)key; (void)x; (void)y; }
