// Child processes, program files and polling for the end-to-end tests; the
// file helpers are the unit tests' own (support/test_files.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_files.h"

using Clock = std::chrono::steady_clock;

// Every wait polls until this many seconds have passed, then fails with what
// it last saw.
constexpr double kWaitSeconds = 10.0;

Clock::time_point deadline_after(double seconds);
void pause_ms(int milliseconds);  // between two polls

// Copies a program file, keeping it executable.
bool copy_program(const std::string& from, const std::string& to);
// Polls until the file at path holds exactly bytes.
::testing::AssertionResult wait_for_file(const std::string& path, const std::string& bytes);
// Polls until the file at path is size bytes long.
::testing::AssertionResult wait_for_file_size(const std::string& path, long size);
// Polls, for up to a minute, until a recording's .path file holds something:
// the viewer encodes a recording in the background and writes its .path
// after the video.
::testing::AssertionResult wait_for_saved_recording(const std::string& path_file);

// The harness's own temporary directory, removed when the test program ends.
std::string harness_dir();

struct ChildProcess {
  pid_t pid = -1;
  std::string stdout_path;
  std::string stderr_path;
  int status = 0;  // the waitpid status, once reaped
  bool reaped = false;
};

// Child processes, run in dir with stdin fed from stdin_text, stdout and
// stderr kept in files of the harness; they inherit DISPLAY.
bool start_process(const std::vector<std::string>& argv, const std::string& dir,
                   const std::string& stdin_text, ChildProcess* child);
bool wait_for_exit(ChildProcess* child, double seconds);
bool has_ended(const ChildProcess& child);  // without reaping it
void stop_process(ChildProcess* child);     // SIGKILL unless reaped, then reap
std::string describe_status(int status);
std::string child_stdout(const ChildProcess& child);
std::string child_stderr(const ChildProcess& child);
// Runs a program in dir to its end, within seconds; fails only when it
// can't be started or is still running then (it is killed). child keeps
// its status and output for the caller to check.
::testing::AssertionResult run_to_end(const std::vector<std::string>& argv,
                                      const std::string& dir, double seconds,
                                      ChildProcess* child);
// Runs a program in dir to its end, within kWaitSeconds; fails unless it
// ends with status 0.
::testing::AssertionResult run_program(const std::vector<std::string>& argv,
                                       const std::string& dir);
// In a forked child before exec: the kernel sends signal_number when the
// test program dies, so no child outlives it.
void bind_to_parent(pid_t parent, int signal_number);
