// The BMP writer: the header byte by byte, row padding and byte order, and
// that a file which could not be written completely is not left behind.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/picture.h"
#include "base/rgb_image.h"
#include "imageio/bmp.h"

#include "support/sanitizers.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/test_pictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t le(const Bytes& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

int stride_of(int width) { return rgb_row_stride(width); }

// A picture whose every byte, padding included, differs from its
// neighbours, so a misplaced byte shows.
Bytes picture(int width, int height) {
  Bytes image(static_cast<std::size_t>(stride_of(width)) * height);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 3 + 1);
  return image;
}

// A picture that holds these bytes and claims the given size, whatever the
// bytes would make of it: a writer takes the size on trust.
Picture holding(const Bytes& bytes, int width, int height) {
  Picture picture;
  picture.pixels.reset(
      static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(bytes.size(), 1))));
  std::copy(bytes.begin(), bytes.end(), picture.pixels.get());
  picture.width = width;
  picture.height = height;
  picture.components = 3;
  return picture;
}

// Writes a 100 x 100 picture (30 kB) where files may not grow past 1000
// bytes, as on a disk that fills up part-way. Returns 0 when the writer
// failed and removed its file.
int write_under_file_size_limit(const std::string& path, const Bytes& image) {
  limit_file_size(1000);
  const bool ok = write_bmp(path.c_str(), holding(image, 100, 100), nullptr);
  return !ok && !std::filesystem::exists(std::filesystem::symlink_status(path)) ? 0 : 1;
}

// Writes a picture 500 million pixels wide and 1 high, whose 1.5 GB row
// buffer can't be had under a 1 GB address space limit, printing the failure
// on stderr as a program would. Returns 0 when the writer failed.
int write_under_address_limit(const std::string& path, const Bytes& image) {
  const rlimit limit{1L << 30, 1L << 30};
  setrlimit(RLIMIT_AS, &limit);
  Failure why;
  const bool ok = write_bmp(path.c_str(), holding(image, 500000000, 1), &why);
  print_failure(stderr, "embossa", path.c_str(), why);
  return ok ? 1 : 0;
}

class BmpWriter : public ScratchFolder {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScratchFolder::SetUp());
    path_ = path("capture100.bmp");
  }

  Bytes file_bytes() const { return read_file(path_); }

  bool file_exists() const {
    return std::filesystem::exists(std::filesystem::symlink_status(path_));
  }

  // Writes picture to path_, keeping the reason in why_.
  ::testing::AssertionResult written(const Picture& picture) {
    why_ = Failure{};
    if (write_bmp(path_.c_str(), picture, &why_)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << said();
  }

  // What a program prints for the last failure.
  std::string said() const { return printed(why_, path_); }

  std::string path_;
  Failure why_;
};

}  // namespace

TEST_F(BmpWriter, WritesEveryHeaderFieldLittleEndian) {
  const Bytes image = picture(258, 2);
  ASSERT_TRUE(written(holding(image, 258, 2)));
  const Bytes file = file_bytes();
  ASSERT_GE(file.size(), 54u);
  struct Field {
    const char* name;
    std::size_t at;
    int size;
    std::uint32_t value;
  };
  const std::vector<Field> fields = {
      {"magic", 0, 2, 'B' | 'M' << 8},
      {"file_size", 2, 4, 54 + 2 * 776},
      {"reserved1", 6, 2, 0},
      {"reserved2", 8, 2, 0},
      {"data_offset", 10, 4, 54},
      {"info_size", 14, 4, 40},
      {"width", 18, 4, 258},
      {"height", 22, 4, 2},
      {"planes", 26, 2, 1},
      {"bit_count", 28, 2, 24},
      {"compression", 30, 4, 0},
      {"image_size", 34, 4, 0},
      {"x_pixels_per_meter", 38, 4, 2834},
      {"y_pixels_per_meter", 42, 4, 2834},
      {"colors_used", 46, 4, 0},
      {"colors_important", 50, 4, 0},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(le(file, field.at, field.size), field.value);
  }
  // 258 = 0x0102: the low byte comes first.
  EXPECT_EQ(file[18], 0x02);
  EXPECT_EQ(file[19], 0x01);
}

// Rows in buffer order, each pixel's first and third bytes exchanged, the
// padding written as it stands in the buffer.
TEST_F(BmpWriter, WritesPaddedRowsBlueFirst) {
  struct Case {
    int width;
    int height;
    int row_size;
  };
  const std::vector<Case> cases = {{1, 3, 4}, {2, 2, 8}, {3, 1, 12}, {4, 2, 12}, {5, 2, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Bytes image = picture(c.width, c.height);
    ASSERT_TRUE(written(holding(image, c.width, c.height)));
    const Bytes file = file_bytes();
    ASSERT_EQ(file.size(), 54u + static_cast<std::size_t>(c.row_size) * c.height);
    EXPECT_EQ(le(file, 2, 4), file.size());
    Bytes expected = image;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        std::swap(expected[y * c.row_size + 3 * x], expected[y * c.row_size + 3 * x + 2]);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), expected);
  }
}

