// The animated WebP writer against libwebp's own decoder: frames come back
// exactly (lossless) or closely (lossy) with their timing, and a refused or
// failed animation leaves no file, new or temporary, and never replaces one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/picture.h"
#include "base/rgb_image.h"
#include "imageio/safe_write.h"
#include "imageio/webp_animation.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/test_pictures.h"
#include "support/webp_frames.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture of the pattern, shifted so that every frame differs.
Bytes frame_picture(int width, int height, int frame) {
  Bytes image = pattern_image(width, height);
  for (std::uint8_t& byte : image) byte = static_cast<std::uint8_t>(byte + 29 * frame);
  return image;
}

// A smooth picture, as lossy coding is made for: a ramp moved per frame.
Bytes smooth_picture(int width, int height, int frame) {
  const int stride = rgb_row_stride(width);
  Bytes image(static_cast<size_t>(stride) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = &image[static_cast<size_t>(y) * stride + 3 * x];
      pixel[0] = static_cast<std::uint8_t>(3 * x + 20 * frame);
      pixel[1] = static_cast<std::uint8_t>(4 * y);
      pixel[2] = 128;
    }
  return image;
}

// Noise, which no coder can shrink much.
Bytes noise_picture(int width, int height, int frame) {
  return noise_bytes(rgb_image_bytes(width, height), 12345u + static_cast<std::uint32_t>(frame));
}

// Only the used bytes of each row count: padding carries nothing.
void expect_same_pixels(const Bytes& expected, const Bytes& actual, int width, int height) {
  ASSERT_EQ(expected.size(), actual.size());
  const int stride = rgb_row_stride(width);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 3 * width; ++x)
      ASSERT_EQ(expected[y * stride + x], actual[y * stride + x]) << "row " << y << " byte " << x;
}

double mean_difference(const Bytes& a, const Bytes& b, int width, int height) {
  const int stride = rgb_row_stride(width);
  double sum = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 3 * width; ++x) sum += std::abs(a[y * stride + x] - b[y * stride + x]);
  return sum / (3.0 * width * height);
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

class WebpAnimationTest : public ScratchFolder {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScratchFolder::SetUp());
    path_ = path("light.webp");
  }

  // Writes `frames` frames of the picture at `fps` to path_; returns what
  // finish returned, the reason kept in why_.
  bool write(const WebpAnimationSettings& settings, int width, int height, int frames,
             double fps, Bytes (*picture)(int, int, int) = frame_picture, int replace = 0) {
    why_ = Failure{};
    WebpAnimation* animation = nullptr;
    if (!open_webp_animation(width, height, settings, &animation, &why_)) return false;
    for (int i = 0; i < frames; ++i) {
      const Picture image = picture_of(picture(width, height, i), width, height);
      if (!add_webp_frame(animation, image, webp_frame_timestamp(i, fps), &why_)) {
        abort_webp_animation(animation);
        return false;
      }
    }
    return finish_webp_animation(animation, path_.c_str(), replace,
                                 webp_frame_timestamp(frames, fps), &why_);
  }

  // What a program prints for the last failure, naming path_.
  std::string said() const { return printed(why_, path_, "embossa-render"); }

  std::string path_;
  Failure why_;
};

