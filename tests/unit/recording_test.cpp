// Recording drags on the recording toolkit: R and the menu entry start and
// stop it; the frames drawn become a timeline at a steady rate, rendered and
// encoded into a real animated WebP (exact, so every frame is compared with
// the renderer's) or MP4 beside the drawing thread; stopping saves
// capture%3d.webp or .mp4 and .path under the capture numbering in the
// background, or says why it could not.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "base/picture.h"
#include "imageio/webp_animation.h"
#include "sample_picture.h"
#include "support/test_files.h"
#include "support/toolkit_recorder.h"
#include "support/webp_frames.h"
#include "support/window_fixture.h"
#include "ui/recording.h"
#include "ui/viewer_state.h"

namespace {

using Labels = std::vector<std::string>;

constexpr int kWidth = 24;
constexpr int kHeight = 16;

// A small prepared picture for the recordings to render, recorded as WebP
// at 10 frames a second so that every frame can be compared exactly.
class Recording : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ASSERT_EQ(prepare_sample_picture(kWidth, kHeight, &viewer.picture, &viewer.relief), 0);
    viewer.record_format = kRecordWebp;
    viewer.record_fps = 10;
  }
  void TearDown() override {
    // A test that failed half-way must not leave its recording to the next.
    if (viewer.recording) command_toggle_recording(viewer);
    wait_for_saving();
    WindowFixture::TearDown();
  }

 public:
  // Lets the toolkit's timers run until every recording is saved, the
  // saving threads working in real time meanwhile.
  // A recording on a disk that fills, in a child process: see below.
  int record_on_a_full_disk(int format);
  // The child's part of the interrupt tests: see below.
  void start_a_long_save();

  void wait_for_saving() {
    for (int i = 0; i < 2000 && recordings_saving(viewer) > 0; ++i) {
      advance_clock(250);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    advance_clock(250);
  }

  // The fifth toggle, after full screen, persistence, glass and the light map.
  std::string recording_label() const { return menu_labels(viewer.toggles_menu).at(4); }

  // What the window does for one frame of a drag: the light at (x, y), then
  // the frame's inputs handed to the recording.
  void draw_frame(int x, int y) {
    viewer.light_x = x;
    viewer.light_y = y;
    record_frame(viewer, frame_inputs(viewer));
  }

  // The relief embossa-render writes for the picture with shading: rendered
  // once into a black picture.
  std::vector<std::uint8_t> rendered(const Shading& shading) {
    Picture relief;
    EXPECT_TRUE(allocate_picture(kWidth, kHeight, 3, &relief, nullptr));
    clear_picture(&relief);
    render_relief(relief_scene(viewer.picture), shading, relief.pixels.get());
    const std::uint8_t* bytes = relief.pixels.get();
    return std::vector<std::uint8_t>(bytes, bytes + relief.size_bytes());
  }

  // The shading of the record with the light at (x, y) and the glass factor.
  Shading lit_at(int x, int y, int glass = kGlassOff) {
    Shading shading = frame_inputs(viewer).shading;
    shading.light_x = x;
    shading.light_y = y;
    shading.glass = glass;
    return shading;
  }
};

// The picture a decoded WebP shows at ms: libwebp's encoder merges equal
// frames that follow each other into one that lasts longer.
const DecodedFrame* frame_at(const DecodedAnimation& animation, int ms) {
  for (const DecodedFrame& frame : animation.frames)
    if (frame.end_ms > ms) return &frame;
  return nullptr;
}

// The files in the working directory that a recording may leave: its names
// and its temporary files.
std::vector<std::string> recording_files() {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("capture", 0) == 0 || name.find(".tmp") != std::string::npos)
      found.push_back(name);
  }
  return found;
}

}  // namespace

