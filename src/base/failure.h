// One way to report a failure: library code returns false and fills a
// Failure with the reason, and each program prints it once, naming itself
// and the file: "embossa-render: out.png: can't create the file: Permission
// denied". A step that falls back on another (a picture refused by one
// reader and then by the next) adds a reason of its own, so a Failure holds
// a few reasons, printed in the order they arose.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int kFailureReasons = 4;
constexpr int kReasonMax = 256;

struct Reason {
  char text[kReasonMax];  // what failed, without the program or file name
  int error_number;       // errno where the failing call set it
  int has_error;          // 1 when error_number is kept
  // 1: a console line in Embossa's own words ("can't open photo.jpg", the
  // JPEG library's message), printed as it stands rather than after the
  // program and file names.
  int as_is;
};

struct Failure {
  Reason reasons[kFailureReasons];
  int count = 0;  // reasons held; once full, later ones are dropped
};

// Each adds a reason and returns false, so that a failing step reads
// `return fail(why, "...")`. why may be null: the reason is then dropped.
__attribute__((format(printf, 2, 3))) bool fail(Failure* why, const char* format, ...);
__attribute__((format(printf, 3, 4))) bool fail_errno(Failure* why, int error_number,
                                                      const char* format, ...);
// Embossa's own console lines: as_is is set, and fail_perror keeps errno so
// that the line prints as perror(text) would.
__attribute__((format(printf, 2, 3))) bool fail_as_is(Failure* why, const char* format, ...);
bool fail_perror(Failure* why, int error_number, const char* text);

// Every reason, a line each: "PROGRAM: FILE: text" (": strerror" added
// where an error number was kept; FILE left out when null), or an as-is
// text followed by ": strerror" where it has an error number, as perror
// writes it.
void print_failure(std::FILE* out, const char* program, const char* file, const Failure& why);

// Every reason, a line each, as "PROGRAM: FILE: text" whatever its kind:
// a run over many files names the file on every line, Embossa's own lines
// and the JPEG library's included, their line breaks folded into spaces.
void print_failure_named(std::FILE* out, const char* program, const char* file,
                         const Failure& why);

// The same text print_failure writes, into out (size bytes, cut to fit).
void format_failure(char* out, std::size_t size, const char* program, const char* file,
                    const Failure& why);

// The last reason as one line for the overlay: "text: strerror", or the
// text alone. Empty when there is none.
void describe_failure(const Failure& why, char* out, std::size_t size);
