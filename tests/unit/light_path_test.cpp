// Light paths: the positions the line and circle shapes promise, path files
// (and the same bytes in memory) read back exactly or refused with the line
// at fault, and written whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/failure.h"
#include "base/settings.h"
#include "imageio/light_path.h"
#include "support/test_files.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// The positions are copied into pairs, which gtest can compare and print. A path that was refused
// has count 0, so its null pointer is never read and the result is empty.
Points points_of(const LightPath& path) {
  Points points;
  for (int i = 0; i < path.count; ++i) points.push_back({path.points[i].x, path.points[i].y});
  return points;
}

// Takes the text by its length, so a zero byte inside it is kept.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The last reason as one line, as a program shows it after the file's name.
std::string reason_of(const Failure& why) {
  char line[2 * kReasonMax];
  describe_failure(why, line, sizeof line);
  return line;
}

struct Read {
  bool ok = false;
  Points points;
  bool left_empty = false;  // a refusal left the path empty, nothing allocated
  int reasons = 0;
  std::string reason;
};

// Reads a path through `read`, with the file or the bytes bound.
template <typename Reader>
Read read_with(Reader reader) {
  Read read;
  LightPath path;
  Failure why;
  read.ok = reader(&path, &why);
  read.points = points_of(path);
  // This has to be noted before the path is freed: freeing sets the count back to 0, and a refusal
  // that left positions behind would then look like a clean one.
  read.left_empty = path.count == 0 && path.points == nullptr;
  read.reasons = why.count;
  read.reason = reason_of(why);
  free_light_path(&path);
  return read;
}

class LightPathFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_scratch_dir(); }
  void TearDown() override { remove_tree(dir_); }

  // Reads text from a file, and from memory, which must give the same
  // positions or the same refusal.
  Read read_text(const std::string& text) {
    // Each call writes over the same file, so a test can go through many texts in one directory.
    const std::string file = dir_ + "/light.path";
    write_file(file, bytes(text));
    const Read from_file = read_with(
        [&](LightPath* path, Failure* why) { return read_light_path(file.c_str(), path, why); });
    // The memory reader gets the length beside the pointer and no file name, so its reasons can
    // match the file's only if they speak of the content alone.
    const Read from_memory = read_with([&](LightPath* path, Failure* why) {
      return read_light_path_memory(reinterpret_cast<const std::uint8_t*>(text.data()),
                                    text.size(), path, why);
    });
    EXPECT_EQ(from_memory.ok, from_file.ok) << "read from memory";
    EXPECT_EQ(from_memory.points, from_file.points) << "read from memory";
    EXPECT_EQ(from_memory.left_empty, from_file.left_empty) << "read from memory";
    EXPECT_EQ(from_memory.reason, from_file.reason) << "read from memory";
    // One result stands for both readers, as differences between them have been reported above.
    // The number of reasons is the one thing not compared.
    return from_file;
  }

  std::string dir_;
};

