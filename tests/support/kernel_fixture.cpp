// The kernel table's rows as test parameters: see kernel_fixture.h.
#include "support/kernel_fixture.h"

void KernelFixture::SetUp() {
  // Saved before the early return and the skip, since GoogleTest runs TearDown after either and it
  // restores this value.
  saved_kernel_ = render_kernel_in_use();
  if (GetParam() == kReferenceLoop) return;
  const RenderKernel& kernel = kRenderKernels[GetParam()];
  const char* missing = nullptr;
  if (!render_kernel_runs_here(kernel, &missing))
    GTEST_SKIP() << "the " << kernel.name << " kernel can't run here: it needs " << missing;
  // A kernel that can run but isn't selected fails the test, rather than letting it run on another
  // kernel.
  ASSERT_EQ(select_render_kernel(kernel.id), 1);
}

void KernelFixture::TearDown() { select_render_kernel(saved_kernel_); }

std::string kernel_row_name(const ::testing::TestParamInfo<int>& info) {
  return info.param == kReferenceLoop ? "reference" : kRenderKernels[info.param].name;
}
