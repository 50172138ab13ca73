// The light follows the mouse: what the window shows during a drag is, pixel
// for pixel, what embossa-render writes for the same light position.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "e2e_harness.h"
#include "support/expected_texts.h"

using Drag = E2eTest;

TEST_F(Drag, ShowsTheReliefLitFromThePointer) {
  ASSERT_TRUE(open_sample());
  const int height = sample_.height;
  struct Step {
    int x, y;  // window pixels from the top-left corner
  };
  // Pressed at the first point, then moved through the others: the top-left
  // pixel lights from the window's full height, the bottom-right from 1.
  const Step steps[] = {{400, 300}, {0, 0}, {sample_.width - 1, height - 1}, {123, 45}};
  for (const Step& step : steps) {
    SCOPED_TRACE("pointer at " + std::to_string(step.x) + ", " + std::to_string(step.y));
    ScreenPicture relief;
    ASSERT_TRUE(render({"--light", std::to_string(step.x) + "," + std::to_string(height - step.y)},
                       &relief));
    ASSERT_FALSE(is_all_black(relief)) << "a black relief would prove nothing";
    if (&step == steps)
      ASSERT_TRUE(press_left(viewer_, step.x, step.y));
    else
      ASSERT_TRUE(move_pointer(viewer_, step.x, step.y));
    EXPECT_TRUE(wait_for_picture(viewer_.window, relief));
  }
  ASSERT_TRUE(release_left(viewer_));
  EXPECT_TRUE(wait_for_picture(viewer_.window, sample_)) << "the source picture is not back";
}

// Normal-lit mode with the light raised twice and made larger: every frame
// of the drag is embossa-render's normal-lit relief for the same light.
TEST_F(Drag, NormalLitFollowsThePointerAsEmbossaRenderLightsIt) {
  ASSERT_TRUE(open_sample());
  for (const char* key : {"n", "parenright", "parenright", "greater"})
    ASSERT_TRUE(press_key(viewer_, key));
  const int height = sample_.height;
  const int steps[][2] = {{400, 300}, {30, 20}, {sample_.width - 5, height - 9}, {250, 120}};
  for (const auto& step : steps) {
    SCOPED_TRACE("pointer at " + std::to_string(step[0]) + ", " + std::to_string(step[1]));
    ScreenPicture relief;
    ASSERT_TRUE(render({"--normal-lit", "--light-height", "96", "--light-size", "2", "--light",
                        std::to_string(step[0]) + "," + std::to_string(height - step[1])},
                       &relief));
    ASSERT_FALSE(is_all_black(relief)) << "a black relief would prove nothing";
    if (&step == &steps[0])
      ASSERT_TRUE(press_left(viewer_, step[0], step[1]));
    else
      ASSERT_TRUE(move_pointer(viewer_, step[0], step[1]));
    EXPECT_TRUE(wait_for_picture(viewer_.window, relief));
  }
  ASSERT_TRUE(release_left(viewer_));
}

// Without a palette folder anywhere the viewer still opens, after its
// report, and lights the relief through the grey ramp. The programs of the
// build tree would find the copy beside them, so copies of them run from a
// folder that has none.
TEST_F(Drag, WithoutPalettesTheGreyRampLightsTheRelief) {
  ASSERT_EQ(std::remove(path("palette").c_str()), 0);
  ASSERT_EQ(mkdir(path("alone").c_str(), 0755), 0);
  viewer_.program = path("alone/embossa");
  render_program_ = path("alone/embossa-render");
  ASSERT_TRUE(copy_program(EMBOSSA_BIN, viewer_.program));
  ASSERT_TRUE(copy_program(EMBOSSA_RENDER_BIN, render_program_));
  ASSERT_TRUE(open_sample());
  EXPECT_EQ(read_string(viewer_.process.stderr_path), kPaletteMissingReport);
  ScreenPicture relief;
  ASSERT_TRUE(press_and_expect(400, 300, {}, &relief));
  for (size_t i = 0; i + 2 < relief.rgb.size(); i += 3)
    ASSERT_TRUE(relief.rgb[i] == relief.rgb[i + 1] && relief.rgb[i + 1] == relief.rgb[i + 2])
        << "pixel " << i / 3 << " is not grey";
}
