// The real embossa-render over many inputs: what a script sees of a batch
// (its outputs, its two streams and its status), and a stop signal in the
// middle of one, which must leave no temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>

#include "base/picture.h"
#include "e2e_process.h"
#include "imageio/jpeg_io.h"
#include "imageio/png_io.h"
#include "sample_scene.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"

namespace {

using Args = std::vector<std::string>;

class Batch : public ScratchFolder {
 protected:
  // The program from its build folder, which finds the palettes beside it.
  ::testing::AssertionResult render(const Args& args, ChildProcess* child) {
    Args argv = {EMBOSSA_RENDER_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_to_end(argv, dir_, 6 * kWaitSeconds, child);
  }

  // The names in folder that end in suffix.
  std::vector<std::string> ending_in(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
        names.push_back(name);
    }
    return names;
  }
};

// Two workers, status lines in input order on standard error, nothing on
// standard output, and each output the bytes a single run writes.
TEST_F(Batch, WritesWhatSingleRunsWriteAndSaysItOnStandardError) {
  std::filesystem::create_directory(path("photos"));
  const Args photos = {"photos/one.jpg", "photos/two.jpg", "photos/three.jpg"};
  for (const std::string& photo : photos)
    std::filesystem::copy_file(EMBOSSA_SAMPLE, path(photo));
  const Args options = {"--fit", "400x348", "--palette", "rose", "--light", "100,50"};
  ChildProcess batch;
  Args args = options;
  args.insert(args.end(), {"-j", "2", "-o", "out"});
  args.insert(args.end(), photos.begin(), photos.end());
  ASSERT_TRUE(render(args, &batch));
  EXPECT_TRUE(WIFEXITED(batch.status) && WEXITSTATUS(batch.status) == 0)
      << describe_status(batch.status) << child_stderr(batch);
  EXPECT_EQ(child_stdout(batch), "");
  std::string said;
  for (const std::string& photo : photos) said += photo + ": 800 x 600 shown at 1/2, 400 x 300\n";
  EXPECT_EQ(child_stderr(batch), said);
  for (const char* stem : {"one", "two", "three"}) {
    SCOPED_TRACE(stem);
    ChildProcess single;
    Args one = options;
    one.insert(one.end(), {std::string("photos/") + stem + ".jpg", "single.png"});
    ASSERT_TRUE(render(one, &single));
    EXPECT_EQ(child_stdout(single), "");
    EXPECT_EQ(read_file(path("out/") + stem + ".png"), read_file(path("single.png")));
  }
}

// kill while an output is being written: the run ends as the signal ends
// it, the file being written is removed and the outputs completed stay
// whole. SIGTERM rather than Ctrl+C's SIGINT, which a test run started in
// the background of a shell would have ignored, and so would the program.
TEST_F(Batch, AStopSignalLeavesNoTemporaryFile) {
  std::filesystem::create_directory(path("photos"));
  Picture photo;
  ASSERT_TRUE(allocate_picture(3000, 2000, 3, &photo, nullptr));
  draw_sample_scene(photo.width, photo.height, photo.pixels.get());
  Args args = {"-j", "2", "-o", "out"};
  for (int i = 0; i < 8; ++i) {
    const std::string name = "photos/p" + std::to_string(i) + ".jpg";
    ASSERT_TRUE(write_jpeg(path(name).c_str(), photo, 90, nullptr));
    args.push_back(name);
  }
  Args argv = {EMBOSSA_RENDER_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess child;
  ASSERT_TRUE(start_process(argv, dir_, "", &child));
  // The moment a temporary file exists, the signal is sent.
  const auto deadline = deadline_after(6 * kWaitSeconds);
  while (Clock::now() < deadline && !has_ended(child) &&
         (!std::filesystem::exists(path("out")) || ending_in(path("out"), ".tmp").empty()))
    pause_ms(1);
  ASSERT_FALSE(ending_in(path("out"), ".tmp").empty()) << "no output was being written";
  kill(child.pid, SIGTERM);
  ASSERT_TRUE(wait_for_exit(&child, kWaitSeconds));
  EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGTERM)
      << describe_status(child.status);
  EXPECT_EQ(ending_in(path("out"), ".tmp"), std::vector<std::string>{});
  for (const std::string& name : ending_in(path("out"), ".png")) {
    SCOPED_TRACE(name);
    Picture written;
    EXPECT_TRUE(
        read_png(path("out/" + name).c_str(), kMaxMegapixelsRange.start, &written, nullptr));
  }
}

}  // namespace
