#include <gtest/gtest.h>

#include "core/startup.h"
#include "core/viewer_state.h"

TEST(Startup, DefaultsAtStart) {
  EXPECT_EQ(viewer.damping, 256);
  EXPECT_EQ(viewer.light_map_on, 1);
}
