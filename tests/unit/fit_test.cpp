// Pictures larger than the screen: the factor, the block average, the part
// the JPEG decoder does, and start-up shrinking real JPEG and BMP files for a
// screen it asks about only once the picture's size is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/picture.h"
#include "base/rgb_image.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "render/height_map.h"
#include "startup/fit.h"
#include "startup/prepare.h"
#include "startup/startup.h"
#include "support/exif_jpeg.h"
#include "support/expected_texts.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/test_pictures.h"

namespace {

TEST(Fit, SmallestWholeFactorThatFitsTheScreenLessATitleBar) {
  struct Case {
    int width, height, screen_width, screen_height, factor;
  };
  // Sides round up when divided, and the side that needs more decides. For 4000 x 6000 on 1920 x
  // 1080 the width would be content with 3 (1334), but the height needs 6: 6000 / 5 = 1200 is
  // still too high, 6000 / 6 = 1000 fits. 3201 on 1600 needs 3, because half of it rounds up to
  // 1601.
  const Case cases[] = {
      {1600, 1200 - kTitleBarRoom, 1600, 1200, 1},  // exactly the room there is
      {1601, 1200 - kTitleBarRoom, 1600, 1200, 2},
      {1600, 1201 - kTitleBarRoom, 1600, 1200, 2},
      {6000, 4000, 1920, 1080, 4},
      {4000, 6000, 1920, 1080, 6},
      {3200, 100, 1600, 1200, 2},
      {3201, 100, 1600, 1200, 3},
      {800, 600, 1600, 1200, 1},
      {100, 100, 50, kTitleBarRoom - 8, 100},  // no room at all: 1 pixel high
      {1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " on " << c.screen_width
                                      << "x" << c.screen_height);
    const int factor = fit_factor(c.width, c.height, c.screen_width, c.screen_height);
    EXPECT_EQ(factor, c.factor);
    // A screen lower than the title bar's room would give a negative height that no factor could
    // meet, so at least one row is assumed.
    const int room = std::max(c.screen_height - kTitleBarRoom, 1);
    EXPECT_LE(shrunk_side(c.width, factor), c.screen_width);
    EXPECT_LE(shrunk_side(c.height, factor), room);
    // This proves the factor is the smallest: one less must overflow at least one side. Factor 1
    // has no smaller whole factor to try.
    if (factor > 1) {
      EXPECT_TRUE(shrunk_side(c.width, factor - 1) > c.screen_width ||
                  shrunk_side(c.height, factor - 1) > room);
    }
  }
}

TEST(Fit, DecoderDoesTheLargestPowerOfTwoUpToEight) {
  // Pairs of whole factor and decoder's share. The share must divide the factor, so that a whole
  // number is left to average: 12 gives 4 and leaves 3, 6 gives 2 rather than 4, and an odd factor
  // leaves everything to averaging.
  const int shares[][2] = {{1, 1}, {2, 2}, {3, 1}, {4, 4}, {5, 1}, {6, 2},
                           {8, 8}, {12, 4}, {16, 8}, {24, 8}, {57, 1}};
  for (const auto& share : shares) {
    SCOPED_TRACE(share[0]);
    EXPECT_EQ(decoder_share(share[0]), share[1]);
  }
}

// A 5 x 3 picture, R from the rows below (top row first), G one more, B 7,
// its row padding 0xEE.
Picture five_by_three() {
  const int red[3][5] = {{10, 20, 30, 40, 50}, {30, 40, 50, 60, 71}, {100, 110, 120, 130, 141}};
  const int stride = rgb_row_stride(5);
  // Rows of 15 bytes are padded to 16. The padding differs from the pixels so that an average that
  // strayed into it would come out wrong.
  std::vector<std::uint8_t> image(static_cast<size_t>(stride) * 3, 0xEE);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      // Rows are stored bottom first, so the top row, y = 0, lands in buffer row 2.
      std::uint8_t* pixel = &image[static_cast<size_t>(2 - y) * stride + 3 * x];
      pixel[0] = static_cast<std::uint8_t>(red[y][x]);
      pixel[1] = static_cast<std::uint8_t>(red[y][x] + 1);
      pixel[2] = 7;
    }
  return picture_of(image, 5, 3);
}

