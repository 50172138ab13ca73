// The light follows the mouse: what the window shows during a drag is, pixel
// for pixel, what embossa-render writes for the same light position.
#include <string>

#include "e2e_harness.h"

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
    Picture relief;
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
