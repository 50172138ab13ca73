// Runs embossa-render's entry point in the test process, as the program
// would run with these arguments.
#pragma once

#include <string>
#include <vector>

struct RenderRun {
  int status;
  std::string out;  // standard output
  std::string err;  // standard error
};

// args are the arguments after the program name. What the run prints is
// kept.
RenderRun run_render(std::vector<std::string> args);

// The same, with standard output and error left where they are.
int run_render_uncaptured(std::vector<std::string> args);