TEST(Fit, ShrinkAveragesBlocksCountedFromTheTopLeft) {
  struct Case {
    int factor, width, height;
    std::vector<std::vector<int>> red;  // top row first
  };
  // At factor 2 the first block is (10 + 20 + 30 + 40) / 4 = 25. The third row has no partner, so
  // its blocks average one row: (100 + 110) / 2 = 105, and the corner is the single pixel 141.
  // Dividing by a full block's count would darken these edges.
  const Case cases[] = {
      // The last column's blocks and the last row's band are cut short;
      // (50 + 71) / 2 = 60.5 rounds up.
      {2, 3, 2, {{25, 45, 61}, {105, 125, 141}}},
      {3, 2, 1, {{57, 82}}},  // 510 / 9 = 56.7 and 492 / 6
      {9, 1, 1, {{67}}},      // every pixel: 1002 / 15 = 66.8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    Picture picture = five_by_three();
    ASSERT_FALSE(picture.empty());
    Failure why;
    ASSERT_TRUE(shrink_picture(&picture, c.factor, &why));
    EXPECT_EQ(why.count, 0);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.components, 3);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        // Turns the top-first row of the table into the buffer's bottom-first row.
        const std::uint8_t* pixel = picture.row(picture.height - 1 - y) + 3 * x;
        EXPECT_EQ(pixel[0], c.red[y][x]) << x << "," << y;
        // Green is one above red in every source pixel, so its average is too, give or take
        // rounding. Blue is constant and must come back exactly, which it would not if channels
        // were mixed.
        EXPECT_NEAR(pixel[1], c.red[y][x] + 1, 1) << x << "," << y;
        EXPECT_EQ(pixel[2], 7) << x << "," << y;
      }
  }
}

TEST(Fit, FactorOneLeavesThePictureAlone) {
  Picture picture = five_by_three();
  // Both the address and a copy of the bytes are kept: the address shows that no new block was
  // made, the copy that the old one was not rewritten.
  const std::uint8_t* before = picture.pixels.get();
  const std::vector<std::uint8_t> bytes(before, before + picture.size_bytes());
  EXPECT_TRUE(shrink_picture(&picture, 1, nullptr));
  EXPECT_EQ(picture.pixels.get(), before);
  EXPECT_EQ(picture.width, 5);
  EXPECT_EQ(picture.height, 3);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), picture.pixels.get()));
}

// Runs the whole of start_picture against a pretend screen and keeps its result, its output and
// both pictures for the tests to inspect.
class FitAtStartUp : public ScratchFolder {
 protected:
  void SetUp() override {
    // A fatal failure in the base set-up merely returns from that function, so it has to be
    // checked for here before going on.
    ASSERT_NO_FATAL_FAILURE(ScratchFolder::SetUp());
    screen_asked = 0;
  }

  // Starts the picture as the programs do, for the fake screen unless at
  // full size, into a fresh picture_; keeps what was said.
  int prepare(const std::string& file, int full_size = 0, int keep_orientation = 0) {
    PictureOptions options;
    // With no function to ask, no screen size is known and the picture keeps its full size.
    options.ask_screen = full_size ? nullptr : fake_screen;
    options.keep_orientation = keep_orientation;
    // Clearing both results first means that a failed start can't appear to have produced the
    // previous case's pictures.
    picture_ = PreparedPicture{};
    relief_ = Picture{};
    int cursor = 0;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int result =
        start_picture("embossa", file.c_str(), options, stdout, &picture_, &relief_, &cursor);
    out_ = ::testing::internal::GetCapturedStdout();
    err_ = ::testing::internal::GetCapturedStderr();
    return result;
  }

