// Recording drags on the recording toolkit: R and the menu entry start and
// stop it, each frame drawn during a drag goes to a real animated WebP with
// its light position, and stopping writes capture%3d.webp and .path under the
// capture numbering, or says why it could not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "base/picture.h"
#include "ui/viewer_state.h"
#include "support/test_files.h"
#include "support/toolkit_recorder.h"
#include "support/webp_frames.h"
#include "support/window_fixture.h"
#include "imageio/webp_animation.h"
#include "ui/recording.h"

namespace {

using Labels = std::vector<std::string>;

class Recording : public WindowFixture {
 protected:
  void TearDown() override {
    // A test that failed half-way must not leave its recording to the next.
    if (viewer.recording) command_toggle_recording();
    WindowFixture::TearDown();
  }
};

std::string recording_label() {
  return menu_labels(viewer.toggles_menu).back();
}

// A relief of the picture's size that differs for every seed, in every
// channel, row and column.
void paint_relief(int seed) {
  for (int y = 0; y < viewer.relief.height; ++y) {
    std::uint8_t* row = viewer.relief.row(y);
    for (int x = 0; x < 3 * viewer.relief.width; ++x)
      row[x] = static_cast<std::uint8_t>(seed * 37 + y * 11 + x * 5);
  }
}

// What the window does for one frame of a drag: the light at (x, y), the
// relief rendered (here: painted) from the record's inputs, then kept.
void draw_frame(int x, int y, int seed) {
  viewer.light_x = x;
  viewer.light_y = y;
  paint_relief(seed);
  record_frame(frame_inputs(viewer));
}

std::vector<std::uint8_t> relief_copy() {
  const std::uint8_t* bytes = viewer.relief.pixels.get();
  return std::vector<std::uint8_t>(bytes, bytes + viewer.relief.size_bytes());
}

// A picture of width x height whose relief is noise, which no compression
// makes small.
void set_noisy_picture(int width, int height) {
  ASSERT_TRUE(allocate_picture(width, height, 3, &viewer.picture.source, nullptr));
  clear_picture(&viewer.picture.source);
  ASSERT_TRUE(allocate_picture(width, height, 3, &viewer.relief, nullptr));
  const std::vector<std::uint8_t> noise = noise_bytes(viewer.relief.size_bytes(), 7);
  std::copy(noise.begin(), noise.end(), viewer.relief.pixels.get());
}

}  // namespace

TEST_F(Recording, KeyAndMenuStartAndStopWithLabelsThatFollow) {
  struct Case {
    const char* how;
    void (*toggle)();
  };
  const Case cases[] = {
      {"key r", [] { on_key('r', 0, 0); }},
      {"key R", [] { on_key('R', 0, 0); }},
      {"menu", [] {
         choose_menu_entry({"Toggle Parameters", viewer.recording ? "Stop Recording\tR"
                                                                  : "Start Recording\tR"});
       }},
  };
  int number = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    EXPECT_EQ(recording_label(), "Start Recording\tR");
    c.toggle();
    EXPECT_EQ(viewer.recording, 1);
    EXPECT_EQ(overlay_text(), "Recording started");
    EXPECT_EQ(recording_label(), "Stop Recording\tR");
    draw_frame(1, 2, number);
    c.toggle();
    EXPECT_EQ(viewer.recording, 0);
    const std::string name = "capture" + std::to_string(number) + ".webp";
    EXPECT_EQ(overlay_text(), "Recording saved as " + name + " (1 frame)");
    EXPECT_EQ(recording_label(), "Start Recording\tR");
    EXPECT_TRUE(file_exists(name));
    EXPECT_EQ(read_string("capture" + std::to_string(number) + ".path"), "1,2\n");
    ++number;
  }
  // Frames drawn while no recording runs are not kept anywhere.
  draw_frame(3, 3, 9);
  on_key('r', 0, 0);
  on_key('r', 0, 0);
  EXPECT_EQ(overlay_text(), "Recording stopped: no frames, nothing written");
}

// Each kept frame is the relief as drawn, shown from when it was drawn until
// the next one (a pause counts at most kRecordingMaxPauseMs); a frame drawn
// from the same inputs as the last is kept once, one with another setting
// at the same position is kept.
TEST_F(Recording, KeepsEachDrawnFrameWithItsTimeAndPosition) {
  on_key('r', 0, 0);
  std::vector<std::vector<std::uint8_t>> frames;
  struct Step {
    unsigned long after_ms;  // since the step before
    int x, y, seed;
    int glass;               // glass_factor while drawn
  };
  const Step steps[] = {
      {0, 10, 20, 1, kGlassOff},    {40, 11, 20, 2, kGlassOff}, {25, 11, 20, 2, kGlassOff},
      {10, 11, 20, 3, kGlassOn},    {5000, -3, 700, 4, kGlassOn}, {0, 0, 0, 5, kGlassOn},
  };
  for (const Step& step : steps) {
    advance_clock(step.after_ms);
    viewer.glass_factor = step.glass;
    draw_frame(step.x, step.y, step.seed);
    if (&step != &steps[2]) frames.push_back(relief_copy());
  }
  advance_clock(30);
  on_key('r', 0, 0);
  EXPECT_EQ(overlay_text(), "Recording saved as capture100.webp (5 frames)");
  EXPECT_EQ(read_string("capture100.path"), "10,20\n11,20\n11,20\n-3,700\n0,0\n");

  DecodedAnimation decoded;
  ASSERT_TRUE(decode_webp_animation("capture100.webp", &decoded));
  EXPECT_EQ(decoded.width, 4);
  EXPECT_EQ(decoded.height, 3);
  ASSERT_EQ(decoded.frames.size(), frames.size());
  // The third frame came 35 ms after the second (the repeat between them was
  // not kept), the fourth after a pause cut to a second, the fifth at once
  // (1 ms later), and the last lasts until the stop.
  const int ends[] = {40, 75, 1075, 1076, 1106};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(decoded.frames[i].rgb, frames[i]);
    EXPECT_EQ(decoded.frames[i].end_ms, ends[i]);
  }
}

