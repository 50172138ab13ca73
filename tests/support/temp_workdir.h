// A scratch directory (test_files.h) that serves as the working directory of
// one test, for code that reads and writes files relative to it.
#pragma once

#include <string>

struct TempWorkdir {
  std::string path;      // the scratch directory
  std::string previous;  // the working directory to return to
};

// Makes the directory and changes into it; returns 0, or -1 on failure.
int enter_temp_workdir(TempWorkdir& dir);
// Changes back and removes the directory and its contents; returns 0, or -1
// when the old working directory could not be entered again.
int leave_temp_workdir(TempWorkdir& dir);