  // Ignores the context and answers from the static members, which is why those outlive a test and
  // the count has to be reset.
  static int fake_screen(void*, int* width, int* height) {
    ++screen_asked;
    *width = screen_width;
    *height = screen_height;
    return 0;
  }
  static int screen_asked, screen_width, screen_height;

  std::string out_, err_;
  PreparedPicture picture_;
  Picture relief_;
};

// The sizes start at zero, so a test that lets the screen be asked sets both before calling
// prepare.
int FitAtStartUp::screen_asked = 0;
int FitAtStartUp::screen_width = 0;
int FitAtStartUp::screen_height = 0;

// Top row first and unpadded, from a pattern RgbImage.
std::vector<std::uint8_t> top_first(int width, int height) {
  const std::vector<std::uint8_t> image = pattern_image(width, height);
  const int stride = rgb_row_stride(width);
  std::vector<std::uint8_t> rgb;
  // The pattern's last row is the top of the picture, so the walk runs backwards, taking 3 * width
  // bytes from each stride and leaving the padding behind.
  for (int y = height - 1; y >= 0; --y)
    rgb.insert(rgb.end(), image.begin() + static_cast<long>(y) * stride,
               image.begin() + static_cast<long>(y) * stride + 3 * width);
  return rgb;
}

// The expected picture is made separately, by reading with the decoder's share and averaging by
// the rest. Comparing pixels therefore checks how the factor is split as well as the final size.
TEST_F(FitAtStartUp, PicturesLargerThanTheScreenShrinkAsTheRuleSays) {
  const std::string jpeg = path("photo.jpg"), bmp = path("photo.bmp");
  ASSERT_TRUE(write_test_jpeg(jpeg, top_first(64, 48), 64, 48, 3, 90));
  ASSERT_TRUE(write_bmp(bmp.c_str(), picture_of(pattern_image(64, 48), 64, 48), nullptr));
  struct Case {
    std::string file;
    int screen_width;
    int decoder_shrink, averaged;  // how the expected picture is made
    int width, height;
  };
  // The height fits exactly at full size, so the screen's width alone picks the factor. On a width
  // of 11, 64 / 5 rounds up to 13 and 64 / 6 to 11, giving 6: the decoder halves to 32 x 24, then
  // thirds give 11 x 8.
  const int high = 48 + kTitleBarRoom;
  const Case cases[] = {
      {jpeg, 64, 1, 1, 64, 48},  // fits: untouched
      {jpeg, 63, 2, 1, 32, 24},  // 1/2 while decoding
      {jpeg, 22, 1, 3, 22, 16},  // averaged after a full decode
      {jpeg, 11, 2, 3, 11, 8},   // 1/6: half while decoding, then thirds averaged
      {jpeg, 8, 8, 1, 8, 6},
      {bmp, 64, 1, 1, 64, 48},
      {bmp, 32, 1, 2, 32, 24},  // only JPEG pictures shrink while decoded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " on a screen " << c.screen_width
                                      << " wide");
    screen_width = c.screen_width;
    screen_height = high;
    // The count is reset in SetUp but not by prepare, so each case has to clear it.
    screen_asked = 0;
    ASSERT_EQ(prepare(c.file), 0) << err_;
    EXPECT_EQ(screen_asked, 1);
    const Picture& shown = picture_.source;
    ASSERT_EQ(shown.width, c.width);
    ASSERT_EQ(shown.height, c.height);
    Picture expected;
    Failure why;
    if (c.file == jpeg) {
      JpegDecoding how;
      how.shrink = c.decoder_shrink;
      ASSERT_TRUE(read_jpeg(c.file.c_str(), how, &expected, &why));
    } else {
      ASSERT_TRUE(read_bmp(c.file.c_str(), kMaxMegapixelsRange.start, &expected, &why));
    }
    ASSERT_TRUE(shrink_picture(&expected, c.averaged, &why));
    ASSERT_EQ(expected.width, c.width);
    ASSERT_EQ(expected.height, c.height);
    // Pixel bytes alone are compared, without padding; the stride is checked separately below.
    for (int row = 0; row < c.height; ++row)
      ASSERT_EQ(std::memcmp(shown.row(row), expected.row(row), 3 * c.width), 0) << "row " << row;
    EXPECT_EQ(shown.row_bytes(), rgb_row_stride(c.width));
    // The height map is of the picture as shown.
    ASSERT_EQ(picture_.heights.width, c.width);
    ASSERT_EQ(picture_.heights.height, c.height);
    // The last entry of the height map belongs to the last pixel of the last buffer row. The map
    // has no row padding while the picture may, so the two are indexed differently.
    const std::uint8_t* last = shown.row(c.height - 1) + 3 * (c.width - 1);
    EXPECT_EQ(picture_.heights.heights[c.width * c.height - 1],
              luminance(last[0], last[1], last[2]));
    // The relief is the size shown.
    EXPECT_EQ(relief_.width, c.width);
    EXPECT_EQ(relief_.height, c.height);
    // The two stages multiply, 2 * 3 = 6 for instance, while the full size stays that of the file.
    // The note is printed just when something was shrunk.
    const int factor = c.decoder_shrink * c.averaged;
    EXPECT_EQ(picture_.shrink_factor, factor);
    EXPECT_EQ(picture_.full_width, 64);
    EXPECT_EQ(picture_.full_height, 48);
    EXPECT_EQ(out_, factor == 1 ? std::string()
                                : c.file + ": 64 x 48 shown at 1/" + std::to_string(factor) +
                                      ", " + std::to_string(c.width) + " x " +
                                      std::to_string(c.height) + "\n");
  }
}

