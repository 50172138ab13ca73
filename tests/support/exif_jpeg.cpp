/*
 * Builds APP1 payloads in memory, EXIF through libexif and XMP from a literal, and passes them
 * with pixels to write_test_jpeg, which does the encoding and file writing.
 */
#include "support/exif_jpeg.h"

#include <cstdlib>

#include <libexif/exif-data.h>

#include "support/test_files.h"

std::vector<std::uint8_t> exif_orientation_bytes(int value, bool big_endian, bool in_thumbnail) {
  ExifData* data = exif_data_new();
  if (!data) return {};
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  const ExifByteOrder order = big_endian ? EXIF_BYTE_ORDER_MOTOROLA : EXIF_BYTE_ORDER_INTEL;
  exif_data_set_byte_order(data, order);
  // A negative value skips the entry, so the saved EXIF data has no Orientation.
  if (value >= 0) {
    ExifEntry* entry = exif_entry_new();
    // The entry joins its IFD before it is initialized, because libexif finds the byte order
    // through the entry's parents.
    exif_content_add_entry(data->ifd[in_thumbnail ? EXIF_IFD_1 : EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, order, static_cast<ExifShort>(value));
    // The IFD holds its own reference, so this drops only the one from exif_entry_new.
    exif_entry_unref(entry);
  }
  unsigned char* bytes = nullptr;
  unsigned int size = 0;
  exif_data_save_data(data, &bytes, &size);
  exif_data_unref(data);
  std::vector<std::uint8_t> saved(bytes, bytes + size);
  // libexif allocated the buffer for the caller, so it is freed once copied.
  std::free(bytes);
  return saved;
}

std::vector<std::uint8_t> xmp_bytes() {
  const char text[] =
      "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "<tiff:Orientation>6</tiff:Orientation></x:xmpmeta>";
  // sizeof counts past the NUL inside the literal, where strlen would stop; the 1 taken off is the
  // closing terminator.
  return std::vector<std::uint8_t>(text, text + sizeof text - 1);
}

bool write_jpeg_with_app1(const std::string& path, const std::vector<std::uint8_t>& pixels,
                          int width, int height, int components,
                          const std::vector<std::vector<std::uint8_t>>& app1_markers) {
  return write_test_jpeg(path, pixels, width, height, components, 100, app1_markers);
}

bool write_exif_jpeg(const std::string& path, const std::vector<std::uint8_t>& rgb, int width,
                     int height, int orientation) {
  return write_jpeg_with_app1(path, rgb, width, height, 3, {exif_orientation_bytes(orientation)});
}
