// The viewer's command line: its options and the picture argument.
#pragma once

// Sets the record's fields that the options name and points *picture at the
// picture argument, or at null when there is none. Arguments after "--" are
// never options, so a picture whose name starts with - can follow it.
// Returns 0 when the viewer should go on, 1 after --help or --version
// (printed on standard output), 2 after a usage error (one line on standard
// error).
int parse_viewer_options(int argc, char** argv, const char** picture);