TEST_F(BmpWriter, TwoByTwoMakesSeventyBytes) {
  Bytes image(16, 0);
  image[0] = 10;
  image[1] = 20;
  image[2] = 30;
  ASSERT_TRUE(written(holding(image, 2, 2)));
  const Bytes file = file_bytes();
  ASSERT_EQ(file.size(), 70u);
  EXPECT_EQ(le(file, 2, 4), 70u);
  EXPECT_EQ(le(file, 10, 4), 54u);
  EXPECT_EQ(le(file, 34, 4), 0u);
  EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 57), (Bytes{30, 20, 10}));
}

TEST_F(BmpWriter, LeavesTheCallersPictureAlone) {
  const Bytes image = picture(3, 3);
  const Picture copy = holding(image, 3, 3);
  ASSERT_TRUE(written(copy));
  EXPECT_EQ(Bytes(copy.pixels.get(), copy.pixels.get() + image.size()), image);
}

TEST_F(BmpWriter, ReplacesAnExistingFile) {
  {
    std::ofstream old(path_, std::ios::binary);
    old << std::string(4000, 'x');
  }
  const Bytes image = picture(2, 2);
  ASSERT_TRUE(written(holding(image, 2, 2)));
  EXPECT_EQ(file_bytes().size(), 70u);
}

TEST_F(BmpWriter, FailsWithoutAFileWhenItCannotCreateOne) {
  const Bytes image = picture(2, 2);
  path_ = dir_ + "/no-such-directory/capture100.bmp";
  EXPECT_FALSE(written(holding(image, 2, 2)));
  EXPECT_EQ(said(), "embossa: " + path_ + ": can't create the file: No such file or directory\n");
  EXPECT_FALSE(file_exists());
}

// Sizes no BMP picture has, and pictures that are not RGB or have no pixels.
TEST_F(BmpWriter, RefusesPicturesItCannotHold) {
  const Bytes image = picture(2, 2);
  Picture grey = holding(image, 2, 2);
  grey.components = 1;
  Picture no_pixels = holding(image, 2, 2);
  no_pixels.pixels.reset();
  struct Case {
    const char* name;
    Picture picture;
    const char* reason;
  };
  Case cases[] = {
      {"width -1", holding(image, -1, 2), "a BMP file can't hold a -1 x 2 picture"},
      {"height -1", holding(image, 2, -1), "a BMP file can't hold a 2 x -1 picture"},
      {"height 0", holding(image, 2, 0), "a BMP file can't hold a 2 x 0 picture"},
      {"grey", std::move(grey), "a BMP file can't hold a 2 x 2 picture"},
      {"no pixels", std::move(no_pixels), "a BMP file can't hold a 2 x 2 picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(written(c.picture));
    EXPECT_EQ(said(), "embossa: " + path_ + ": " + c.reason + "\n");
    EXPECT_FALSE(file_exists());
  }
}

// A device where every write fails with "no space left", named through a
// link: the failure is reported, and neither the device nor the link to it
// is removed, since only a regular file is.
TEST_F(BmpWriter, ReportsAFullDeviceAndLeavesItAlone) {
  ASSERT_EQ(symlink("/dev/full", path_.c_str()), 0);
  const Bytes image = picture(2, 2);
  EXPECT_FALSE(written(holding(image, 2, 2)));
  EXPECT_EQ(said(), "embossa: " + path_ + ": can't write the file: No space left on device\n");
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(BmpWriter, RemovesAFileThatFilledTheDiskPartWay) {
  const Bytes image = picture(100, 100);
  EXPECT_EXIT(std::_Exit(write_under_file_size_limit(path_, image)),
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(file_exists());
}

// A row buffer that can't be had: the writer reports it and leaves an
// existing file of that name as it was. The row of a picture 500 million
// pixels wide (1.5 GB) does not fit under a 1 GB address space limit, which
// address sanitizer builds can't run under.
TEST_F(BmpWriter, ReportsAFailedAllocationAndKeepsTheOldFile) {
#ifdef EMBOSSA_ASAN
  GTEST_SKIP() << "address space limits do not apply under address sanitizer";
#endif
  {
    std::ofstream old(path_, std::ios::binary);
    old << "earlier capture";
  }
  const Bytes image = picture(1, 1);
  EXPECT_EXIT(std::_Exit(write_under_address_limit(path_, image)),
      ::testing::ExitedWithCode(0), "^Error allocating memory: Cannot allocate memory\n$");
  EXPECT_EQ(file_bytes(), (Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'c', 'a', 'p', 't',
                                 'u', 'r', 'e'}));
}
