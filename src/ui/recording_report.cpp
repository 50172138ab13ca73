// The overlay's and the console's words for recordings.
#include "ui/recording_report.h"

#include <cstdio>
#include <cstring>

#include "ui/messages.h"

// Room for a reason in the overlay.
constexpr std::size_t kReasonChars = 128;

static const char kNothingRecorded[] = "Recording stopped: no frames, nothing written";

// reason must have room for kReasonChars bytes: the size is not passed, so a smaller buffer would
// be overrun.
static void reason_of(const Failure& why, char* reason) {
  describe_failure(why, reason, kReasonChars);
}

void say_recording_failed(ViewerState& s, const Failure& why) {
  char reason[kReasonChars];
  reason_of(why, reason);
  char line[kRecordingLineMax];
  std::snprintf(line, sizeof line, "Recording failed: %s", reason);
  show_file_outcome(s, line, 1);
}

// The line must start with "Saving ": overlay_free knows it by that prefix and lets the progress
// replace it.
void say_saving(ViewerState& s, const char* video) {
  char line[kRecordingLineMax];
  std::snprintf(line, sizeof line, "Saving %s ...", video);
  show_message(s, line);
}

// Shared by say_not_saved and print_not_saved, so that overlay and console word the failure alike.
static void format_not_saved(const char* video, const Failure& why, char* line,
                             std::size_t size) {
  char reason[kReasonChars];
  reason_of(why, reason);
  std::snprintf(line, size, "Recording failed: %s: %s", video, reason);
}

void say_not_saved(ViewerState& s, const char* video, const Failure& why) {
  char line[kRecordingLineMax];
  format_not_saved(video, why, line, sizeof line);
  show_file_outcome(s, line, 1);
}

void say_nothing_recorded(ViewerState& s) { show_file_outcome(s, kNothingRecorded, 1); }

// Only a count of 1 takes the singular: "(1 frame)", but "(0 frames)".
static void format_saved_frames(const char* video, int frames, char* line, std::size_t size) {
  std::snprintf(line, size, "Recording saved as %s (%d %s)", video, frames,
                frames == 1 ? "frame" : "frames");
}

void say_window_saved(ViewerState& s, const char* video, int frames) {
  char line[kRecordingLineMax];
  format_saved_frames(video, frames, line, sizeof line);
  show_file_outcome(s, line, 0);
}

// Holds the saver's mutex throughout, so the caller must not hold it already. save() writes the
// path only after the video succeeded, so path_saved alone means both files are there and is
// tested first; video_saved alone means the path failed.
void format_saved(Saver& saver, char* line, std::size_t size) {
  std::lock_guard<std::mutex> lock(saver.mutex);
  char reason[kReasonChars];
  reason_of(saver.why, reason);
  const char* video = saver.names[kVideoFile];
  if (saver.path_saved)
    format_saved_frames(video, saver.frames, line, size);
  else if (saver.video_saved)
    std::snprintf(line, size, "Recording saved as %s; %s failed: %s", video,
                  saver.names[kPathFile], reason);
  else
    std::snprintf(line, size, "Recording failed: %s: %s", video, reason);
}

// Takes the lock itself, so it can be called only once format_saved has let go of it.
static bool fully_saved(Saver& saver) {
  std::lock_guard<std::mutex> lock(saver.mutex);
  return saver.path_saved != 0;
}

// A video saved without its path still goes out flagged as a failure, though its line begins
// "Recording saved".
void say_saved(ViewerState& s, Saver& saver) {
  char line[kRecordingLineMax];
  format_saved(saver, line, sizeof line);
  show_file_outcome(s, line, !fully_saved(saver));
}

// The progress takes its turn between other messages.
static bool overlay_free(const ViewerState& s) {
  // Compares the 7 characters of "Saving ", the start of both say_saving's line and the progress
  // line.
  return s.message_count == 0 || std::strncmp(s.message_text.data(), "Saving ", 7) == 0;
}

void show_saving_progress(ViewerState& s, Saver& saver, unsigned int poll_ms) {
  if (!overlay_free(s)) return;
  char line[kRecordingLineMax];
  // The name is read without the lock because it is filled in before the saver's thread starts and
  // not changed after; percent_saved locks for the count.
  std::snprintf(line, sizeof line, "Saving %s ... %d%%", saver.names[kVideoFile],
                percent_saved(&saver));
  // The extra 100 ms keep the line up until the next poll renews it: polled every 500 ms, it would
  // last 600.
  show_message_for(s, line, poll_ms + 100, 1);
}

void print_saving_progress(Saver& saver) {
  // The carriage return overwrites the previous progress, and no newline follows, so print_saved
  // has to end the line.
  std::fprintf(stderr, "\rSaving %s: %d%%", saver.names[kVideoFile], percent_saved(&saver));
}

void print_saved(Saver& saver, int after_progress) {
  if (after_progress) std::fputc('\n', stderr);
  char line[kRecordingLineMax];
  format_saved(saver, line, sizeof line);
  // stdout gets the line only when both files are saved; a video without its path is reported on
  // stderr.
  std::fprintf(fully_saved(saver) ? stdout : stderr, "%s\n", line);
}

void print_nothing_recorded() { std::fprintf(stderr, "%s\n", kNothingRecorded); }

void print_not_saved(const char* video, const Failure& why) {
  char line[kRecordingLineMax];
  format_not_saved(video, why, line, sizeof line);
  std::fprintf(stderr, "%s\n", line);
}
