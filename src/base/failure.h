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

// How the console shows a reason (": strerror" only where an error number
// is kept). Most are named; the others are lines Embossa has always printed
// in its own words ("can't open photo.jpg", the JPEG library's messages,
// perror's lines), kept as they stand.
enum ReasonForm {
  kNamedReason,  // "PROGRAM: FILE: text: strerror"
  kOwnLine,      // "text: strerror", as perror(text) writes it
  kErrorBelow,   // "text", then ": strerror" on a line of its own, as perror
                 // wrote a text that ended its line
};

struct Reason {
  char text[kReasonMax];  // one line: what failed, without the program or file name
  int error_number;       // errno where the failing call set it
  int has_error;          // 1 when error_number is kept
  int form;               // a ReasonForm
};

struct Failure {
  Reason reasons[kFailureReasons];
  int count = 0;  // reasons held; once full, later ones are dropped
};

// Each adds a reason and returns false, so that a failing step reads
// `return fail(why, "...")`. why may be null: the reason is then dropped. A
// reason is one line: line breaks ending its text are dropped, others
// become spaces.
__attribute__((format(printf, 2, 3))) bool fail(Failure* why, const char* format, ...);
// With an empty text the reason is the system's error alone, for a caller
// that names the file: "PROGRAM: FILE: strerror".
__attribute__((format(printf, 3, 4))) bool fail_errno(Failure* why, int error_number,
                                                      const char* format, ...);
// Embossa's own console lines (kOwnLine): fail_as_is without an error,
// fail_perror with one; fail_perror_below puts the error on the next line
// (kErrorBelow).
__attribute__((format(printf, 2, 3))) bool fail_as_is(Failure* why, const char* format, ...);
bool fail_perror(Failure* why, int error_number, const char* text);
bool fail_perror_below(Failure* why, int error_number, const char* text);

// Every reason, a line each, in its form: "PROGRAM: FILE: text" (FILE left
// out when null), or an own line as it stands; ": strerror" added where an
// error number was kept.
void print_failure(std::FILE* out, const char* program, const char* file, const Failure& why);

// Every reason as "PROGRAM: FILE: text: strerror", whatever its form: a run
// over many files names the file on every line, Embossa's own lines and the
// JPEG library's included.
void print_failure_named(std::FILE* out, const char* program, const char* file,
                         const Failure& why);

// The same text print_failure writes, into out (size bytes, cut to fit).
void format_failure(char* out, std::size_t size, const char* program, const char* file,
                    const Failure& why);

// The last reason as one line for the overlay: "text: strerror", the text
// alone, or the error alone. Empty when there is none.
void describe_failure(const Failure& why, char* out, std::size_t size);
