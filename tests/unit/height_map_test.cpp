// The height map and the light table: luminance values, row padding, the
// light spot's telling entries and symmetries, and the allocation failures.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/relief_geometry.h"
#include "render/height_map.h"
#include "support/sanitizers.h"

namespace {

constexpr int kSize = kLightTableSide;

// Builds the table into a block of its own.
class LightTableEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    Failure why;
    ASSERT_TRUE(build_light_table(&table_, &why));
    ASSERT_NE(table_.entries, nullptr);
    EXPECT_EQ(why.count, 0);
  }
  int light(int y, int x) const { return table_.entries[y * kSize + x]; }

  LightTable table_;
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
  const int width = 5, height = 3, guard = 8;
  Picture source;
  ASSERT_TRUE(allocate_picture(width, height, 3, &source, nullptr));
  ASSERT_EQ(source.row_bytes(), 16);
  std::fill(source.pixels.get(), source.pixels.get() + source.size_bytes(), 255);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      std::uint8_t* p = source.row(r) + 3 * c;
      p[0] = static_cast<std::uint8_t>(10 * r + c);
      p[1] = static_cast<std::uint8_t>(20 * r + 2 * c);
      p[2] = static_cast<std::uint8_t>(c);
    }
  std::vector<std::uint8_t> map(width * height + guard, 0xAB);

  fill_height_map(source, map.data());

  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      const std::uint8_t* p = source.row(r) + 3 * c;
      EXPECT_EQ(map[r * width + c], luminance(p[0], p[1], p[2]));
    }
  EXPECT_EQ(map[1 * width + 0], luminance(10, 20, 0));  // 17: row 1 starts at byte 16, not 15
  for (int i = width * height; i < width * height + guard; ++i) EXPECT_EQ(map[i], 0xAB) << i;

  // The built map holds the same bytes, with the picture's size.
  HeightMap built;
  Failure why;
  ASSERT_TRUE(build_height_map(source, &built, &why));
  EXPECT_EQ(why.count, 0);
  EXPECT_EQ(built.width, width);
  EXPECT_EQ(built.height, height);
  ASSERT_NE(built.heights, nullptr);
  EXPECT_TRUE(std::equal(built.heights.get(), built.heights.get() + width * height, map.begin()));
}

TEST_F(LightTableEntries, TellingEntries) {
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

TEST_F(LightTableEntries, SymmetricAboutTheDiagonalAndTheCentre) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Row and column 0 have no mirror: 512 lies outside the table.
      const int mirror_y = y > 0 ? kSize - y : y, mirror_x = x > 0 ? kSize - x : x;
      ASSERT_EQ(light(y, x), light(x, y)) << "(" << y << ", " << x << ")";
      ASSERT_EQ(light(y, x), light(mirror_y, x)) << "(" << y << ", " << x << ")";
      ASSERT_EQ(light(y, x), light(y, mirror_x)) << "(" << y << ", " << x << ")";
    }
}

TEST_F(LightTableEntries, EdgesAreDarkExceptTheLastRowsMiddle) {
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
TEST_F(LightTableEntries, EveryEntryIsTheTruncatedFormula) {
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

// Filling writes every entry, whatever the block held before, and a second
// table is the same as the first.
TEST_F(LightTableEntries, FillingAgainWritesEveryEntry) {
  std::int32_t* const block = table_.entries.get();
  const std::vector<std::int32_t> first(block, block + kSize * kSize);
  std::fill(block, block + kSize * kSize, -7);
  fill_light_table(block);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), block));

  LightTable second;
  ASSERT_TRUE(build_light_table(&second, nullptr));
  EXPECT_NE(second.entries.get(), block);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), second.entries.get()));
}

// The child process caps its address space at what it already uses, so a
// new block of a megabyte cannot be had. The table's block and the height
// map of a 1024 x 1024 picture (taken before the cap) are refused alike: the
// result false, nothing left in the output, nothing printed by the builder,
// and the reason printed afterwards as the console has always shown it.
enum Starved { kStarvedLightTable, kStarvedHeightMap };

void build_without_memory(Starved what) {
  Picture source;
  if (what == kStarvedHeightMap && !allocate_picture(1024, 1024, 3, &source, nullptr))
    std::_Exit(4);
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (!statm || std::fscanf(statm, "%lu", &pages) != 1) std::_Exit(2);
  std::fclose(statm);
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  Failure why;
  bool built = true, left_empty = false;
  if (what == kStarvedLightTable) {
    LightTable table;
    built = build_light_table(&table, &why);
    left_empty = table.entries == nullptr;
  } else {
    HeightMap map;
    built = build_height_map(source, &map, &why);
    left_empty = map.heights == nullptr && map.width == 0 && map.height == 0;
  }
  print_failure(stderr, "embossa", nullptr, why);
  std::_Exit(!built && left_empty && why.count == 1 ? 0 : 1);
}

TEST(TablesDeathTest, ReportAndFailWhenTheBlockCannotBeAllocated) {
#ifdef EMBOSSA_ASAN
  GTEST_SKIP() << "address space limits do not apply under address sanitizer";
#endif
  EXPECT_EXIT(build_without_memory(kStarvedLightTable), testing::ExitedWithCode(0),
              "^Out of heap memory: Cannot allocate memory\n$");
  EXPECT_EXIT(build_without_memory(kStarvedHeightMap), testing::ExitedWithCode(0),
              "^Out of memory\n: Cannot allocate memory\n$");
}
