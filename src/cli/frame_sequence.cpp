// Numbered output files: the one number field of a printf-style name, the
// names it gives, and the checks and clean-up around a run that writes them.
#include "cli/frame_sequence.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>


// The widest number field accepted: %20d. An int has at most 11 characters.
constexpr int kMaxFieldDigits = 2;

struct NumberField {
  int length;  // characters from the % to the d, both included
  int width;   // least characters of the number
  int zeros;   // 1: padded with zeros, else with spaces
};

// Reads a number field at `at`, which points at a %: "%d", "%5d" or "%05d".
// Returns 1 and fills field, or 0 when no field starts there.
static int read_field(const char* at, NumberField* field) {
  const char* p = at + 1;
  field->zeros = *p == '0';
  if (field->zeros) ++p;
  field->width = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
    if (digits == kMaxFieldDigits) return 0;
    field->width = 10 * field->width + (*p - '0');
  }
  if (*p != 'd') return 0;
  field->length = static_cast<int>(p - at) + 1;
  return 1;
}

NumberedKind numbered_kind(const char* output) {
  int fields = 0;
  int strays = 0;
  for (const char* p = output; *p; ++p) {
    if (*p != '%') continue;
    NumberField field;
    if (p[1] == '%') {
      ++p;
    } else if (read_field(p, &field)) {
      ++fields;
      p += field.length - 1;
    } else {
      ++strays;
    }
  }
  if (fields == 0) return kPlainName;
  return fields == 1 && strays == 0 ? kNumberedName : kBadNumberedName;
}

int numbered_name(const char* output, int number, char* name, std::size_t size) {
  std::size_t used = 0;
  for (const char* p = output; *p; ++p) {
    char piece[32] = {*p, '\0'};
    NumberField field;
    if (p[0] == '%' && p[1] == '%') {
      ++p;
    } else if (p[0] == '%' && read_field(p, &field)) {
      std::snprintf(piece, sizeof piece, field.zeros ? "%0*d" : "%*d", field.width, number);
      p += field.length - 1;
    }
    const std::size_t length = std::strlen(piece);
    if (used + length >= size) return 0;
    std::memcpy(name + used, piece, length);
    used += length;
  }
  name[used] = '\0';
  return 1;
}

int first_taken_frame(const char* output, int count, char* name, std::size_t size) {
  for (int i = 0; i < count; ++i) {
    struct stat info;
    if (numbered_name(output, i, name, size) && lstat(name, &info) == 0) return i;
  }
  return -1;
}

void remove_frames(const char* output, int count) {
  char name[kFrameNameMax];
  for (int i = 0; i < count; ++i)
    if (numbered_name(output, i, name, sizeof name)) std::remove(name);
}
