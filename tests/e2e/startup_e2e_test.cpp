// Start-up as the user meets it: the window, its title and the picture it
// shows, the console prompt, the console reports of pictures that can't be
// viewed, and the interrupt.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "png_fixture.h"
#include "support/expected_texts.h"

using StartUp = E2eTest;

// A width x height JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) components, made
// by libjpeg itself from a pattern that changes along both axes.
static bool write_pattern_jpeg(const std::string& path, int width, int height, int components) {
  // The pattern comes as 16-bit values; asking for 8-bit samples lets each fit the byte it is
  // narrowed to in the next statement.
  const std::vector<std::uint16_t> samples = png_fixture_pattern(width, height, components, 8);
  return write_test_jpeg(path, std::vector<std::uint8_t>(samples.begin(), samples.end()), width,
                         height, components, 95);
}

// A small colour JPEG whose frame header claims width x height pixels, such
// as 65500 x 65500, the largest size libjpeg accepts.
static bool write_jpeg_claiming(const std::string& path, int width, int height) {
  // Starting from a real 16 x 16 file keeps everything but the claimed size valid; the compressed
  // data still holds only those few pixels.
  if (!write_pattern_jpeg(path, 16, 16, 3)) return false;
  std::string bytes = read_string(path);
  const size_t frame = bytes.find("\xFF\xC0");
  // The two sizes take up the bytes from frame + 5 to frame + 8, so at least frame + 9 bytes must
  // be there before they are overwritten.
  if (frame == std::string::npos || frame + 9 > bytes.size()) return false;
  // A JPEG frame header has its marker (2 bytes), its length (2) and the sample precision (1),
  // then the height before the width, each as two bytes with the high one first. A width of 40000
  // is 0x9C40, so 0x9C goes to frame + 7 and 0x40 to frame + 8.
  const int sizes[] = {height, width};
  for (int i = 0; i < 2; ++i) {
    bytes[frame + 5 + 2 * i] = static_cast<char>(sizes[i] >> 8);
    bytes[frame + 6 + 2 * i] = static_cast<char>(sizes[i] & 0xFF);
  }
  return write_string(path, bytes);
}

// An interlaced 8-bit RGB PNG file, and the picture it holds.
static bool write_test_png(const std::string& path, int width, int height, ScreenPicture* picture) {
  PngFixture f;
  f.width = width;
  f.height = height;
  f.interlaced = 1;
  f.samples = png_fixture_pattern(width, height, 3, 8);
  const std::vector<std::uint8_t> bytes = encode_png_fixture(f);
  picture->width = width;
  picture->height = height;
  // PNG is lossless and interlacing changes only the order in the file, so the samples themselves
  // are the picture to expect.
  picture->rgb.assign(f.samples.begin(), f.samples.end());
  // An empty encoding counts as a failure, so that no empty file passes for a picture.
  return !bytes.empty() && write_file(path, bytes);
}

TEST_F(StartUp, WindowShowsThePictureUnderItsTitle) {
  // 97 x 61: rows of 291 bytes, padded to 292 in the viewer's buffers.
  ASSERT_TRUE(write_pattern_jpeg(path("odd width.jpg"), 97, 61, 3));
  ScreenPicture odd;
  // JPEG is lossy, so the picture to expect is decoded from the written file, not taken from the
  // pattern.
  ASSERT_TRUE(decode_jpeg_picture(path("odd width.jpg"), &odd));
  ScreenPicture png;
  ASSERT_TRUE(write_test_png(path("interlaced.png"), 83, 47, &png));
  struct Case {
    const char* argument;
    const ScreenPicture* picture;
  };
  // The title repeats the argument as given, so a leading "./" and a blank in the name must both
  // show up in it.
  const Case cases[] = {
      {"sample.jpg", &sample_},
      {"./odd width.jpg", &odd},
      {"interlaced.png", &png},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const std::string title = std::string(c.argument) + " - Embossa";
    ASSERT_TRUE(open_viewer(dir_, {c.argument}, "", title, c.picture->width,
                            c.picture->height, &viewer_));
    EXPECT_EQ(window_name(viewer_.window), title);
    // The first frames are black; then the picture comes, and stays.
    EXPECT_TRUE(wait_for_picture(viewer_.window, *c.picture));
    // A second look, once the window has settled, catches a picture that matched only for a
    // moment.
    ScreenPicture shown;
    ASSERT_TRUE(stable_screenshot(viewer_.window, &shown));
    EXPECT_TRUE(pictures_equal(shown, *c.picture));
    EXPECT_EQ(child_stdout(viewer_.process), "");
    EXPECT_EQ(child_stderr(viewer_.process), "");
    close_viewer(&viewer_);
  }
}

