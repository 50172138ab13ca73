// Palette loading against hand-made palette files in a temporary working
// directory: the expansion to 512 entries, the cycle through the nine names,
// the grey ramp and its report when a file is missing, and short and long
// files; and a palette file's bytes taken from memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imageio/palette_file.h"
#include "render/height_map.h"
#include "render/palette.h"
#include "startup/palettes.h"
#include "startup/startup.h"
#include "support/expected_texts.h"
#include "support/temp_workdir.h"
#include "support/test_pictures.h"

namespace {

constexpr int kRawBytes = 768;
const std::array<const char*, kPaletteFiles> kNames = {
    "blues.pal", "darkblue.pal", "fire.pal",     "grass.pal",   "menthol.pal",
    "rose.pal",  "slate.pal",    "sunshine.pal", "thermic.pal",
};

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<int, 3>;

Bytes identity_ramp() {
  Bytes bytes(kRawBytes);
  for (int i = 0; i < kRawBytes; ++i) bytes[i] = static_cast<std::uint8_t>(i / 3);
  return bytes;
}

// Runs each test inside a fresh temporary directory holding an empty
// "palette/" and puts the working directory back after. Each test has its own
// palette and cycle cursor.
class PaletteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(enter_temp_workdir(dir_), 0);
    ASSERT_EQ(mkdir("palette", 0700), 0);
  }
  void TearDown() override { EXPECT_EQ(leave_temp_workdir(dir_), 0); }
  static void write_palette(int index, const Bytes& bytes) {
    const std::string path = std::string("palette/") + kNames[index];
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
  }
  // Loads as the viewer's cycle does and checks that the loader printed
  // nothing; report is the failure as the programs print it. Returns the
  // index of the file read, or -1 when it could not be read, as the
  // viewer's overlay says it.
  int load_quietly(int index, std::string* report) {
    Failure why;
    int loaded = -2;
    testing::internal::CaptureStderr();
    const bool read = load_palette(index, &cursor_, &palette_, &loaded, &why);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    *report = printed(why, nullptr);
    EXPECT_EQ(read, why.count == 0);
    return read ? loaded : -1;
  }
  // Loads and expects nothing to report.
  int load(int index) {
    std::string report;
    const int result = load_quietly(index, &report);
    EXPECT_EQ(report, "");
    return result;
  }
  Rgb entry(int n) const { return {palette_[3 * n], palette_[3 * n + 1], palette_[3 * n + 2]}; }
  Bytes palette_bytes() const { return Bytes(palette_.begin(), palette_.end()); }
  // Every file holds one byte value throughout, so any palette entry tells
  // which file was loaded.
  static std::uint8_t tag(int index) { return static_cast<std::uint8_t>(20 * index + 7); }
  static void write_tagged_files() {
    for (int k = 0; k < kPaletteFiles; ++k) write_palette(k, Bytes(kRawBytes, tag(k)));
  }

  Palette palette_{};
  int cursor_ = 0;
  TempWorkdir dir_;
};

}  // namespace

// The bytes a palette file holds, from memory: up to 768 of them replace
// the start of the colours, whatever their number, and the rest is kept.
TEST(PaletteMemory, BytesReplaceTheStartOfTheColours) {
  const struct {
    std::size_t size;
    std::size_t replaced;
  } cases[] = {{0, 0}, {1, 1}, {767, 767}, {768, 768}, {769, 768}, {2000, 768}};
  Bytes data(2000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251 + 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes");
    PaletteColours colours;
    colours.fill(0);
    read_palette_memory(data.data(), c.size, &colours);
    for (std::size_t i = 0; i < colours.size(); ++i)
      ASSERT_EQ(colours[i], i < c.replaced ? data[i] : 0) << "byte " << i;
  }
}