TEST_F(Recording, KeyAndMenuStartAndStopWithLabelsThatFollow) {
  struct Case {
    const char* how;
    void (*toggle)(ViewerState& viewer);
  };
  const Case cases[] = {
      {"key r", [](ViewerState& viewer) { on_key(viewer, 'r', 0, 0); }},
      {"key R", [](ViewerState& viewer) { on_key(viewer, 'R', 0, 0); }},
      {"menu", [](ViewerState& viewer) {
         choose_menu_entry({"Toggle Parameters", viewer.recording ? "Stop Recording\tR"
                                                                  : "Start Recording\tR"});
       }},
  };
  int number = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    EXPECT_EQ(recording_label(), "Start Recording\tR");
    c.toggle(viewer);
    EXPECT_EQ(viewer.recording, 1);
    EXPECT_EQ(overlay_text(), "Recording started");
    EXPECT_EQ(recording_label(), "Stop Recording\tR");
    draw_frame(1, 2);
    c.toggle(viewer);
    EXPECT_EQ(viewer.recording, 0);
    const std::string name = "capture" + std::to_string(number) + ".webp";
    EXPECT_EQ(overlay_text(), "Saving " + name + " ...");
    EXPECT_EQ(recording_label(), "Start Recording\tR");
    wait_for_saving();
    EXPECT_EQ(overlay_text(), "Recording saved as " + name + " (1 frame)");
    EXPECT_TRUE(file_exists(name));
    EXPECT_EQ(read_string("capture" + std::to_string(number) + ".path"), "1,2\n");
    ++number;
  }
  // Frames drawn while no recording runs are not kept anywhere.
  draw_frame(3, 3);
  on_key(viewer, 'r', 0, 0);
  on_key(viewer, 'r', 0, 0);
  EXPECT_EQ(overlay_text(), "Recording stopped: no frames, nothing written");
}

// Frame k shows the state at k / fps seconds of recorded time, whatever the
// display managed: drawn frames in between are passed over, a state lasts
// until the next is drawn, a pause counts a second at most, and every frame
// is the relief embossa-render writes at its position and settings.
TEST_F(Recording, FramesFollowASteadyTimelineAndEqualTheRenderer) {
  on_key(viewer, 'r', 0, 0);
  struct Step {
    unsigned long after_ms;  // since the step before
    int x, y;
    int glass;               // glass_factor while drawn
  };
  const Step steps[] = {
      {0, 10, 20, kGlassOff},    // 0 ms: frame 0
      {40, 11, 20, kGlassOff},   // 40 ms: passed over, frame 1 comes after the next
      {30, 12, 21, kGlassOff},   // 70 ms: frames 1 to 3 (100, 200, 300 ms)
      {280, 12, 21, kGlassOn},   // 350 ms: a setting changes, frames 4 to 13
      {5000, -3, 30, kGlassOn},  // a pause cut to a second: 1350 ms
  };
  for (const Step& step : steps) {
    advance_clock(step.after_ms);
    viewer.glass_factor = step.glass;
    draw_frame(step.x, step.y);
  }
  EXPECT_EQ(viewer.recorded_ms, 1350);
  advance_clock(120);  // the last state lasts until the stop: 1470 ms
  on_key(viewer, 'r', 0, 0);
  wait_for_saving();
  EXPECT_EQ(overlay_text(), "Recording saved as capture100.webp (15 frames)");

  std::vector<Shading> expected(1, lit_at(10, 20));
  for (int i = 1; i <= 3; ++i) expected.push_back(lit_at(12, 21));
  for (int i = 4; i <= 13; ++i) expected.push_back(lit_at(12, 21, kGlassOn));
  expected.push_back(lit_at(-3, 30, kGlassOn));
  std::string path;
  for (const Shading& s : expected)
    path += std::to_string(s.light_x) + "," + std::to_string(s.light_y) + "\n";
  EXPECT_EQ(read_string("capture100.path"), path);

  DecodedAnimation decoded;
  ASSERT_TRUE(decode_webp_animation("capture100.webp", &decoded));
  EXPECT_EQ(decoded.width, kWidth);
  EXPECT_EQ(decoded.height, kHeight);
  EXPECT_EQ(decoded.frames.back().end_ms, static_cast<int>(100 * expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const DecodedFrame* shown = frame_at(decoded, static_cast<int>(100 * i));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->rgb, rendered(expected[i]));
  }
}

// The frame rate is the viewer's: --record-fps.
TEST_F(Recording, TheRateIsTheViewersOwn) {
  viewer.record_fps = 4;
  on_key(viewer, 'r', 0, 0);
  draw_frame(1, 1);
  advance_clock(1000);
  draw_frame(2, 2);
  on_key(viewer, 'r', 0, 0);
  wait_for_saving();
  EXPECT_EQ(read_string("capture100.path"), "1,1\n1,1\n1,1\n1,1\n2,2\n");
}

