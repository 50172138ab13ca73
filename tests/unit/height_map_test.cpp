// The height map and the light table: luminance values, row padding, the
// light spot's telling entries and symmetries, and the allocation failure.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/sanitizers.h"
#include "base/viewer_state.h"
#include "render/height_map.h"

namespace {

constexpr int kSize = kLightTableSize;

int light(int y, int x) { return viewer.light_table[y * kSize + x]; }

// Builds the table into a block of its own and leaves the state as found.
class LightTable : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = viewer.light_table;
    viewer.light_table = nullptr;
    ASSERT_EQ(build_light_table(), 0);
    ASSERT_NE(viewer.light_table, nullptr);
  }
  void TearDown() override {
    std::free(viewer.light_table);
    viewer.light_table = saved_;
  }
  std::int32_t* saved_ = nullptr;
};

}  // namespace

TEST(Luminance, WeightedSumTruncated) {
  struct Case {
    int r, g, b, expected;
  };
  const Case cases[] = {
      {255, 255, 255, 255}, {255, 0, 0, 76}, {0, 255, 0, 149}, {0, 0, 255, 29},
      {0, 0, 4, 0},         {0, 0, 0, 0},    {128, 128, 128, 128},
      {1, 1, 1, 1},         {0, 0, 9, 1},    {10, 200, 30, 123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rgb " << c.r << "," << c.g << "," << c.b);
    EXPECT_EQ(luminance(c.r, c.g, c.b), c.expected);
  }
}

TEST(Luminance, GreyStaysGrey) {
  for (int g = 0; g < 256; ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(luminance(g, g, g), g);
  }
}

// Width 5 gives rows of 15 bytes padded to 16. The padding holds white, the
// pixels hold dark values, and bytes past the map's end must stay untouched.
TEST(HeightMap, SkipsRowPaddingAndFillsExactlyWidthTimesHeight) {
  const int width = 5, height = 3, stride = 16, guard = 8;
  std::vector<std::uint8_t> source(stride * height, 255);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      std::uint8_t* p = &source[r * stride + 3 * c];
      p[0] = static_cast<std::uint8_t>(10 * r + c);
      p[1] = static_cast<std::uint8_t>(20 * r + 2 * c);
      p[2] = static_cast<std::uint8_t>(c);
    }
  std::vector<std::uint8_t> map(width * height + guard, 0xAB);

  const ViewerState saved = viewer;
  viewer.source_image = source.data();
  viewer.height_map = map.data();
  viewer.image_width = width;
  viewer.image_height = height;
  viewer.row_stride = stride;
  build_height_map();
  viewer = saved;

  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      const std::uint8_t* p = &source[r * stride + 3 * c];
      EXPECT_EQ(map[r * width + c], luminance(p[0], p[1], p[2]));
    }
  EXPECT_EQ(map[1 * width + 0], luminance(10, 20, 0));  // 17: row 1 starts at byte 16, not 15
  for (int i = width * height; i < width * height + guard; ++i) EXPECT_EQ(map[i], 0xAB) << i;
}

TEST_F(LightTable, TellingEntries) {
  struct Case {
    int y, x, expected;
  };
  const Case cases[] = {
      {256, 256, 511}, {256, 257, 501}, {257, 256, 501}, {256, 255, 501}, {255, 256, 501},
      {255, 255, 497}, {256, 262, 458}, {250, 262, 441}, {256, 288, 347}, {256, 320, 288},
      {300, 300, 291}, {256, 384, 192}, {256, 448, 96},  {256, 500, 18},  {256, 511, 1},
      {256, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry (" << c.y << ", " << c.x << ")");
    EXPECT_EQ(light(c.y, c.x), c.expected);
  }
}

TEST_F(LightTable, SymmetricAboutTheDiagonalAndTheCentre) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Row and column 0 have no mirror: 512 lies outside the table.
      const int mirror_y = y > 0 ? kSize - y : y, mirror_x = x > 0 ? kSize - x : x;
      ASSERT_EQ(light(y, x), light(x, y)) << "(" << y << ", " << x << ")";
      ASSERT_EQ(light(y, x), light(mirror_y, x)) << "(" << y << ", " << x << ")";
      ASSERT_EQ(light(y, x), light(y, mirror_x)) << "(" << y << ", " << x << ")";
    }
}

TEST_F(LightTable, EdgesAreDarkExceptTheLastRowsMiddle) {
  for (int i = 0; i < kSize; ++i) {
    SCOPED_TRACE(i);
    const int far_edge = (i >= 243 && i <= 269) ? 1 : 0;
    EXPECT_EQ(light(0, i), 0);
    EXPECT_EQ(light(i, 0), 0);
    EXPECT_EQ(light(511, i), far_edge);
    EXPECT_EQ(light(i, 511), far_edge);
  }
}

// Every entry is the truncated real value of 128 c^18 + 384 c with
// c = max(0, 1 - distance / 256); long double evaluates it another way.
TEST_F(LightTable, EveryEntryIsTheTruncatedFormula) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const long double dy = y - 256, dx = x - 256;
      long double c = 1.0L - std::sqrt(dy * dy + dx * dx) / 256.0L;
      if (c < 0) c = 0;
      long double value = std::floor(128.0L * std::pow(c, 18.0L) + 384.0L * c);
      if (value > 511) value = 511;
      ASSERT_EQ(light(y, x), static_cast<int>(value)) << "(" << y << ", " << x << ")";
    }
}

TEST_F(LightTable, SecondCallReusesTheBlockAndKeepsEveryEntry) {
  std::int32_t* const block = viewer.light_table;
  const std::vector<std::int32_t> first(block, block + kSize * kSize);
  std::fill(block, block + kSize * kSize, -7);
  EXPECT_EQ(build_light_table(), 0);
  EXPECT_EQ(viewer.light_table, block);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), block));
}

// The child process caps its address space at what it already uses, so the
// 1 MiB block cannot be had.
static void build_without_memory() {
  viewer.light_table = nullptr;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (!statm || std::fscanf(statm, "%lu", &pages) != 1) std::_Exit(2);
  std::fclose(statm);
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  const int result = build_light_table();
  std::_Exit(result == -1 && viewer.light_table == nullptr ? 0 : 1);
}

TEST(LightTableDeathTest, ReportsAndFailsWhenTheBlockCannotBeAllocated) {
#ifdef EMBOSSA_ASAN
  GTEST_SKIP() << "address space limits do not apply under address sanitizer";
#endif
  EXPECT_EXIT(build_without_memory(), testing::ExitedWithCode(0),
              "^Out of heap memory: Cannot allocate memory\n$");
}
