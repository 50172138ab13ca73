// The one reading of whole numbers, so that every option and every path file
// accepts the same forms.
#include "base/whole_number.h"

#include <cstring>

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* skip_blanks(const char* at, const char* end) {
  while (at < end && is_blank(*at)) ++at;
  return at;
}

// The digits are read to the end, past the limit too, so that any count of
// them is a whole number beyond it rather than an overflow.
WholeNumberForm read_whole_number(const char* begin, const char* end, int limit, int* value) {
  const char* at = skip_blanks(begin, end);
  const bool negative = at < end && *at == '-';
  if (negative) ++at;
  if (at == end || !is_digit(*at)) return kNotWholeNumber;
  int magnitude = 0;
  bool beyond = false;
  for (; at < end && is_digit(*at); ++at) {
    const int digit = *at - '0';
    if (beyond || digit > limit || magnitude > (limit - digit) / 10)
      beyond = true;
    else
      magnitude = 10 * magnitude + digit;
  }
  if (skip_blanks(at, end) != end) return kNotWholeNumber;
  if (beyond) return kWholeNumberBeyond;
  *value = negative ? -magnitude : magnitude;
  return kWholeNumber;
}

WholeNumberForm read_whole_numbers(const char* begin, const char* end, const char* separators,
                                   int limit, int* values) {
  const int count = static_cast<int>(std::strlen(separators)) + 1;
  WholeNumberForm form = kWholeNumber;
  for (int i = 0; i < count; ++i) {
    const bool last = i + 1 == count;
    const char* stop =
        last ? end : static_cast<const char*>(std::memchr(begin, separators[i], end - begin));
    if (!stop) return kNotWholeNumber;
    const WholeNumberForm number = read_whole_number(begin, stop, limit, &values[i]);
    if (number == kNotWholeNumber) return kNotWholeNumber;
    if (number == kWholeNumberBeyond) form = kWholeNumberBeyond;
    if (!last) begin = stop + 1;
  }
  return form;
}
