// embossa-render's command line: what it accepts, what it refuses and with
// which status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/build_info.h"
#include "cli/render_cli.h"
#include "startup/startup.h"
#include "base/viewer_state.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "support/test_files.h"

namespace {

class RenderCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    picture_ = dir_ + "/in.jpg";
    ASSERT_TRUE(write_test_jpeg(picture_, std::vector<std::uint8_t>(6 * 5 * 3, 100), 6, 5, 3, 90));
  }
  void TearDown() override {
    release_buffers();
    viewer = ViewerState{};
    remove_tree(dir_);
  }

  // Runs the program's entry point with the given arguments; keeps stderr.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "embossa-render");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = render_main(static_cast<int>(args.size()), argv.data());
    out_ = ::testing::internal::GetCapturedStdout();
    err_ = ::testing::internal::GetCapturedStderr();
    release_buffers();
    viewer = ViewerState{};
    return status;
  }

  std::string dir_, picture_, out_, err_;
};

TEST_F(RenderCli, RefusesBadCommandLinesWithOneUsageLine) {
  const std::string out = dir_ + "/out.bmp";
  const std::vector<std::vector<std::string>> cases = {
      {},
      {picture_},
      {picture_, dir_ + "/out.png"},
      {picture_, out, "extra"},
      {"--damping", "513", picture_, out},
      {"--damping", "-1", picture_, out},
      {"--damping", "12x", picture_, out},
      {"--transparency", "101", picture_, out},
      {"--quality", "-5", picture_, out},
      {"--palette", "-1", picture_, out},
      {"--window-height", "0", picture_, out},
      {"--light", "10", picture_, out},
      {"--light", "10,", picture_, out},
      {"--light", ",4", picture_, out},
      {picture_, out, "--quality"},
      {"--shiny", picture_, out},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(err_.rfind("embossa-render: ", 0), 0u) << err_;
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << err_;
    EXPECT_FALSE(file_exists(out));
  }
}

TEST_F(RenderCli, HelpPrintsTheUsage) {
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_EQ(out_.rfind("usage: embossa-render", 0), 0u);
  EXPECT_NE(out_.find("--window-height H"), std::string::npos);
}

TEST_F(RenderCli, VersionPrintsTheProjectVersion) {
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(out_, std::string("embossa-render ") + kEmbossaVersion + "\n");
  EXPECT_EQ(err_, "");
  // It stops there: the rest of the command line is not looked at.
  EXPECT_EQ(run({"--version", "--shiny"}), 0);
  EXPECT_EQ(err_, "");
}

TEST_F(RenderCli, StartUpFailureEndsLikeTheViewer) {
  const std::string missing = dir_ + "/missing.jpg";
  EXPECT_EQ(run({missing, dir_ + "/out.bmp"}), -1);
  EXPECT_EQ(err_, "can't open " + missing + "\n");
}

TEST_F(RenderCli, FailedWriteIsStatusOneWithAMessage) {
  const std::string out = dir_ + "/no-such-dir/out.jpeg";
  EXPECT_EQ(run({"--source", picture_, out}), 1);
  EXPECT_NE(err_.find("embossa-render: could not write " + out), std::string::npos) << err_;
}

TEST_F(RenderCli, WritesTheSourceInEitherFormatByExtension) {
  const std::string names[] = {"a.bmp", "b.JPG", "c.Jpeg"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string out = dir_ + "/" + name;
    ASSERT_EQ(run({"--source", picture_, out}), 0) << err_;
    const std::vector<std::uint8_t> bytes = read_file(out);
    ASSERT_GT(bytes.size(), 2u);
    const bool bmp = bytes[0] == 'B' && bytes[1] == 'M';
    EXPECT_EQ(bmp, name == "a.bmp");
  }
}

}  // namespace
