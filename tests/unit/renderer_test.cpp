// What the relief renderer writes, on small hand-built pictures: the worked
// shading examples, which rows are shaded, the edge columns that borrow from
// the neighbouring rows, the light position left alone, and the blend. Each
// test runs for the reference loop and for every kernel this processor runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/height_map.h"
#include "render/renderer.h"
#include "render/renderer_reference.h"
#include "support/kernel_fixture.h"
#include "support/render_scene.h"

namespace {

// A picture of flat ground at height 7 under the light spot and the grey
// ramp, whose source and relief bytes hold patterns, so that a byte the
// renderer should leave alone shows when it was written.
RenderScene make_picture(int width, int height) {
  RenderScene p = make_render_scene(width, height);
  for (size_t i = 0; i < p.source.size(); ++i) p.source[i] = static_cast<std::uint8_t>(i * 13 + 5);
  std::fill(p.heights.begin(), p.heights.end(), 7);
  fill_light_table(p.table.data());
  p.palette = grey_ramp_palette();
  return p;
}

// Light map, glass off, no blend, a window of 300 rows, the light at 0, 0.
Shading start_shading() {
  Shading shading;
  shading.window_height = 300;
  shading.light_map = 1;
  shading.glass = kGlassOff;
  shading.damping = 256;
  shading.transparency = 0;
  return shading;
}

// Every kernel of the table, and the reference loop.
class Renderer : public KernelFixture {
 protected:
  // Renders p's scene into p's relief.
  void render(RenderScene& p, const Shading& shading) {
    if (GetParam() == kReferenceLoop)
      render_relief_reference(p.view(), shading, p.relief.data());
    else
      render_relief(p.view(), shading, p.relief.data());
  }
};

// The worked examples: a 4 x 4 picture, the pixel in row 1, column 2 (n = 6,
// colour bytes 18..20) with left 4, right 10, below 7, above 7 unless a case
// changes them.
TEST_P(Renderer, WorkedExamples) {
  struct Case {
    const char* name;
    int light_map_on, glass, damping, transparency;
    int left, right, below, above;
    std::uint8_t expected[3];
  };
  const Case cases[] = {
      {"A light map", 1, 1, 256, 0, 4, 10, 7, 7, {229, 229, 229}},
      {"B light map, transparency 30", 1, 1, 256, 30, 4, 10, 7, 7, {175, 190, 236}},
      {"C damping 256", 0, 1, 256, 0, 4, 10, 7, 8, {129, 129, 129}},
      {"D damping 256, glass", 0, 2, 256, 0, 4, 10, 7, 8, {134, 134, 134}},
      {"E damping 0, falling slope", 0, 1, 0, 0, 10, 0, 7, 7, {127, 127, 127}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderScene p = make_picture(4, 4);
    p.heights[5] = static_cast<std::uint8_t>(c.left);
    p.heights[7] = static_cast<std::uint8_t>(c.right);
    p.heights[2] = static_cast<std::uint8_t>(c.below);
    p.heights[10] = static_cast<std::uint8_t>(c.above);
    p.source[18] = 51;
    p.source[19] = 102;
    p.source[20] = 255;
    Shading shading = start_shading();
    shading.light_x = 2;
    shading.light_y = 1;
    shading.light_map = c.light_map_on;
    shading.glass = c.glass;
    shading.damping = c.damping;
    shading.transparency = c.transparency;
    render(p, shading);
    EXPECT_EQ(p.relief[18], c.expected[0]);
    EXPECT_EQ(p.relief[19], c.expected[1]);
    EXPECT_EQ(p.relief[20], c.expected[2]);
    EXPECT_EQ(shading.light_x, 2);
    EXPECT_EQ(shading.light_y, 1);
  }
}

// Rows shaded: 1 .. min(height - 2, window_height + 1); every other byte,
// row padding included, keeps what it held.
TEST_P(Renderer, ShadesOnlyTheRowsInsideThePictureAndTheWindow) {
  struct Case {
    int width, height, window_height;
    int last_row;  // 0: nothing shaded
  };
  const Case cases[] = {
      {5, 1, 300, 0}, {5, 2, 300, 0}, {5, 3, 300, 1},   {100, 100, 10, 11},
      {5, 100, 1, 2}, {7, 40, 38, 38}, {7, 40, 37, 38}, {7, 40, 36, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " window " +
                 std::to_string(c.window_height));
    RenderScene p = make_picture(c.width, c.height);
    const std::vector<std::uint8_t> before = p.relief;
    Shading shading = start_shading();
    shading.window_height = c.window_height;
    shading.light_x = c.width / 2;
    shading.light_y = c.height / 2;
    render(p, shading);
    EXPECT_EQ(last_shaded_row(c.height, c.window_height), c.height < 3 ? c.height - 2 : c.last_row);
    const int stride = p.stride();
    for (int row = 0; row < c.height; ++row) {
      const bool shaded = row >= 1 && row <= c.last_row;
      for (int i = 0; i < stride; ++i) {
        const size_t at = static_cast<size_t>(row) * stride + i;
        if (!shaded || i >= 3 * c.width) {
          ASSERT_EQ(p.relief[at], before[at]) << "row " << row << " byte " << i;
        }
      }
      if (shaded) {
        ASSERT_NE(0, std::memcmp(&p.relief[static_cast<size_t>(row) * stride],
                                 &before[static_cast<size_t>(row) * stride], 3 * c.width))
            << "row " << row << " was not shaded";
      }
    }
  }
}

// A picture one pixel wide: left and below are both the pixel of the row
// below, right and above both the pixel of the row above.
TEST_P(Renderer, EdgeColumnsBorrowFromTheNeighbouringRows) {
  RenderScene p = make_picture(1, 5);
  const std::uint8_t heights[] = {20, 90, 50, 35, 200};
  for (int i = 0; i < 5; ++i) p.heights[i] = heights[i];
  Shading shading = start_shading();
  shading.light_map = 0;
  shading.damping = 128;
  render(p, shading);
  for (int row = 1; row <= 3; ++row) {
    SCOPED_TRACE(row);
    const int slope = heights[row + 1] - heights[row - 1];  // sx and sy alike
    int e = 128 + slope;
    if (e < 0 || e > 511) e = 511;
    const std::uint8_t grey = static_cast<std::uint8_t>(e / 2);  // entry (e + e) / 2
    EXPECT_EQ(p.relief[4 * row], grey);
    EXPECT_EQ(p.relief[4 * row + 2], grey);
  }
}

// Flat ground: the pixel under the light reads the table's centre (entry
// 511), a pixel 256 or more columns away reads the dark rim, as do pixels
// whose indices fall off the table on either side.
TEST_P(Renderer, LightSpotOnFlatGround) {
  RenderScene p = make_picture(700, 5);
  Shading shading = start_shading();
  shading.light_x = 300;
  shading.light_y = 2;
  render(p, shading);
  const auto grey_at = [&](int row, int column) {
    return p.relief[static_cast<size_t>(row) * p.stride() + 3 * column];
  };
  EXPECT_EQ(grey_at(2, 300), 255);  // entry 511
  EXPECT_EQ(grey_at(2, 306), 229);  // entry 458, six columns right
  EXPECT_EQ(grey_at(2, 44), 0);     // 256 columns left: entry 0
  EXPECT_EQ(grey_at(2, 556), 0);    // 256 columns right: entry 0
  EXPECT_EQ(grey_at(2, 699), 0);    // index beyond 511
  EXPECT_EQ(grey_at(2, 0), 0);      // index below 0
  shading.light_y = 100000;
  render(p, shading);
  EXPECT_EQ(grey_at(2, 300), 0);  // row index below 0 reads row 511
  EXPECT_EQ(shading.light_y, 100000);
}

// The light's size scales only its distance: on flat ground a light of
// size 2^k shows at 2^k d columns what the table's own light shows at d,
// for every kernel (a light of another size goes to the plain loop).
TEST_P(Renderer, LightSizeScalesTheDistanceOnly) {
  RenderScene table_light = make_picture(1400, 5);
  Shading shading = start_shading();
  shading.light_x = 700;
  shading.light_y = 2;
  render(table_light, shading);
  const auto grey_at = [](const RenderScene& p, int column) {
    return p.relief[static_cast<size_t>(2) * p.stride() + 3 * column];
  };
  for (int size : {kLightSizeRange.low, 1, 2}) {
    SCOPED_TRACE(size);
    RenderScene sized = make_picture(1400, 5);
    shading.light_size = size;
    render(sized, shading);
    for (int d : {-200, -63, -1, 0, 1, 5, 64, 170}) {
      // Half size: the table's light at 2d shows at d.
      const int column = size >= 0 ? 700 + d * (1 << size) : 700 + d;
      const int table_column = size >= 0 ? 700 + d : 700 + 2 * d;
      if (column < 0 || column >= 1400) continue;
      EXPECT_EQ(grey_at(sized, column), grey_at(table_light, table_column)) << "distance " << d;
    }
  }
  EXPECT_EQ(grey_at(table_light, 700), 255);
}

TEST_P(Renderer, FullTransparencyReproducesTheSource) {
  RenderScene p = make_picture(70, 6);
  for (size_t i = 0; i < p.heights.size(); ++i) p.heights[i] = static_cast<std::uint8_t>(i * 37);
  Shading shading = start_shading();
  shading.light_x = 35;
  shading.light_y = 3;
  shading.transparency = 100;
  for (int light_map_on : {1, 0}) {
    shading.light_map = light_map_on;
    render(p, shading);
    for (int row = 1; row <= 4; ++row)
      for (int i = 0; i < 3 * p.width; ++i) {
        const size_t at = static_cast<size_t>(row) * p.stride() + i;
        ASSERT_EQ(p.relief[at], p.source[at]) << "row " << row << " byte " << i;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Renderer, ::testing::Range(kReferenceLoop, kRenderKernelCount),
                         kernel_row_name);

// The table's rows: distinct ids and names, fastest first down to the
// portable kernel, which every build has and every processor runs.
TEST(RendererKernels, TableEndsWithThePortableKernel) {
  for (int i = 0; i < kRenderKernelCount; ++i) {
    const RenderKernel& kernel = kRenderKernels[i];
    SCOPED_TRACE(kernel.name);
    EXPECT_NE(kernel.id, kRenderKernelAuto);
    EXPECT_EQ(kernel.built != 0, kernel.shade != nullptr);
    EXPECT_GE(kernel.block, 1);
    for (int j = 0; j < i; ++j) {
      EXPECT_NE(kernel.id, kRenderKernels[j].id);
      EXPECT_STRNE(kernel.name, kRenderKernels[j].name);
      EXPECT_LT(kernel.block, kRenderKernels[j].block);
    }
  }
  const RenderKernel& last = kRenderKernels[kRenderKernelCount - 1];
  EXPECT_EQ(last.id, kRenderKernelPortable);
  EXPECT_EQ(last.block, 1);
  const char* missing = nullptr;
  EXPECT_EQ(render_kernel_runs_here(last, &missing), 1);
}

// Selecting a kernel works exactly when it runs here; one that can't run is
// refused and leaves the choice as it was. Automatic is the first that runs.
TEST(RendererKernels, SelectionFollowsWhatTheProcessorRuns) {
  const int saved = render_kernel_in_use();
  int first_that_runs = 0;
  for (int i = kRenderKernelCount - 1; i >= 0; --i) {
    const RenderKernel& kernel = kRenderKernels[i];
    SCOPED_TRACE(kernel.name);
    const char* missing = nullptr;
    const int runs = render_kernel_runs_here(kernel, &missing);
    if (runs) first_that_runs = kernel.id;
    ASSERT_EQ(select_render_kernel(kRenderKernelPortable), 1);
    EXPECT_EQ(select_render_kernel(kernel.id), runs);
    EXPECT_EQ(render_kernel_in_use(), runs ? kernel.id : kRenderKernelPortable);
    if (!runs) {
      EXPECT_GT(std::strlen(missing), 0u);
    }
  }
  ASSERT_EQ(select_render_kernel(kRenderKernelAuto), 1);
  EXPECT_EQ(render_kernel_in_use(), first_that_runs);
  EXPECT_EQ(select_render_kernel(99), 0);
  EXPECT_EQ(render_kernel_in_use(), first_that_runs);
  select_render_kernel(saved);
}

}  // namespace
