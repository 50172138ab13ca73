// EMBOSSA_KERNEL: a kernel picked by name for both programs, refused with the
// kernels this processor runs when it names none of them or one it can't run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/failure.h"
#include "render/renderer.h"

namespace {

// Each test sets the variable and leaves the automatic choice behind.
class KernelVariable : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv(kKernelVariable);
    select_render_kernel(kRenderKernelAuto);
  }

  // The kernels this processor runs, as the refusal lists them.
  static std::string runnable() {
    std::string list;
    for (const RenderKernel& kernel : kRenderKernels) {
      const char* missing = nullptr;
      if (!render_kernel_runs_here(kernel, &missing)) continue;
      list += (list.empty() ? "" : ", ") + std::string(kernel.name);
    }
    return list;
  }
};

}  // namespace

TEST_F(KernelVariable, UnsetLeavesTheChoiceAsItWas) {
  unsetenv(kKernelVariable);
  const int before = render_kernel_in_use();
  Failure why;
  EXPECT_TRUE(select_kernel_from_environment(&why));
  EXPECT_EQ(why.count, 0);
  EXPECT_EQ(render_kernel_in_use(), before);
}

TEST_F(KernelVariable, EveryKernelThisProcessorRunsCanBeNamed) {
  for (const RenderKernel& kernel : kRenderKernels) {
    SCOPED_TRACE(kernel.name);
    const char* missing = nullptr;
    setenv(kKernelVariable, kernel.name, 1);
    Failure why;
    if (render_kernel_runs_here(kernel, &missing)) {
      EXPECT_TRUE(select_kernel_from_environment(&why));
      EXPECT_EQ(render_kernel_in_use(), kernel.id);
    } else {
      EXPECT_FALSE(select_kernel_from_environment(&why));
      char line[kReasonMax];
      describe_failure(why, line, sizeof line);
      EXPECT_EQ(std::string(line), std::string(kKernelVariable) + "=" + kernel.name +
                                       ": this processor can't run that kernel (it lacks " +
                                       missing + "); it runs " + runnable());
    }
  }
}

TEST_F(KernelVariable, AnUnknownNameIsRefusedWithTheKernelsThatRun) {
  for (const char* name : {"avx1024", "", "AVX2", "portable "}) {
    SCOPED_TRACE(name);
    setenv(kKernelVariable, name, 1);
    const int before = render_kernel_in_use();
    Failure why;
    EXPECT_FALSE(select_kernel_from_environment(&why));
    char line[kReasonMax];
    describe_failure(why, line, sizeof line);
    EXPECT_EQ(std::string(line), std::string(kKernelVariable) + "=" + name +
                                     ": no such kernel; this processor runs " + runnable());
    EXPECT_EQ(render_kernel_in_use(), before);
  }
}
