// Files on disk for the unit, end-to-end and package tests: a scratch
// directory removed afterwards, whole-file reads and writes, and JPEG
// pictures of any colour space made with libjpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Creates a fresh directory under /tmp; remove_tree deletes it, or anything
// below it, again, and refuses every other path.
std::string make_scratch_dir();
void remove_tree(const std::string& path);

// A file that can't be read reads as empty; the writes say whether the whole
// file was written. The string forms hold the same bytes in a string.
std::vector<std::uint8_t> read_file(const std::string& path);
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string read_string(const std::string& path);
bool write_string(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// Encodes width x height pixels of `components` interleaved bytes each (1 grey,
// 3 RGB, 4 CMYK), top row first, as a JPEG file. Any APP1 markers go in
// order after the start, in place of the JFIF marker, as cameras write
// them. Returns true on success.
bool write_test_jpeg(const std::string& path, const std::vector<std::uint8_t>& pixels,
                     int width, int height, int components, int quality,
                     const std::vector<std::vector<std::uint8_t>>& app1_markers = {});

// A disk that fills up part-way: every file this process writes stops
// growing at `bytes`, the writes past it failing (EFBIG) instead of ending the
// process. Binds the process for good, so only a child may call it: a death
// test's statement, or a forked test body.
void limit_file_size(long bytes);

// count bytes of noise, which no compression makes much smaller; the same
// for the same seed.
std::vector<std::uint8_t> noise_bytes(std::size_t count, std::uint32_t seed);

// An RgbImage of the given size (rows bottom first, padded) with a pattern
// that differs in every channel, row and column.
std::vector<std::uint8_t> pattern_image(int width, int height);
