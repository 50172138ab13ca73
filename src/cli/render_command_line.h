// embossa-render's command line, read through the option table: the options
// applied, the names checked, the help laid out and a refused value named.
#pragma once

#include "cli/render_options.h"

// Fills options from argv. Returns 0 when the command line is sound, 1 after
// --help or --version printed what they print, 2 after a one-line message on
// standard error. After "--" every argument is a name.
int parse_render_command_line(int argc, char** argv, RenderOptions* options);
