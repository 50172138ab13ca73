// A fresh directory under /tmp that serves as the working directory of one
// test, removed with everything in it afterwards.
#pragma once

#include <string>

struct TempWorkdir {
  std::string path;      // the directory made for the test
  std::string previous;  // the working directory to return to
};

// Makes the directory and changes into it; returns 0, or -1 on failure.
int enter_temp_workdir(TempWorkdir& dir);
// Changes back and removes the directory and its contents.
void leave_temp_workdir(TempWorkdir& dir);

// Writes text to a file in the working directory; returns 0 or -1.
int write_text_file(const std::string& name, const std::string& text);
// The whole content of a file, or "<missing>" when it can't be read.
std::string read_text_file(const std::string& name);
int file_exists(const std::string& name);  // 1 also for a dangling link