TEST_F(FitAtStartUp, TheUprightPictureIsFitted) {
  // Stored 64 x 48 with a quarter turn: 48 x 64 upright.
  const std::string photo = path("portrait.jpg");
  ASSERT_TRUE(write_exif_jpeg(photo, top_first(64, 48), 64, 48, 6));
  // The screen holds exactly the upright picture. Fitting the stored 64 x 48 instead would halve
  // it, since 64 is wider than 48; that is what the second case, keeping the stored orientation,
  // expects.
  screen_width = 48;
  screen_height = 64 + kTitleBarRoom;
  struct Case {
    int keep_orientation;
    int width, height;
    std::string note;
  };
  const Case cases[] = {
      {0, 48, 64, ""},
      {1, 32, 24, photo + ": 64 x 48 shown at 1/2, 32 x 24\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep_orientation);
    ASSERT_EQ(prepare(photo, 0, c.keep_orientation), 0) << err_;
    EXPECT_EQ(picture_.source.width, c.width);
    EXPECT_EQ(picture_.source.height, c.height);
    EXPECT_EQ(out_, c.note);
  }
}

TEST_F(FitAtStartUp, ScreenIsAskedOnlyForAPictureThatCanBeShown) {
  const std::string photo = path("photo.jpg"), grey = path("grey.jpg");
  ASSERT_TRUE(write_test_jpeg(photo, top_first(64, 48), 64, 48, 3, 90));
  // A one-component JPEG can be decoded, so its refusal comes after reading, and still before the
  // screen is asked.
  ASSERT_TRUE(write_test_jpeg(grey, std::vector<std::uint8_t>(64 * 48, 90), 64, 48, 1, 90));
  screen_width = 16;
  screen_height = 16 + kTitleBarRoom;
  struct Case {
    std::string file;
    int full_size;
    int result, asked, width;
    std::string err;  // what stderr starts with
  };
  const Case cases[] = {
      {path("missing.jpg"), 0, -1, 0, 0, "can't open " + path("missing.jpg") + "\n"},
      {grey, 0, -1, 0, 0, kTruecolorRefusal},  // read, refused, and nothing kept
      {photo, 1, 0, 0, 64, ""},
      {photo, 0, 0, 1, 16, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.full_size ? " at full size" : ""));
    screen_asked = 0;
    EXPECT_EQ(prepare(c.file, c.full_size), c.result);
    EXPECT_EQ(screen_asked, c.asked);
    EXPECT_EQ(picture_.source.width, c.width);
    // Compares just the beginning, so a case with an empty expectation puts no condition on
    // stderr.
    EXPECT_EQ(err_.substr(0, c.err.size()), c.err);
    // A width of 64 means nothing was shrunk, and then there must be no note.
    if (c.result == 0) {
      EXPECT_EQ(out_.empty(), c.width == 64);
    } else {
      EXPECT_TRUE(picture_.source.empty());
      EXPECT_TRUE(relief_.empty());
      EXPECT_EQ(out_, "");
    }
  }
}

