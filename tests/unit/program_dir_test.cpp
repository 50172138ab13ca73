// The running program's folder: told whole when the room holds the
// program's file name, refused with the reason when it doesn't.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/program_dir.h"

// Asks program_dir for the folder with rooms of several sizes and checks each answer against the
// path /proc/self/exe links to, so the expected values follow the binary wherever it is built.
TEST(ProgramDir, ToldWhenTheFileNameFitsElseRefused) {
  const std::string file = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string folder = std::filesystem::path(file).parent_path().string();
  const std::string too_long = "the program's folder can't be told: File name too long";
  // The whole file name and its ending null must fit, even though only the folder is told: for
  // /a/bin/t, 9 bytes do, while 8, or the 7 that /a/bin needs, are refused.
  const struct {
    std::size_t size;
    bool told;
    std::string reason;
  } cases[] = {
      {file.size() + 1, true, ""},
      {file.size(), false, too_long},
      {folder.size() + 1, false, too_long},
      {0, false, too_long},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "room for " << c.size << " bytes");
    // The spare byte keeps the buffer non-empty for size 0; the 'x' filling means the ending null
    // must come from program_dir.
    std::vector<char> dir(c.size + 1, 'x');
    Failure why;
    EXPECT_EQ(program_dir(dir.data(), c.size, &why), c.told);
    char reason[2 * kReasonMax];
    describe_failure(why, reason, sizeof reason);
    EXPECT_EQ(reason, c.reason);
    if (c.told) {
      EXPECT_EQ(std::string(dir.data()), folder);
    }
  }
}
