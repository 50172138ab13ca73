// embossa: light a photograph as a relief with the mouse.
#include "viewer/viewer_main.h"

int main(int argc, char** argv) { return viewer_main(argc, argv); }