// A frame takes the inputs handed in, not what the record says by then.
TEST_F(Recording, KeepsTheInputsHandedInNotTheRecords) {
  on_key(viewer, 'r', 0, 0);
  FrameInputs inputs = frame_inputs(viewer);
  inputs.shading.light_x = 7;
  inputs.shading.light_y = 9;
  record_frame(viewer, inputs);
  viewer.light_x = 50;
  viewer.glass_factor = kGlassOn;
  advance_clock(100);
  on_key(viewer, 'r', 0, 0);
  wait_for_saving();
  EXPECT_EQ(read_string("capture100.path"), "7,9\n");
  DecodedAnimation decoded;
  ASSERT_TRUE(decode_webp_animation("capture100.webp", &decoded));
  ASSERT_EQ(decoded.frames.size(), 1u);
  EXPECT_EQ(decoded.frames[0].rgb, rendered(inputs.shading));
}

// The video and the .path share one number: the first from 100 on under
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
      {{"capture100.jpeg", "capture100.png", "capture100.mp4"}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existing.empty() ? "empty folder" : c.existing.back());
    ASSERT_EQ(std::system("rm -f capture*"), 0);
    for (const std::string& name : c.existing) write_file(name, {'k', 'e', 'e', 'p'});
    on_key(viewer, 'r', 0, 0);
    draw_frame(2, 1);
    on_key(viewer, 'r', 0, 0);
    wait_for_saving();
    const std::string base = "capture" + std::to_string(c.number);
    EXPECT_EQ(overlay_text(), "Recording saved as " + base + ".webp (1 frame)");
    EXPECT_EQ(read_string(base + ".path"), "2,1\n");
    for (const std::string& name : c.existing) EXPECT_EQ(read_string(name), "keep") << name;
  }
}

// The calls a toolkit that records its window itself receives.
std::vector<std::string> window_recorder_calls;

// A toolkit that records its window itself (the page's) gets the start and
// the stop with the video's name, claimed beside the light's path, which ui
// writes; ui encodes nothing. A recording without frames drops the video.
TEST_F(Recording, AToolkitThatRecordsItsWindowGetsTheNamesAndUiThePath) {
  Toolkit recorder = *viewer.toolkit;
  recorder.record_window = [](int start, const char* video) {
    window_recorder_calls.push_back(start ? "start" : video ? video : "drop");
  };
  recorder.window_video_extension = [] { return ".webm"; };
  viewer.toolkit = &recorder;
  window_recorder_calls.clear();
  on_key(viewer, 'r', 0, 0);
  on_key(viewer, 'r', 0, 0);
  EXPECT_EQ(overlay_text(), "Recording stopped: no frames, nothing written");
  on_key(viewer, 'r', 0, 0);
  draw_frame(2, 1);
  advance_clock(250);
  draw_frame(5, 3);
  on_key(viewer, 'r', 0, 0);
  EXPECT_EQ(window_recorder_calls, (std::vector<std::string>{"start", "drop", "start",
                                                             "capture100.webm"}));
  EXPECT_EQ(recordings_saving(viewer), 0);
  EXPECT_EQ(overlay_text().rfind("Recording saved as capture100.webm (", 0), 0u);
  EXPECT_EQ(read_string("capture100.webm"), "");  // the toolkit's to fill
  EXPECT_EQ(read_string("capture100.path").rfind("2,1\n", 0), 0u);
  EXPECT_EQ(read_string("capture100.path").substr(read_string("capture100.path").size() - 4),
            "5,3\n");
  build_menus(viewer);
  for (const std::string& label : menu_labels(viewer.format_menu))
    EXPECT_EQ(label.find("Record as"), std::string::npos) << label;
}

// MP4 is the default, chosen in the Output Format menu beside WebP, and
// the choice is said in the overlay.
TEST_F(Recording, TheFormatMenuChoosesMp4OrWebp) {
  EXPECT_EQ(ViewerState{}.record_format, kRecordMp4);
  viewer.record_format = kRecordMp4;
  viewer.record_fps = 30;
  build_menus(viewer);
  const Labels labels = menu_labels(viewer.format_menu);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Record as WebP"), labels.end());
  ASSERT_TRUE(choose_menu_entry({"Output Format", "Record as WebP"}));
  EXPECT_EQ(viewer.record_format, kRecordWebp);
  EXPECT_EQ(overlay_text(), "Recordings are WebP");
  ASSERT_TRUE(choose_menu_entry({"Output Format", "Record as MP4"}));
  EXPECT_EQ(viewer.record_format, kRecordMp4);
  EXPECT_EQ(overlay_text(), "Recordings are MP4");
  on_key(viewer, 'r', 0, 0);
  draw_frame(3, 4);
  advance_clock(250);
  draw_frame(5, 6);
  on_key(viewer, 'r', 0, 0);
  wait_for_saving();
  EXPECT_EQ(overlay_text(), "Recording saved as capture100.mp4 (9 frames)");
  EXPECT_GT(read_string("capture100.mp4").size(), 100u);
}