TEST(LightPathShapes, GiveThePositionsTheyPromise) {
  struct Case {
    const char* name;
    bool circle;
    LightPoint a, b;  // line: from, to; circle: centre, (radius, 0)
    int count;
    Points expected;
  };
  // A line includes both ends, so its steps are count - 1: four frames from 0,0 to 1,2 pass
  // 0.33,0.67 and 0.67,1.33, which round to 0,1 and 1,1. A circle divides the full turn by count
  // and doesn't come back to its start: eight frames lie 45 degrees apart, and 10 times 0.707
  // rounds to 7.
  const Case cases[] = {
      {"line, ends included", false, {0, 0}, {10, 20}, 3, {{0, 0}, {5, 10}, {10, 20}}},
      {"line of one frame is its start", false, {7, -3}, {100, 100}, 1, {{7, -3}}},
      {"line rounds to the nearest pixel", false, {0, 0}, {1, 2}, 4,
       {{0, 0}, {0, 1}, {1, 1}, {1, 2}}},
      {"line rounds halves away from zero", false, {0, 0}, {-3, 3}, 3,
       {{0, 0}, {-2, 2}, {-3, 3}}},
      {"line standing still", false, {4, 4}, {4, 4}, 3, {{4, 4}, {4, 4}, {4, 4}}},
      {"line outside the picture", false, {-500, -40}, {900, -40}, 3,
       {{-500, -40}, {200, -40}, {900, -40}}},
      {"line across the whole range", false, {-kLightCoordinateLimit, 0},
       {kLightCoordinateLimit, 0}, 2, {{-kLightCoordinateLimit, 0}, {kLightCoordinateLimit, 0}}},
      {"circle starts at angle 0, turns counter-clockwise", true, {100, 50}, {10, 0}, 4,
       {{110, 50}, {100, 60}, {90, 50}, {100, 40}}},
      {"circle rounds each position", true, {0, 0}, {10, 0}, 8,
       {{10, 0}, {7, 7}, {0, 10}, {-7, 7}, {-10, 0}, {-7, -7}, {0, -10}, {7, -7}}},
      {"circle of one frame", true, {3, 4}, {5, 0}, 1, {{8, 4}}},
      {"circle of radius 0", true, {3, 4}, {0, 0}, 2, {{3, 4}, {3, 4}}},
      {"circle around a point outside the picture", true, {-2000, 3000}, {100, 0}, 2,
       {{-1900, 3000}, {-2100, 3000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LightPath path;
    // For a circle only the x of b is used, as the radius.
    const int made = c.circle ? circle_light_path(c.a, c.b.x, c.count, &path)
                              : line_light_path(c.a, c.b, c.count, &path);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(points_of(path), c.expected);
    free_light_path(&path);
  }
}

TEST(LightPathShapes, RefuseCountsAndPositionsOutOfRange) {
  const int limit = kLightCoordinateLimit;
  struct Case {
    const char* name;
    bool circle;
    LightPoint a, b;
    int count;
  };
  // Centre and radius may each be within range and still be refused together: a centre at the
  // limit with radius 1 reaches one pixel past it. Four frames put a position at each extreme of
  // the circle, the lowest one being the fourth.
  const Case cases[] = {
      {"no frames", false, {0, 0}, {1, 1}, 0},
      {"one frame too many", false, {0, 0}, {1, 1}, kLightPathMaxPoints + 1},
      {"line end past the limit", false, {0, 0}, {limit + 1, 0}, 2},
      {"circle reaching past the limit", true, {limit, 0}, {1, 0}, 4},
      {"circle reaching below the limit", true, {0, -limit}, {1, 0}, 4},
      {"negative radius", true, {0, 0}, {-1, 0}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LightPath path;
    const int made = c.circle ? circle_light_path(c.a, c.b.x, c.count, &path)
                              : line_light_path(c.a, c.b, c.count, &path);
    EXPECT_EQ(made, 0);
    // A refusal leaves the path as it was made, with nothing to free.
    EXPECT_EQ(path.count, 0);
    EXPECT_EQ(path.points, nullptr);
  }
}

TEST_F(LightPathFile, ReadsEveryFormOfPosition) {
  struct Case {
    const char* name;
    std::string text;
    Points expected;
  };
  // Blanks may stand around either number, and a carriage return before the newline counts as one.
  // The comment of 200 letters is longer than a line with a position may be, so the length limit
  // must not be applied to comments.
  const Case cases[] = {
      {"lines", "1,2\n30,40\n", {{1, 2}, {30, 40}}},
      {"no newline at the end", "1,2\n3,4", {{1, 2}, {3, 4}}},
      {"blanks and a carriage return", " 5 ,\t-6 \r\n", {{5, -6}}},
      {"blank lines skipped", "\n\n7,8\n \n\n9,10\n", {{7, 8}, {9, 10}}},
      {"the limits either way", "-1000000,1000000\n", {{-kLightCoordinateLimit,
                                                          kLightCoordinateLimit}}},
      {"outside the picture", "-300,99999\n", {{-300, 99999}}},
      {"comments skipped, long ones too", "# a drag\n  # " + std::string(200, 'x') + "\n1,1\n",
       {{1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = read_text(c.text);
    EXPECT_TRUE(read.ok) << read.reason;
    EXPECT_EQ(read.reasons, 0);
    EXPECT_EQ(read.points, c.expected);
  }
}

TEST_F(LightPathFile, RefusesBadFilesNamingTheLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  // The form of the whole line is judged before the size of its numbers, so 1,1000001 x is
  // reported as not two numbers. The twenty-digit number has to be caught as beyond the limit
  // without overflowing an int. The zero byte row gives its length, 11, because the string would
  // otherwise end at 3,4, which is a valid line.
  const Case cases[] = {
      {"a word", "1,2\nabc\n", "line 2 is not two whole numbers X,Y"},
      {"three numbers", "1,2,3\n", "line 1 is not two whole numbers X,Y"},
      {"a semicolon", "1;2\n", "line 1 is not two whole numbers X,Y"},
      {"no second number", "4,5\n1,\n", "line 2 is not two whole numbers X,Y"},
      {"no first number", ",2\n", "line 1 is not two whole numbers X,Y"},
      {"a fraction", "1.5,2\n", "line 1 is not two whole numbers X,Y"},
      {"a plus sign", "+1,2\n", "line 1 is not two whole numbers X,Y"},
      {"a lone minus", "-,2\n", "line 1 is not two whole numbers X,Y"},
      {"a space for a comma", "1 2\n", "line 1 is not two whole numbers X,Y"},
      {"a zero byte", std::string("1,2\n3,4\0,5\n", 11), "line 2 is not two whole numbers X,Y"},
      {"one past the limit", "0,0\n1000001,0\n",
       "line 2 has a number beyond the limit of 1000000 either way"},
      {"one past the negative limit", "0,-1000001\n",
       "line 1 has a number beyond the limit of 1000000 either way"},
      {"more digits than any int", "99999999999999999999,1\n",
       "line 1 has a number beyond the limit of 1000000 either way"},
      {"a number beyond the limit before a word", "1,1000001 x\n",
       "line 1 is not two whole numbers X,Y"},
      {"a line without end", "1,2\n" + std::string(100, ' ') + "3,4\n",
       "line 2 is too long for a position X,Y"},
      {"empty", "", "the light path holds no positions"},
      {"blank lines only", "\n \r\n", "the light path holds no positions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = read_text(c.text);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reasons, 1);
    EXPECT_EQ(read.reason, c.reason);
    // Several rows have a good first line, so a position had already been read when the fault
    // turned up. It must be given up as well, not handed back as a shorter path.
    EXPECT_TRUE(read.left_empty);
  }
}

TEST_F(LightPathFile, RefusesFilesThatCantBeRead) {
  const struct {
    std::string file;
    const char* reason;
  } cases[] = {
      {dir_ + "/missing.path", "can't read the light path: No such file or directory"},
      {dir_, "can't read the light path: Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Read read = read_with([&](LightPath* path, Failure* why) {
      return read_light_path(c.file.c_str(), path, why);
    });
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, c.reason);
    EXPECT_TRUE(read.left_empty);
  }
}

// The most positions a path holds, and one more.
TEST_F(LightPathFile, HoldsAtMostTheMostFramesAnAnimationHas) {
  std::string text;
  // Each line takes 4 bytes, and the room for one more than the maximum covers the extra line
  // added further down.
  text.reserve(4 * (kLightPathMaxPoints + 1));
  for (int i = 0; i < kLightPathMaxPoints; ++i) text += "0,0\n";
  const std::string file = dir_ + "/long.path";
  write_file(file, bytes(text));
  LightPath path;
  Failure why;
  EXPECT_TRUE(read_light_path(file.c_str(), &path, &why)) << reason_of(why);
  EXPECT_EQ(path.count, kLightPathMaxPoints);
  free_light_path(&path);

  // The path can be used again because it was freed, and the reason because the read before it
  // succeeded and left none. This time the fault comes after a full path has been read, and all of
  // it has to go.
  write_file(file, bytes(text + "1,1\n"));
  EXPECT_FALSE(read_light_path(file.c_str(), &path, &why));
  EXPECT_EQ(reason_of(why), "the light path holds more than 1000000 positions");
  EXPECT_EQ(path.count, 0);
}

TEST_F(LightPathFile, WritesWhatItReadsBack) {
  LightPath path;
  ASSERT_EQ(circle_light_path({-20, 700}, 300, 25, &path), 1);
  // Adds the corner of the allowed range to the circle's 25 positions, so the largest numbers with
  // either sign go through the file too.
  ASSERT_EQ(append_light_point(&path, kLightCoordinateLimit, -kLightCoordinateLimit), 1);
  const std::string file = dir_ + "/drag.path";
  Failure why;
  ASSERT_TRUE(write_light_path(file.c_str(), path, &why)) << reason_of(why);
  const std::vector<std::uint8_t> written = read_file(file);
  const std::string text(written.begin(), written.end());
  // The circle starts at -20 + 300 = 280. The second of 25 frames is 14.4 degrees on, at
  // 270.57,774.61, which rounds to 271,775.
  EXPECT_EQ(text.substr(0, 16), "280,700\n271,775\n");
  LightPath again;
  ASSERT_TRUE(read_light_path(file.c_str(), &again, &why)) << reason_of(why);
  EXPECT_EQ(points_of(again), points_of(path));
  free_light_path(&again);
  free_light_path(&path);
}

// A path recorded on a picture shown shrunk says so in a comment at its
// top, which reads back; any other path is written as positions alone.
TEST_F(LightPathFile, KeepsTheScaleItWasRecordedAt) {
  struct Case {
    int shown_at, window_height;
    const char* written;
    int read_shown_at, read_window_height;
  };
  // The comment needs both a scale above 1 and a window height. If either is missing, neither is
  // written, and the path reads back with the defaults 1 and 0, so the height of 600 in the second
  // row is lost.
  const Case cases[] = {
      {4, 250, "# shown at 1/4, window height 250\n8,12\n", 4, 250},
      {1, 600, "8,12\n", 1, 0},
      {2, 0, "8,12\n", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    LightPath path;
    ASSERT_EQ(append_light_point(&path, 8, 12), 1);
    path.shown_at = c.shown_at;
    path.window_height = c.window_height;
    const std::string file = dir_ + "/drag.path";
    ASSERT_TRUE(write_light_path(file.c_str(), path, nullptr));
    const std::vector<std::uint8_t> written = read_file(file);
    EXPECT_EQ(std::string(written.begin(), written.end()), c.written);
    LightPath again;
    ASSERT_TRUE(read_light_path(file.c_str(), &again, nullptr));
    EXPECT_EQ(points_of(again), points_of(path));
    EXPECT_EQ(again.shown_at, c.read_shown_at);
    EXPECT_EQ(again.window_height, c.read_window_height);
    free_light_path(&again);
    free_light_path(&path);
  }
}

TEST_F(LightPathFile, FailedWriteLeavesNoFileBehind) {
  LightPath path;
  ASSERT_EQ(append_light_point(&path, 1, 2), 1);
  const std::string missing_folder = dir_ + "/none/drag.path";
  Failure why;
  EXPECT_FALSE(write_light_path(missing_folder.c_str(), path, &why));
  EXPECT_EQ(reason_of(why), "can't create the file: No such file or directory");
  EXPECT_FALSE(file_exists(missing_folder));
  // A full device, named through a link, is not a regular file: the failure
  // is reported and neither the link nor the device is removed.
  const std::string link = dir_ + "/full.path";
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  // Cleared so that the text compared below comes from this write alone and not from the missing
  // folder.
  why = Failure{};
  EXPECT_FALSE(write_light_path(link.c_str(), path, &why));
  EXPECT_EQ(reason_of(why), "can't write the file: No space left on device");
  // is_symlink looks at the link itself, while exists on the device shows that its target wasn't
  // removed through it.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  free_light_path(&path);
}

// The limit itself is allowed in both directions and one past it is not. A refused position leaves
// the count alone, so the path can still take the next one.
TEST(LightPathPoints, AppendRefusesPositionsPastTheLimit) {
  LightPath path;
  EXPECT_EQ(append_light_point(&path, kLightCoordinateLimit + 1, 0), 0);
  EXPECT_EQ(append_light_point(&path, 0, -kLightCoordinateLimit - 1), 0);
  EXPECT_EQ(path.count, 0);
  EXPECT_EQ(append_light_point(&path, -kLightCoordinateLimit, kLightCoordinateLimit), 1);
  EXPECT_EQ(path.count, 1);
  free_light_path(&path);
  EXPECT_EQ(path.count, 0);
}

}  // namespace
