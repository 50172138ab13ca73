// The whole embossa program: start-up, then the window's main loop.
#pragma once

int viewer_main(int argc, char** argv);  // returns only when start-up fails: -1