// Odd widths, so that rows carry padding in the RgbImage layout. libwebp
// stores an animation of one frame as a still picture, which has no timing.
TEST_F(WebpAnimationTest, LosslessFramesDecodeExactlyWithTheirTiming) {
  const struct {
    int width, height, frames;
    double fps;
    std::vector<int> end_ms;
  } cases[] = {
      {7, 5, 3, 25, {40, 80, 120}},
      {1, 1, 1, 30, {0}},
      {33, 2, 4, 30, {33, 67, 100, 133}},
      {50, 3, 2, 1, {1000, 2000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::filesystem::remove(path_);
    ASSERT_TRUE(write(WebpAnimationSettings{}, c.width, c.height, c.frames, c.fps)) << said();
    DecodedAnimation decoded;
    ASSERT_TRUE(decode_webp_animation(path_, &decoded));
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    // An animation loops for ever; the still picture is shown once.
    EXPECT_EQ(decoded.loop_count, c.frames == 1 ? 1 : 0);
    ASSERT_EQ(decoded.frames.size(), static_cast<size_t>(c.frames));
    for (int i = 0; i < c.frames; ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      EXPECT_EQ(decoded.frames[i].end_ms, c.end_ms[i]);
      EXPECT_TRUE(decoded.frames[i].opaque);
      expect_same_pixels(frame_picture(c.width, c.height, i), decoded.frames[i].rgb, c.width,
                         c.height);
    }
  }
}

TEST_F(WebpAnimationTest, LossyFramesDecodeCloseToTheOriginals) {
  const int width = 64, height = 48;
  WebpAnimationSettings settings;
  settings.quality = 90;
  ASSERT_TRUE(write(settings, width, height, 3, 10, smooth_picture)) << said();
  DecodedAnimation decoded;
  ASSERT_TRUE(decode_webp_animation(path_, &decoded));
  ASSERT_EQ(decoded.frames.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(decoded.frames[i].end_ms, 100 * (i + 1));
    EXPECT_LT(mean_difference(smooth_picture(width, height, i), decoded.frames[i].rgb, width,
                              height),
              3.0);
  }
}

TEST_F(WebpAnimationTest, TimestampsRoundToTheNearestMillisecond) {
  const struct {
    int frame;
    double fps;
    int ms;
  } cases[] = {{0, 30, 0}, {1, 30, 33}, {2, 30, 67}, {30, 30, 1000}, {1, 1000, 1},
               {1, 1, 1000}, {3, 29.97, 100}, {1000000, 1, 1000000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.frame) + " at " + std::to_string(c.fps));
    EXPECT_EQ(webp_frame_timestamp(c.frame, c.fps), c.ms);
  }
}

TEST_F(WebpAnimationTest, RefusesSizesWebpCantHold) {
  const struct {
    int width, height;
  } cases[] = {
      {kWebpMaxDimension + 1, 1},
      {1, kWebpMaxDimension + 1},
      {0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    WebpAnimation* animation = nullptr;
    Failure why;
    EXPECT_FALSE(
        open_webp_animation(c.width, c.height, WebpAnimationSettings{}, &animation, &why));
    EXPECT_EQ(printed(why, nullptr, "embossa-render"),
              "embossa-render: a WebP file holds at most 16383 x 16383 pixels\n");
    EXPECT_EQ(animation, nullptr);
  }
  WebpAnimation* largest = nullptr;
  Failure why;
  ASSERT_TRUE(open_webp_animation(kWebpMaxDimension, 1, WebpAnimationSettings{}, &largest, &why))
      << printed(why, nullptr, "embossa-render");
  abort_webp_animation(largest);
}

// Before any frame is encoded: a name that is taken (by a file, or by a link
// that leads nowhere) unless it may be replaced, and a missing folder.
TEST_F(WebpAnimationTest, ChecksTheDestinationBeforeTheFrames) {
  write_file(path_, {'o', 'l', 'd'});
  const std::string link = dir_ + "/link.webp";
  ASSERT_EQ(symlink("nowhere", link.c_str()), 0);
  const struct {
    std::string path;
    int replace;
    std::string reason;  // empty: accepted
  } cases[] = {
      {path_, 0, "can't create the file: File exists"},
      {path_, 1, ""},
      {link, 0, "can't create the file: File exists"},
      {dir_ + "/new.webp", 0, ""},
      {dir_ + "/no-folder/a.webp", 1, "can't create the file: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (c.replace ? " (replace)" : ""));
    Failure why;
    EXPECT_EQ(check_destination(c.path.c_str(), c.replace, &why), c.reason.empty());
    EXPECT_EQ(printed(why, c.path, "embossa-render"),
              c.reason.empty() ? "" : "embossa-render: " + c.path + ": " + c.reason + "\n");
  }
  EXPECT_EQ(read_file(path_), Bytes({'o', 'l', 'd'}));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(names_in(dir_).size(), 2u);
}

TEST_F(WebpAnimationTest, ReplacesAnExistingFileOnlyWhenAllowed) {
  const Bytes old_file = {'o', 'l', 'd'};
  write_file(path_, old_file);
  EXPECT_FALSE(write(WebpAnimationSettings{}, 6, 4, 2, 30));
  EXPECT_EQ(said(), "embossa-render: " + path_ + ": can't write the file: File exists\n");
  EXPECT_EQ(read_file(path_), old_file);
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"light.webp"});

  ASSERT_TRUE(write(WebpAnimationSettings{}, 6, 4, 2, 30, frame_picture, 1)) << said();
  DecodedAnimation decoded;
  ASSERT_TRUE(decode_webp_animation(path_, &decoded));
  EXPECT_EQ(decoded.frames.size(), 2u);
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"light.webp"});
}

