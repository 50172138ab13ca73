// Pictures and failures as the tests handle them: a Picture made of an
// RgbImage's bytes (test_files.h) and back, what a program prints for a
// Failure, and what a reader made of a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/picture.h"

// An RGB picture of width x height holding image, whose bytes share its
// layout (rows bottom first, padded); empty when the size is refused or the
// bytes don't fill it.
Picture picture_of(const std::vector<std::uint8_t>& image, int width, int height);

// Every byte of a picture, padding included; empty for an empty picture.
std::vector<std::uint8_t> pixels_of(const Picture& picture);

// What program prints for why, naming file (none when file is null).
std::string printed(const Failure& why, const char* file, const char* program = "embossa");
std::string printed(const Failure& why, const std::string& file,
                    const char* program = "embossa");

// What a reader made of a file: whether it read it, the picture, and what a
// program prints for the failure.
struct Decoded {
  bool ok = false;
  Picture picture;
  std::string said;
};

// Runs read, a reader with the file or its bytes bound, into out's picture
// as it stands; what is said names file.
void decode_with(const std::function<bool(Picture*, Failure*)>& read, const std::string& file,
                 Decoded* out);
