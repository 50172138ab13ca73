/*
 * Converts between raw image bytes and Picture, and turns a Failure into the text a program would
 * print, so tests can compare plain values.
 */
#include "support/test_pictures.h"

#include <cstdio>
#include <cstdlib>

Picture picture_of(const std::vector<std::uint8_t>& image, int width, int height) {
  Picture picture;
  // The size must match exactly, padding included, before anything is copied.
  if (allocate_picture(width, height, 3, &picture, nullptr) && image.size() == picture.size_bytes())
    std::copy(image.begin(), image.end(), picture.pixels.get());
  else
    picture = Picture{};
  return picture;
}

std::vector<std::uint8_t> pixels_of(const Picture& picture) {
  if (picture.empty()) return {};
  return std::vector<std::uint8_t>(picture.pixels.get(),
                                   picture.pixels.get() + picture.size_bytes());
}

std::string printed(const Failure& why, const char* file, const char* program) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  if (!out) return "(no memory stream)";
  print_failure(out, program, file, why);
  // Closing the stream brings text and size up to date, so they are read only afterwards; the
  // buffer is then ours to free.
  std::fclose(out);
  std::string lines(text, size);
  std::free(text);
  return lines;
}

std::string printed(const Failure& why, const std::string& file, const char* program) {
  return printed(why, file.c_str(), program);
}

void decode_with(const std::function<bool(Picture*, Failure*)>& read, const std::string& file,
                 Decoded* out) {
  Failure why;
  out->ok = read(&out->picture, &why);
  // Formatted whether or not the read succeeded, so check ok before relying on said.
  out->said = printed(why, file);
}