// Another program takes the name while the frames are encoded: finishing
// fails and leaves that file as it is, with no temporary file beside it.
TEST_F(WebpAnimationTest, NeverReplacesAFileThatAppearsMeanwhile) {
  ASSERT_TRUE(check_destination(path_.c_str(), 0, &why_)) << said();
  WebpAnimation* animation = nullptr;
  ASSERT_TRUE(open_webp_animation(4, 4, WebpAnimationSettings{}, &animation, &why_)) << said();
  const Picture image = picture_of(frame_picture(4, 4, 0), 4, 4);
  ASSERT_TRUE(add_webp_frame(animation, image, 0, &why_)) << said();
  const Bytes theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  write_file(path_, theirs);
  EXPECT_FALSE(finish_webp_animation(animation, path_.c_str(), 0, 100, &why_));
  EXPECT_EQ(said(), "embossa-render: " + path_ + ": can't write the file: File exists\n");
  EXPECT_EQ(read_file(path_), theirs);
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"light.webp"});
}

TEST_F(WebpAnimationTest, AbortAndEmptyAnimationsWriteNothing) {
  WebpAnimation* animation = nullptr;
  ASSERT_TRUE(open_webp_animation(4, 4, WebpAnimationSettings{}, &animation, &why_)) << said();
  const Picture image = picture_of(frame_picture(4, 4, 0), 4, 4);
  ASSERT_TRUE(add_webp_frame(animation, image, 0, &why_)) << said();
  abort_webp_animation(animation);
  EXPECT_TRUE(names_in(dir_).empty());

  ASSERT_TRUE(open_webp_animation(4, 4, WebpAnimationSettings{}, &animation, &why_)) << said();
  EXPECT_FALSE(finish_webp_animation(animation, path_.c_str(), 0, 0, &why_));
  EXPECT_EQ(said(), "embossa-render: " + path_ + ": no frames to write\n");
  EXPECT_TRUE(names_in(dir_).empty());
  abort_webp_animation(nullptr);
}

// A frame whose timestamp goes back is refused by libwebp; the animation
// can then only be aborted.
TEST_F(WebpAnimationTest, ReportsAFrameThatGoesBackInTime) {
  WebpAnimation* animation = nullptr;
  ASSERT_TRUE(open_webp_animation(4, 4, WebpAnimationSettings{}, &animation, &why_)) << said();
  const Picture image = picture_of(frame_picture(4, 4, 0), 4, 4);
  ASSERT_TRUE(add_webp_frame(animation, image, 100, &why_)) << said();
  EXPECT_FALSE(add_webp_frame(animation, image, 50, &why_));
  ASSERT_EQ(why_.count, 1);
  EXPECT_EQ(std::string(why_.reasons[0].text).rfind("a frame could not be encoded: ", 0), 0u)
      << said();
  abort_webp_animation(animation);
  EXPECT_TRUE(names_in(dir_).empty());
}

// The disk fills while the file is written (a file size limit stands in for
// it): finishing fails and removes the part it wrote. The child prints the
// failure as a program would.
int finish_under_file_size_limit(const std::string& path) {
  limit_file_size(1000);
  Failure why;
  WebpAnimation* animation = nullptr;
  if (!open_webp_animation(64, 64, WebpAnimationSettings{}, &animation, &why)) return 2;
  for (int i = 0; i < 4; ++i) {
    const Picture image = picture_of(noise_picture(64, 64, i), 64, 64);
    if (!add_webp_frame(animation, image, 100 * i, &why)) return 3;
  }
  const bool finished = finish_webp_animation(animation, path.c_str(), 0, 400, &why);
  print_failure(stderr, "embossa-render", path.c_str(), why);
  if (finished) return 4;
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return std::filesystem::is_empty(folder) ? 0 : 5;
}

TEST_F(WebpAnimationTest, RemovesAFileThatFilledTheDiskPartWay) {
  EXPECT_EXIT(std::_Exit(finish_under_file_size_limit(path_)), ::testing::ExitedWithCode(0),
              "light.webp: can't write the file: File too large");
}

}  // namespace