// The command line's names are the files' names without ".pal", exactly.
TEST(PaletteNames, NamesGiveTheirIndexAndNothingElseDoes) {
  const struct {
    const char* name;
    bool found;
    int index;
  } cases[] = {
      {"blues", true, 0},   {"fire", true, 2},       {"thermic", true, 8}, {"fire.pal", false, -1},
      {"fir", false, -1},   {"Fire", false, -1},     {"", false, -1},      {"thermics", false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int index = -1;
    EXPECT_EQ(palette_by_name(c.name, &index), c.found);
    EXPECT_EQ(index, c.index);
  }
  char names[128];
  list_palette_names(names, sizeof names);
  EXPECT_STREQ(names, "blues, darkblue, fire, grass, menthol, rose, slate, sunshine, thermic");
}

TEST_F(PaletteFiles, IdentityRampDoublesToPairsOfMeans) {
  write_palette(0, identity_ramp());
  EXPECT_EQ(load(0), 0);
  EXPECT_EQ(entry(0), (Rgb{0, 0, 0}));
  EXPECT_EQ(entry(1), (Rgb{0, 0, 0}));
  for (int m = 1; m < 256; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(entry(2 * m), (Rgb{m - 1, m - 1, m - 1}));
    EXPECT_EQ(entry(2 * m + 1), (Rgb{m - 1, m - 1, m - 1}));
  }
  EXPECT_EQ(entry(511), (Rgb{254, 254, 254}));
}

// Uneven channels show the truncated halving; raw entries that a bottom-up
// expansion would overwrite before reading show an in-place fault.
TEST_F(PaletteFiles, ExpansionTruncatesEachChannel) {
  Bytes raw(kRawBytes, 0);
  const std::uint8_t first[] = {10, 20, 30, 11, 0, 255, 200, 201, 0};
  std::copy(std::begin(first), std::end(first), raw.begin());
  write_palette(0, raw);
  ASSERT_EQ(load(0), 0);
  const struct {
    int n;
    Rgb expected;
  } cases[] = {
      {0, {10, 20, 30}},   {1, {10, 20, 30}},   {2, {10, 10, 142}}, {3, {10, 10, 142}},
      {4, {105, 100, 127}}, {5, {105, 100, 127}}, {6, {100, 100, 0}}, {7, {100, 100, 0}},
      {8, {0, 0, 0}},      {511, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(entry(c.n), c.expected);
  }
}

TEST_F(PaletteFiles, CyclingVisitsTheNineFilesInOrderAndWraps) {
  write_tagged_files();
  cursor_ = 0;
  const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0};
  for (int k : expected) {
    SCOPED_TRACE(k);
    EXPECT_EQ(load(-1), k);
    EXPECT_EQ(palette_[3 * 300], tag(k));
    EXPECT_EQ(cursor_, (k + 1) % kPaletteFiles);
  }
}

TEST_F(PaletteFiles, ExplicitIndexWrapsAndMovesTheCycle) {
  write_tagged_files();
  cursor_ = 6;
  const struct {
    int index, loaded;
  } steps[] = {{9, 0}, {3, 3}, {-1, 4}, {17, 8}, {-1, 0}, {-1, 1}};
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "load_palette(" << s.index << ")");
    EXPECT_EQ(load(s.index), s.loaded);
    EXPECT_EQ(palette_[3 * 511 + 2], tag(s.loaded));
    EXPECT_EQ(cursor_, (s.loaded + 1) % kPaletteFiles);
  }
}

// Only -1 is documented; another negative value must not index outside the
// name table, and cycles like -1.
TEST_F(PaletteFiles, OtherNegativeIndexCycles) {
  write_tagged_files();
  cursor_ = 5;
  EXPECT_EQ(load(-10), 5);
  EXPECT_EQ(load(-2147483647 - 1), 6);
  EXPECT_EQ(cursor_, 7);
}

TEST_F(PaletteFiles, MissingDirectoryGivesGreyRampReportAndAdvancesCursor) {
  ASSERT_EQ(rmdir("palette"), 0);
  palette_.fill(0x5A);
  cursor_ = 7;
  const struct {
    int index, cursor_after;
  } steps[] = {{-1, 8}, {-1, 0}, {-1, 1}, {4, 5}, {9, 1}};
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "load_palette(" << s.index << ")");
    std::string report;
    EXPECT_EQ(load_quietly(s.index, &report), -1);
    EXPECT_EQ(report, kPaletteMissingReport);
    EXPECT_EQ(cursor_, s.cursor_after);
  }
  for (int n = 0; n < kPaletteEntries; ++n) ASSERT_EQ(entry(n), (Rgb{n / 2, n / 2, n / 2})) << n;
  EXPECT_EQ(entry(1), (Rgb{0, 0, 0}));
  EXPECT_EQ(entry(511), (Rgb{255, 255, 255}));
}

TEST_F(PaletteFiles, OneMissingFileAmongPresentOnes) {
  write_tagged_files();
  ASSERT_EQ(std::remove("palette/fire.pal"), 0);
  cursor_ = 1;
  std::string report;
  EXPECT_EQ(load_quietly(-1, &report), 1);
  EXPECT_EQ(report, "");
  EXPECT_EQ(load_quietly(-1, &report), -1);
  EXPECT_EQ(report, kPaletteMissingReport);
  EXPECT_EQ(entry(511), (Rgb{255, 255, 255}));
  EXPECT_EQ(load_quietly(-1, &report), 3);
  EXPECT_EQ(palette_[0], tag(3));
}

// The failure itself: two lines of the programs' own, one a line, the
// second with errno kept and printed below it as perror printed it; the
// palette holds the grey ramp whatever it held before.
TEST_F(PaletteFiles, MissingFileReasonIsThePerrorReport) {
  palette_.fill(0x5A);
  Failure why;
  int loaded = -2;
  EXPECT_FALSE(load_palette(2, &cursor_, &palette_, &loaded, &why));
  EXPECT_EQ(loaded, 2);
  ASSERT_EQ(why.count, 2);
  EXPECT_STREQ(why.reasons[0].text, "Palette file could not be loaded.");
  EXPECT_EQ(why.reasons[0].form, kOwnLine);
  EXPECT_EQ(why.reasons[0].has_error, 0);
  EXPECT_STREQ(why.reasons[1].text, "Creating a default palette.");
  EXPECT_EQ(why.reasons[1].form, kErrorBelow);
  EXPECT_EQ(why.reasons[1].has_error, 1);
  EXPECT_EQ(why.reasons[1].error_number, ENOENT);
  EXPECT_EQ(entry(300), (Rgb{150, 150, 150}));
  // No place for the reason: the same result and the same grey ramp.
  palette_.fill(0x5A);
  EXPECT_FALSE(load_palette(2, &cursor_, &palette_, nullptr, nullptr));
  EXPECT_EQ(entry(300), (Rgb{150, 150, 150}));
}

