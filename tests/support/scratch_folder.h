// A fixture whose every test has a scratch folder of its own (test_files.h),
// made before the test and removed with all it holds afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/test_files.h"

class ScratchFolder : public ::testing::Test {
 protected:
  // A fixture that sets up more calls this first, inside
  // ASSERT_NO_FATAL_FAILURE, so that it stops when there is no folder.
  void SetUp() override {
    dir_ = make_scratch_dir();
    ASSERT_FALSE(dir_.empty()) << "no temporary directory";
  }
  void TearDown() override { remove_tree(dir_); }

  // The file or folder called name inside the scratch folder.
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};
