// Reasons kept in fixed storage, so that reporting a failure allocates
// nothing, also when the failure is running out of memory.
#include "base/failure.h"

#include <cstdarg>
#include <climits>
#include <cstring>

// A text from elsewhere (a library's message, a file name) could hold line
// breaks: those at its end are dropped, the others become spaces.
static void keep_one_line(char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == '\n') text[--length] = '\0';
  for (char* at = std::strchr(text, '\n'); at; at = std::strchr(at, '\n')) *at = ' ';
}

static bool add_reason(Failure* why, int has_error, int error_number, int form,
                       const char* format, std::va_list args) {
  if (!why || why->count == kFailureReasons) return false;
  Reason& reason = why->reasons[why->count++];
  std::vsnprintf(reason.text, sizeof reason.text, format, args);
  keep_one_line(reason.text);
  reason.error_number = error_number;
  reason.has_error = has_error;
  reason.form = form;
  return false;
}

bool fail(Failure* why, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  add_reason(why, 0, 0, kNamedReason, format, args);
  va_end(args);
  return false;
}

bool fail_errno(Failure* why, int error_number, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  add_reason(why, 1, error_number, kNamedReason, format, args);
  va_end(args);
  return false;
}

bool fail_as_is(Failure* why, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  add_reason(why, 0, 0, kOwnLine, format, args);
  va_end(args);
  return false;
}

static bool add_perror(Failure* why, int error_number, int form, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  add_reason(why, 1, error_number, form, format, args);
  va_end(args);
  return false;
}

bool fail_perror(Failure* why, int error_number, const char* text) {
  return add_perror(why, error_number, kOwnLine, "%s", text);
}

bool fail_perror_below(Failure* why, int error_number, const char* text) {
  return add_perror(why, error_number, kErrorBelow, "%s", text);
}

// "text: strerror", "text" or "strerror", as the reason has them; between
// is what comes before the error when there is a text.
static void reason_line(const Reason& reason, const char* between, char* out,
                        std::size_t size) {
  const char* error = reason.has_error ? std::strerror(reason.error_number) : "";
  if (!reason.has_error || !reason.text[0]) between = "";
  std::snprintf(out, size, "%s%s%s", reason.text, between, error);
}

// The line print_failure writes for one reason, newline included; named
// writes it as "PROGRAM: FILE: ..." whatever its form.
static void failure_line(const Reason& reason, const char* program, const char* file, int named,
                         char* out, std::size_t size) {
  const int form = named ? kNamedReason : reason.form;
  char line[2 * kReasonMax];
  reason_line(reason, form == kErrorBelow ? "\n: " : ": ", line, sizeof line);
  if (form != kNamedReason)
    std::snprintf(out, size, "%s\n", line);
  else if (file)
    std::snprintf(out, size, "%s: %s: %s\n", program, file, line);
  else
    std::snprintf(out, size, "%s: %s\n", program, line);
}

// Room for a line of the longest reason, with a program and a file name.
constexpr std::size_t kLineMax = 4 * kReasonMax + PATH_MAX;

static void print_lines(std::FILE* out, const char* program, const char* file, int named,
                        const Failure& why) {
  for (int i = 0; i < why.count; ++i) {
    char line[kLineMax];
    failure_line(why.reasons[i], program, file, named, line, sizeof line);
    std::fputs(line, out);
  }
}

void print_failure(std::FILE* out, const char* program, const char* file, const Failure& why) {
  print_lines(out, program, file, 0, why);
}

void print_failure_named(std::FILE* out, const char* program, const char* file,
                         const Failure& why) {
  print_lines(out, program, file, 1, why);
}

void format_failure(char* out, std::size_t size, const char* program, const char* file,
                    const Failure& why) {
  if (size == 0) return;
  out[0] = '\0';
  for (int i = 0; i < why.count; ++i) {
    const std::size_t used = std::strlen(out);
    failure_line(why.reasons[i], program, file, 0, out + used, size - used);
  }
}

void describe_failure(const Failure& why, char* out, std::size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  if (why.count > 0) reason_line(why.reasons[why.count - 1], ": ", out, size);
}