// read_palette takes the file index modulo nine, negative ones too, and
// has no cycle to move.
TEST_F(PaletteFiles, ReadPaletteTakesTheIndexModuloNine) {
  write_tagged_files();
  const struct {
    int index, file;
  } cases[] = {{0, 0}, {8, 8}, {10, 1}, {-1, 8}, {-9, 0}, {-2147483647 - 1, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "read_palette(" << c.index << ")");
    Failure why;
    ASSERT_TRUE(read_palette(c.index, &palette_, &why));
    EXPECT_EQ(why.count, 0);
    EXPECT_EQ(palette_[3 * 200 + 1], tag(c.file));
  }
  ASSERT_EQ(std::remove("palette/rose.pal"), 0);
  Failure why;
  EXPECT_FALSE(read_palette(5, &palette_, &why));
  EXPECT_EQ(printed(why, nullptr), kPaletteMissingReport);
  EXPECT_EQ(entry(511), (Rgb{255, 255, 255}));
}

// Start-up's loader prints the report on standard error as the programs
// always have, and nothing for a file it reads.
TEST_F(PaletteFiles, ReportingLoaderPrintsTheReportOnStandardError) {
  write_tagged_files();
  ASSERT_EQ(std::remove("palette/grass.pal"), 0);
  cursor_ = 2;
  const struct {
    int file;
    bool read;
    std::string report;
  } steps[] = {{2, true, ""}, {3, false, kPaletteMissingReport}, {4, true, ""}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.file);
    int loaded = -2;
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_palette_reporting("embossa", -1, &cursor_, &palette_, &loaded), s.read);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), s.report);
    EXPECT_EQ(loaded, s.file);
  }
  EXPECT_EQ(cursor_, 5);
}

// A short file loads like a full file made of its own bytes followed by the
// rest of the previous palette's first 768 bytes.
TEST_F(PaletteFiles, ShortFileKeepsThePreviousRawBytes) {
  for (int length : {0, 1, 5, 767}) {
    SCOPED_TRACE(testing::Message() << length << " bytes");
    write_palette(0, identity_ramp());
    ASSERT_EQ(load(0), 0);
    const Bytes previous = palette_bytes();

    Bytes short_file(length);
    for (int i = 0; i < length; ++i) short_file[i] = static_cast<std::uint8_t>(250 - i % 200);
    write_palette(1, short_file);
    std::string report;
    EXPECT_EQ(load_quietly(1, &report), 1);
    EXPECT_EQ(report, "");
    const Bytes from_short = palette_bytes();
    // The identity ramp left entries 254 and 255 at 126, the new top pair's parents.
    if (length == 0) {
      EXPECT_EQ(entry(511), (Rgb{126, 126, 126}));
    }

    Bytes full = short_file;
    full.insert(full.end(), previous.begin() + length, previous.begin() + kRawBytes);
    write_palette(2, full);
    ASSERT_EQ(load(2), 2);
    EXPECT_EQ(from_short, palette_bytes());
  }
}

TEST_F(PaletteFiles, LongFileLoadsLikeItsFirst768Bytes) {
  Bytes raw = identity_ramp();
  for (int i = 0; i < kRawBytes; i += 3) raw[i] = static_cast<std::uint8_t>(255 - raw[i]);
  write_palette(5, raw);
  ASSERT_EQ(load(5), 5);
  const Bytes exact = palette_bytes();

  for (int extra : {1, 300, 2000}) {
    SCOPED_TRACE(testing::Message() << kRawBytes + extra << " bytes");
    Bytes longer = raw;
    longer.insert(longer.end(), extra, 0x33);
    write_palette(6, longer);
    palette_.fill(0);
    std::string report;
    EXPECT_EQ(load_quietly(6, &report), 6);
    EXPECT_EQ(report, "");
    EXPECT_EQ(palette_bytes(), exact);
  }
}

// The palette files shipped in palette/: nine complete files, each a ramp
// from dark to light, since the brightest light picks the highest entries.
TEST_F(PaletteFiles, ShippedFilesLoadAndRunFromDarkToLight) {
  ASSERT_EQ(chdir(EMBOSSA_SOURCE_DIR), 0);
  for (int k = 0; k < kPaletteFiles; ++k) {
    SCOPED_TRACE(kNames[k]);
    EXPECT_EQ(std::filesystem::file_size(std::string("palette/") + kNames[k]),
              static_cast<std::uintmax_t>(kRawBytes));
    std::string report;
    EXPECT_EQ(load_quietly(k, &report), k);
    EXPECT_EQ(report, "");
    const Rgb dark = entry(0), light = entry(511);
    EXPECT_LT(luminance(dark[0], dark[1], dark[2]) + 64, luminance(light[0], light[1], light[2]));
  }
}