// While one recording is saved, the viewer goes on: another starts, and a
// capture is taken.
TEST_F(Recording, TheViewerGoesOnWhileSaving) {
  on_key(viewer, 'r', 0, 0);
  for (int i = 0; i < 30; ++i) {
    draw_frame(i, i);
    advance_clock(100);
  }
  on_key(viewer, 'r', 0, 0);
  on_key(viewer, 'r', 0, 0);
  EXPECT_EQ(viewer.recording, 1);
  draw_frame(5, 5);
  on_key(viewer, '\r', 0, 0);
  EXPECT_EQ(overlay_text(), "Image Captured as capture100.jpeg");
  on_key(viewer, 'r', 0, 0);
  wait_for_saving();
  EXPECT_EQ(read_string("capture101.path"), "5,5\n");
  EXPECT_TRUE(file_exists("capture100.webp"));
  EXPECT_TRUE(file_exists("capture101.webp"));
}

TEST_F(Recording, WorkingDirectoryGoneIsShownAndTheViewerGoesOn) {
  on_key(viewer, 'r', 0, 0);
  draw_frame(1, 1);
  ASSERT_EQ(rmdir(dir_.path.c_str()), 0);
  on_key(viewer, 'r', 0, 0);
  EXPECT_EQ(overlay_text(), "Recording failed: capture100.webp: No such file or directory");
  EXPECT_EQ(viewer.recording, 0);
  EXPECT_EQ(recording_label(), "Start Recording\tR");
  viewer.record_format = kRecordMp4;
  on_key(viewer, 'r', 0, 0);
  EXPECT_EQ(overlay_text(),
            "Recording failed: can't create the file: No such file or directory");
}

// A disk that fills while the file is saved: the file size limit makes the
// writes fail. Run in a child so the limit binds nothing else; the child
// exits with 0 when the overlay gave the reason, no file was left and the
// viewer could record again.
namespace {
int Recording::record_on_a_full_disk(int format) {
  limit_file_size(2048);
  viewer.record_format = format;
  if (prepare_sample_picture(320, 240, &viewer.picture, &viewer.relief) != 0) return 2;
  on_key(viewer, 'r', 0, 0);
  for (int i = 0; i < 10; ++i) {
    draw_frame(30 * i, 20 * i);
    advance_clock(100);
  }
  on_key(viewer, 'r', 0, 0);
  wait_for_saving();
  const std::string name = format == kRecordMp4 ? "capture100.mp4" : "capture100.webp";
  const bool said = overlay_text() == "Recording failed: " + name +
                                          ": can't write the file: File too large";
  const bool left = file_exists(name) || file_exists("capture100.path");
  // The viewer records again; a recording without frames leaves nothing.
  on_key(viewer, 'r', 0, 0);
  const bool again = viewer.recording == 1;
  on_key(viewer, 'r', 0, 0);
  return said && !left && again ? 0 : 1;
}
}  // namespace

TEST_F(Recording, FullDiskIsShownAndLeavesNoFile) {
  for (int format : {kRecordWebp, kRecordMp4}) {
    SCOPED_TRACE(format);
    EXPECT_EXIT(std::_Exit(record_on_a_full_disk(format)), ::testing::ExitedWithCode(0), "")
        << "announced as saved, or a file left";
    EXPECT_EQ(recording_files(), Labels{}) << "files left behind";
  }
}

TEST_F(Recording, PictureWebpCantHoldIsRefusedAtTheStart) {
  ASSERT_TRUE(allocate_picture(kWebpMaxDimension + 1, 1, 3, &viewer.picture.source, nullptr));
  on_key(viewer, 'r', 0, 0);
  EXPECT_EQ(overlay_text(), "Recording failed: a WebP file holds at most 16383 x 16383 pixels");
  EXPECT_EQ(viewer.recording, 0);
  EXPECT_EQ(recording_label(), "Start Recording\tR");
}

// Shown at 1/4, the picture's full-size pixels are four times the window's:
// the path holds full-size positions, and says at which scale and in how
// high a window it was recorded, for embossa-render to replay it so.
TEST_F(Recording, ShrunkPictureRecordsFullSizePositionsAndItsScale) {
  viewer.picture.shrink_factor = 4;  // opened at 1/4
  viewer.opening_shrink = 4;
  on_key(viewer, 'r', 0, 0);
  draw_frame(10, 5);
  advance_clock(100);
  draw_frame(0, 7);
  on_key(viewer, 'r', 0, 0);
  wait_for_saving();
  EXPECT_EQ(read_string("capture100.path"),
            "# shown at 1/4, window height 480\n40,20\n0,28\n");
}

