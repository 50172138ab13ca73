// Numbered output files: an OUTPUT such as out%04d.png names one file per
// frame, numbered from 0, written by the picture writer its extension picks
// (imageio/writers.h).
#pragma once

#include <cstddef>

// What an OUTPUT name holds: a plain name (taken literally, % and all), one
// number field (%d, %5d or %05d) with every other % written %%, or
// something else with a number field that can't be a sequence's name.
// Room for any frame's name, the zero included (the system's longest path).
constexpr std::size_t kFrameNameMax = 4096;

enum NumberedKind { kPlainName, kNumberedName, kBadNumberedName };

NumberedKind numbered_kind(const char* output);

// The name of frame `number` for a kNumberedName output: the number in the
// field, %% as %. Returns 1, or 0 when the name does not fit in size bytes.
int numbered_name(const char* output, int number, char* name, std::size_t size);

// The first of frames 0..count-1 of output whose name is taken by a file
// (or link, dangling or not), with its name in name; -1 when none is.
int first_taken_frame(const char* output, int count, char* name, std::size_t size);

// Removes frames 0..count-1 of output, after a failed run.
void remove_frames(const char* output, int count);