// A frame is kept with the inputs it was rendered from, as handed in: its
// position is theirs, and a frame from equal inputs is kept once whatever
// the record says by then.
TEST_F(Recording, KeepsTheInputsHandedInNotTheRecords) {
  on_key('r', 0, 0);
  FrameInputs inputs = frame_inputs(viewer);
  inputs.shading.light_x = 7;
  inputs.shading.light_y = 9;
  record_frame(inputs);
  viewer.light_x = 50;
  viewer.glass_factor = kGlassOn;
  advance_clock(40);
  record_frame(inputs);
  inputs.palette[0] ^= 1;  // the palette changed, the light did not
  advance_clock(40);
  record_frame(inputs);
  on_key('r', 0, 0);
  EXPECT_EQ(overlay_text(), "Recording saved as capture100.webp (2 frames)");
  EXPECT_EQ(read_string("capture100.path"), "7,9\n7,9\n");
}

// The .webp and the .path share one number: the first from 100 on under
// which neither name is taken, whatever else the folder holds.
TEST_F(Recording, TakesTheFirstNumberFreeForBothFiles) {
  struct Case {
    Labels existing;
    int number;
  };
  const Case cases[] = {
      {{}, 100},
      {{"capture100.webp"}, 101},
      {{"capture100.path"}, 101},
      {{"capture100.webp", "capture101.path", "capture103.webp"}, 102},
      {{"capture100.jpeg", "capture100.png", "capture100.bmp"}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existing.empty() ? "empty folder" : c.existing.back());
    ASSERT_EQ(std::system("rm -f capture*"), 0);
    for (const std::string& name : c.existing) write_file(name, {'k', 'e', 'e', 'p'});
    on_key('r', 0, 0);
    draw_frame(2, 1, 1);
    on_key('r', 0, 0);
    const std::string base = "capture" + std::to_string(c.number);
    EXPECT_EQ(overlay_text(), "Recording saved as " + base + ".webp (1 frame)");
    EXPECT_EQ(read_string(base + ".path"), "2,1\n");
    for (const std::string& name : c.existing) EXPECT_EQ(read_string(name), "keep") << name;
  }
}

TEST_F(Recording, WorkingDirectoryGoneIsShownAndTheViewerGoesOn) {
  on_key('r', 0, 0);
  draw_frame(1, 1, 1);
  ASSERT_EQ(rmdir(dir_.path.c_str()), 0);
  on_key('r', 0, 0);
  EXPECT_EQ(overlay_text(), "Recording failed: capture100.webp: No such file or directory");
  EXPECT_EQ(viewer.recording, 0);
  EXPECT_EQ(recording_label(), "Start Recording\tR");
  on_key('r', 0, 0);
  EXPECT_EQ(overlay_text(), "Recording started");
}

// A disk that fills while the file is written: the file size limit makes the
// writes fail. Run in a child so the limit binds nothing else; the child
// exits with 0 when the overlay announced the failure, no file was left and
// the recording ended.
static int record_on_a_full_disk() {
  limit_file_size(4096);
  on_key('r', 0, 0);
  record_frame(frame_inputs(viewer));
  on_key('r', 0, 0);
  const bool said =
      overlay_text() == "Recording failed: capture100.webp: can't write the file: File too large";
  const bool left = file_exists("capture100.webp") || file_exists("capture100.path");
  return said && !left && viewer.recording == 0 ? 0 : 1;
}

TEST_F(Recording, FullDiskIsShownAndLeavesNoFile) {
  ASSERT_NO_FATAL_FAILURE(set_noisy_picture(128, 128));
  EXPECT_EXIT(std::_Exit(record_on_a_full_disk()), ::testing::ExitedWithCode(0), "")
      << "announced as saved, or a file left";
  EXPECT_FALSE(file_exists("capture100.webp"));
  EXPECT_FALSE(file_exists("capture100.path"));
}

TEST_F(Recording, PictureWebpCantHoldIsRefusedAtTheStart) {
  ASSERT_TRUE(allocate_picture(kWebpMaxDimension + 1, 1, 3, &viewer.picture.source, nullptr));
  on_key('r', 0, 0);
  EXPECT_EQ(overlay_text(), "Recording failed: a WebP file holds at most 16383 x 16383 pixels");
  EXPECT_EQ(viewer.recording, 0);
  EXPECT_EQ(recording_label(), "Start Recording\tR");
}

// Shown at 1/4, the picture's full-size pixels are four times the window's:
// the path replays at full size.
TEST_F(Recording, ShrunkPictureRecordsFullSizePositions) {
  viewer.picture.shrink_factor = 4;
  on_key('r', 0, 0);
  draw_frame(10, 5, 1);
  draw_frame(0, 7, 2);
  on_key('r', 0, 0);
  EXPECT_EQ(read_string("capture100.path"), "40,20\n0,28\n");
}

// Escape while recording: the recording is written before the process ends.
TEST_F(Recording, QuittingWritesTheRunningRecording) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    on_key('r', 0, 0);
    draw_frame(3, 2, 1);
    draw_frame(1, 1, 2);
    std::fflush(stdout);
    on_key(27, 0, 0);
    _exit(3);  // Escape returned
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_string("capture100.path"), "3,2\n1,1\n");
  DecodedAnimation decoded;
  ASSERT_TRUE(decode_webp_animation("capture100.webp", &decoded));
  EXPECT_EQ(decoded.frames.size(), 2u);
}