// Escape while recording, or while a recording is saved: each is saved
// before the process ends, and the console says so.
TEST_F(Recording, QuittingSavesWhatIsRecordedOrBeingSaved) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    on_key(viewer, 'r', 0, 0);
    draw_frame(3, 2);
    advance_clock(100);
    draw_frame(1, 1);
    on_key(viewer, 'r', 0, 0);  // saving, then a second recording runs at Escape
    on_key(viewer, 'r', 0, 0);
    draw_frame(4, 4);
    std::fflush(stdout);
    on_key(viewer, 27, 0, 0);
    _exit(3);  // Escape returned
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_string("capture100.path"), "3,2\n1,1\n");
  // The running one: its last state lasts a pause, a second at 10 a second.
  std::string held;
  for (int i = 0; i < 10; ++i) held += "4,4\n";
  EXPECT_EQ(read_string("capture101.path"), held);
  DecodedAnimation first, second;
  ASSERT_TRUE(decode_webp_animation("capture100.webp", &first));
  EXPECT_EQ(first.frames.size(), 2u);
  // Ten equal frames, which libwebp's encoder keeps as one picture.
  ASSERT_TRUE(decode_webp_animation("capture101.webp", &second));
  EXPECT_EQ(second.frames.size(), 1u);
}

// The state an interrupt is told to, as the program's handler tells it.
static ViewerState* interrupted_viewer = nullptr;
static void on_interrupt_signal(int) { note_interrupt(&interrupted_viewer->recordings); }

namespace {

// In the child a test forks: the program's interrupt handler, then a 20 s
// drag recorded as MP4 of a 1280 x 720 picture, stopped, so that its save
// takes several seconds of encoding.
void Recording::start_a_long_save() {
  interrupted_viewer = &viewer;
  std::signal(SIGINT, on_interrupt_signal);
  on_key(viewer, 'r', 0, 0);
  for (int i = 0; i < 600; ++i) {
    draw_frame(i, 360);
    advance_clock(34);
  }
  on_key(viewer, 'r', 0, 0);
}

// In the parent: once the child has claimed the names (when the recording
// stops), interrupts it a moment later. The child must end with status 0
// and leave none of the recordings' files.
void interrupt_while_saving(pid_t child) {
  for (int i = 0; i < 2000 && !file_exists("capture100.path"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_FALSE(recording_files().empty()) << "nothing was being saved to interrupt";
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(recording_files(), Labels{}) << "files left behind";
}

}  // namespace

// An interrupt while the exit waits for a recording to be saved ends the
// process at once, as an interrupt always does, and leaves nothing half
// done: neither the video's temporary file nor the claimed names.
TEST_F(Recording, AnInterruptWhileSavingAtTheExitLeavesNothing) {
  viewer.record_format = kRecordMp4;
  ASSERT_EQ(prepare_sample_picture(1280, 720, &viewer.picture, &viewer.relief), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    start_a_long_save();
    on_key(viewer, 27, 0, 0);
    _exit(3);  // Escape returned
  }
  interrupt_while_saving(child);
}

// An interrupt while the viewer goes on and a recording is being saved,
// with another one running: the recordings' poll ends the process, and
// neither leaves a file behind, not the claimed names, not the videos'
// temporary files.
TEST_F(Recording, AnInterruptWhileTheViewerSavesLeavesNothing) {
  viewer.record_format = kRecordMp4;
  ASSERT_EQ(prepare_sample_picture(1280, 720, &viewer.picture, &viewer.relief), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    start_a_long_save();
    on_key(viewer, 'r', 0, 0);  // and a second recording runs
    draw_frame(5, 5);
    for (int i = 0; i < 4000; ++i) {  // the viewer's timers, for 20 s at most
      advance_clock(250);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    _exit(3);  // the interrupt was not heeded
  }
  interrupt_while_saving(child);
}

// With nothing recording, an interrupt ends the process at once, status 0;
// with a recording busy, it only tells the jobs, whose poll does the rest.
TEST(RecordingDeathTest, AnInterruptEndsAtOnceOnlyWhenNothingRecords) {
  RecordingJobs idle;
  EXPECT_EXIT(note_interrupt(&idle), ::testing::ExitedWithCode(0), "");
  RecordingJobs busy;
  busy.busy = 1;
  note_interrupt(&busy);
  EXPECT_EQ(busy.interrupted, 1);
}
