// embossa: light a photograph as a relief with the mouse.
#include "core/startup.h"

int main(int argc, char** argv) { return viewer_main(argc, argv); }
