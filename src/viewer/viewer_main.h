// The whole embossa program: start-up, then the window's main loop.
#pragma once

// Returns 0 after --help or --version, 2 after a usage error, -1 when
// start-up fails; otherwise it never returns.
int viewer_main(int argc, char** argv);
