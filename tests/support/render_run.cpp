/*
 * Builds an argv from plain strings and calls render_main directly, with or without capturing what
 * it prints.
 */
#include "support/render_run.h"

#include <gtest/gtest.h>

#include "cli/render_cli.h"

int run_render_uncaptured(std::vector<std::string> args) {
  // The name goes in before any pointer is taken, as an insertion can move the strings.
  args.insert(args.begin(), "embossa-render");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  // argv ends in a null pointer that argc doesn't count.
  argv.push_back(nullptr);
  return render_main(static_cast<int>(args.size()), argv.data());
}

RenderRun run_render(std::vector<std::string> args) {
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  RenderRun run;
  run.status = run_render_uncaptured(std::move(args));
  run.out = ::testing::internal::GetCapturedStdout();
  run.err = ::testing::internal::GetCapturedStderr();
  return run;
}
