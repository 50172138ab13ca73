// A fixture parameterised by row of the renderer's kernel table
// (render/kernels/kernel_table.h): each test runs with that row's kernel
// selected, or is skipped with the reason where this build or processor
// can't run it. kReferenceLoop, below the table, selects none, for the tests
// that run the reference loop beside the kernels. The kernel in use before
// is selected again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "render/renderer.h"

constexpr int kReferenceLoop = -1;

class KernelFixture : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  int saved_kernel_ = kRenderKernelAuto;
};

// The name a row's tests take: the kernel's, or "reference".
std::string kernel_row_name(const ::testing::TestParamInfo<int>& info);