TEST_F(FitAtStartUp, JpegDecoderShrinksAsLibjpegSizesIt) {
  // Sides that don't divide evenly show the rounding: 17 at 1/2 is 9 and at 1/8 is 3, and 1 stays
  // 1. If shrunk_side disagreed with libjpeg here, the size computed for a picture would differ
  // from the one decoded.
  const int sizes[][2] = {{17, 5}, {1, 1}, {9, 33}, {16, 16}};
  for (const auto& size : sizes)
    for (int shrink : {2, 4, 8}) {
      SCOPED_TRACE(::testing::Message() << size[0] << "x" << size[1] << " at 1/" << shrink);
      const std::string file = path("sized.jpg");
      ASSERT_TRUE(write_test_jpeg(file, top_first(size[0], size[1]), size[0], size[1], 3, 90));
      Picture decoded;
      JpegDecoding how;
      how.shrink = shrink;
      ASSERT_TRUE(read_jpeg(file.c_str(), how, &decoded, nullptr));
      EXPECT_EQ(decoded.width, shrunk_side(size[0], shrink));
      EXPECT_EQ(decoded.height, shrunk_side(size[1], shrink));
    }
}

// A screen that its query reads from the context it is handed, counting
// the times it was asked.
struct ContextScreen {
  int width, height;
  int asked;
};

int ask_context_screen(void* context, int* width, int* height) {
  // The context comes back as the untyped pointer put in the options, so it must point to a
  // ContextScreen that lives until the preparation ends.
  ContextScreen* screen = static_cast<ContextScreen*>(context);
  ++screen->asked;
  *width = screen->width;
  *height = screen->height;
  return 0;
}

// Each preparation asks its own screen, and only that one, so that callers
// such as a batch's workers need no screen at file scope.
TEST_F(FitAtStartUp, TheScreenIsAskedThroughItsContext) {
  const std::string bmp = path("photo.bmp");
  ASSERT_TRUE(write_bmp(bmp.c_str(), picture_of(pattern_image(64, 48), 64, 48), nullptr));
  const int high = 48 + kTitleBarRoom;
  struct Case {
    ContextScreen screen;
    int factor;
  };
  Case cases[] = {
      {{64, high, 0}, 1},
      {{32, high, 0}, 2},
      {{16, high, 0}, 4},
  };
  // Taken by reference, because the query counts into the screen inside the case; a copy would
  // lose the count.
  for (Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "a screen " << c.screen.width << " wide");
    PictureOptions options;
    options.ask_screen = ask_context_screen;
    options.screen_context = &c.screen;
    PreparedPicture picture;
    Failure why;
    ASSERT_TRUE(prepare_picture(bmp.c_str(), options, &picture, &why));
    EXPECT_EQ(picture.shrink_factor, c.factor);
    // The factors 1, 2 and 4 divide both 64 and 48, so plain division gives the exact size without
    // rounding up.
    EXPECT_EQ(picture.source.width, 64 / c.factor);
    EXPECT_EQ(picture.source.height, 48 / c.factor);
  }
  // Checked after all preparations have run, so that a later one asking an earlier screen would be
  // noticed as well.
  for (const Case& c : cases) EXPECT_EQ(c.screen.asked, 1) << c.screen.width;
}

}  // namespace