TEST_F(StartUp, PromptsForThePathWhenNoneIsGiven) {
  ASSERT_TRUE(write_string(path("my picture.jpg"), read_string(path("sample.jpg"))));
  struct Case {
    const char* typed;
    const char* title;
  };
  const Case cases[] = {
      {"sample.jpg\n", "sample.jpg - Embossa"},
      // Blanks belong to the path, and input may end without a newline.
      {"my picture.jpg", "my picture.jpg - Embossa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // With no argument the path comes from standard input; the newline that ends it must not reach
    // the title.
    ASSERT_TRUE(
        open_viewer(dir_, {}, c.typed, c.title, sample_.width, sample_.height, &viewer_));
    EXPECT_TRUE(wait_for_picture(viewer_.window, sample_));
    EXPECT_EQ(child_stdout(viewer_.process), kPathPrompt);
    EXPECT_EQ(child_stderr(viewer_.process), "");
    close_viewer(&viewer_);
  }
}

TEST_F(StartUp, PicturesThatCantBeViewedAreReportedOnTheConsole) {
  ASSERT_TRUE(write_string(path("notes.txt"), "hello, world\n"));
  ASSERT_TRUE(write_pattern_jpeg(path("grey.jpg"), 32, 24, 1));
  ASSERT_TRUE(write_pattern_jpeg(path("cmyk.jpg"), 32, 24, 4));
  ASSERT_TRUE(write_jpeg_claiming(path("huge.jpg"), 65500, 65500));
  // 40000 x 8 is only 320000 pixels, so this file is refused for the length of one side and not
  // for its area.
  ASSERT_TRUE(write_jpeg_claiming(path("wide.jpg"), 40000, 8));
  PngFixture grey;
  grey.width = grey.height = 8;
  grey.colour_type = kPngGrey;
  grey.samples = png_fixture_pattern(8, 8, 1, 8);
  const std::vector<std::uint8_t> grey_png = encode_png_fixture(grey);
  ASSERT_TRUE(write_file(path("grey.png"), grey_png));
  ScreenPicture colour;
  ASSERT_TRUE(write_test_png(path("whole.png"), 8, 8, &colour));
  const std::string whole = read_string(path("whole.png"));
  ASSERT_TRUE(write_string(path("cut.png"), whole.substr(0, whole.size() / 2)));
  std::vector<std::uint8_t> wide(whole.begin(), whole.end());
  // Only this copy of the bytes gets the new size; whole.png stays as written.
  set_png_size(&wide, 40000, 8);
  ASSERT_TRUE(write_file(path("wide.png"), wide));
  struct Case {
    std::vector<std::string> args;
    const char* typed;
    std::string out;
    std::string err;
    bool err_is_prefix;  // perror's error text follows
  };
  // The bytes 0x68 0x65 reported for notes.txt are the "he" of its "hello". In the last case an
  // empty line is typed, so the path is empty and nothing follows "can't open ".
  const Case cases[] = {
      {{"missing.jpg"}, "", "", "can't open missing.jpg\n", false},
      {{"notes.txt"},
       "",
       "",
       "embossa: notes.txt: not a picture Embossa reads (tried BMP, PNG and JPEG)\n"
       "Not a JPEG file: starts with 0x68 0x65\n",
       false},
      {{"grey.png"}, "", "", kTruecolorRefusal, true},
      {{"cut.png"},
       "",
       "",
       "embossa: cut.png: can't read the PNG picture: the file ends too early\n",
       false},
      {{"wide.png"},
       "",
       "",
       "embossa: wide.png: picture too large (40000 x 8 pixels; at most 32767 a side)\n",
       false},
      {{"wide.jpg"},
       "",
       "",
       "embossa: wide.jpg: picture too large (40000 x 8 pixels; at most 32767 a side)\n",
       false},
      {{"grey.jpg"}, "", "", kTruecolorRefusal, true},
      {{"cmyk.jpg"}, "", "", kTruecolorRefusal, true},
      {{"huge.jpg"},
       "",
       "",
       "embossa: huge.jpg: picture too large (65500 x 65500 pixels; at most 32767 a side)\n",
       false},
      {{}, "\n", kPathPrompt, "can't open \n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "typed: " + std::string(c.typed) : c.args[0]);
    std::vector<std::string> argv = {EMBOSSA_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildProcess child;
    ASSERT_TRUE(start_process(argv, dir_, c.typed, &child));
    // The result is kept and checked only after stop_process, because a failed ASSERT returns at
    // once and would leave a hanging viewer running.
    const bool ended = wait_for_exit(&child, kWaitSeconds);
    stop_process(&child);
    ASSERT_TRUE(ended) << "the viewer is still running";
    // An exit status keeps only its low 8 bits, so 255 is also how a status of -1 looks from here.
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 255)
        << describe_status(child.status);
    EXPECT_EQ(child_stdout(child), c.out);
    const std::string err = child_stderr(child);
    if (!c.err_is_prefix) {
      EXPECT_EQ(err, c.err);
      continue;
    }
    EXPECT_EQ(err.substr(0, c.err.size()), c.err);
    // The first newline after the expected start must be the last character, so the error text
    // ends its line and no further line follows. If there is no newline, find returns npos, which
    // doesn't match the last index of a non-empty text.
    EXPECT_EQ(err.find('\n', c.err.size()), err.size() - 1) << "stderr: " << err;
  }
}

TEST_F(StartUp, InterruptEndsTheViewerWithStatusZero) {
  ASSERT_TRUE(open_sample());
  // The window is already open here, so the signal reaches a running viewer and not one still
  // starting.
  ASSERT_EQ(kill(viewer_.process.pid, SIGINT), 0);
  ASSERT_TRUE(wait_for_exit(&viewer_.process, kWaitSeconds)) << "still running after SIGINT";
  // WIFEXITED is false for a process killed by a signal, so SIGINT's default action would fail
  // here: the viewer has to end by exiting itself.
  EXPECT_TRUE(WIFEXITED(viewer_.process.status) && WEXITSTATUS(viewer_.process.status) == 0)
      << describe_status(viewer_.process.status);
}
