// Reasons kept in fixed storage, so that reporting a failure allocates
// nothing, also when the failure is running out of memory.
#include "base/failure.h"

#include <cstdarg>
#include <climits>
#include <cstring>

static bool add_reason(Failure* why, int has_error, int error_number, int as_is,
                       const char* format, std::va_list args) {
  if (!why || why->count == kFailureReasons) return false;
  Reason& reason = why->reasons[why->count++];
  std::vsnprintf(reason.text, sizeof reason.text, format, args);
  reason.error_number = error_number;
  reason.has_error = has_error;
  reason.as_is = as_is;
  return false;
}

bool fail(Failure* why, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  add_reason(why, 0, 0, 0, format, args);
  va_end(args);
  return false;
}

bool fail_errno(Failure* why, int error_number, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  add_reason(why, 1, error_number, 0, format, args);
  va_end(args);
  return false;
}

bool fail_as_is(Failure* why, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  add_reason(why, 0, 0, 1, format, args);
  va_end(args);
  return false;
}

static bool add_perror(Failure* why, int error_number, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  add_reason(why, 1, error_number, 1, format, args);
  va_end(args);
  return false;
}

bool fail_perror(Failure* why, int error_number, const char* text) {
  return add_perror(why, error_number, "%s", text);
}

// "text: strerror", "text" or "strerror", as the reason has them. An as-is
// text keeps perror's form: ": strerror" follows whatever the text is.
static void reason_line(const Reason& reason, char* out, std::size_t size) {
  const char* error = reason.has_error ? std::strerror(reason.error_number) : "";
  const char* between = reason.has_error && (reason.text[0] || reason.as_is) ? ": " : "";
  std::snprintf(out, size, "%s%s%s", reason.text, between, error);
}

// The line print_failure writes for one reason, newline included.
static void failure_line(const Reason& reason, const char* program, const char* file, char* out,
                         std::size_t size) {
  char line[2 * kReasonMax];
  reason_line(reason, line, sizeof line);
  if (reason.as_is)
    std::snprintf(out, size, "%s\n", line);
  else if (file)
    std::snprintf(out, size, "%s: %s: %s\n", program, file, line);
  else
    std::snprintf(out, size, "%s: %s\n", program, line);
}

// Room for a line of the longest reason, with a program and a file name.
constexpr std::size_t kLineMax = 4 * kReasonMax + PATH_MAX;

void print_failure(std::FILE* out, const char* program, const char* file, const Failure& why) {
  for (int i = 0; i < why.count; ++i) {
    char line[kLineMax];
    failure_line(why.reasons[i], program, file, line, sizeof line);
    std::fputs(line, out);
  }
}

void format_failure(char* out, std::size_t size, const char* program, const char* file,
                    const Failure& why) {
  if (size == 0) return;
  out[0] = '\0';
  for (int i = 0; i < why.count; ++i) {
    const std::size_t used = std::strlen(out);
    failure_line(why.reasons[i], program, file, out + used, size - used);
  }
}

// An as-is text on one line: its final line break dropped, the others
// turned into spaces.
static void fold_lines(char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == '\n') text[--length] = '\0';
  for (char* at = std::strchr(text, '\n'); at; at = std::strchr(at, '\n')) *at = ' ';
}

void print_failure_named(std::FILE* out, const char* program, const char* file,
                         const Failure& why) {
  for (int i = 0; i < why.count; ++i) {
    Reason reason = why.reasons[i];
    fold_lines(reason.text);
    char line[2 * kReasonMax];
    reason_line(reason, line, sizeof line);
    std::fprintf(out, "%s: %s: %s\n", program, file, line);
  }
}

void describe_failure(const Failure& why, char* out, std::size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  if (why.count > 0) reason_line(why.reasons[why.count - 1], out, size);
}
