// embossa-render's batches: the outputs named and checked before any work,
// then worker threads that each take the next input, prepare, shade and
// write it, and hand the result back to the main thread, which reports the
// results in input order as they come.
#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/failure.h"
#include "base/settings.h"
#include "cli/progress.h"
#include "imageio/png_io.h"
#include "imageio/safe_write.h"
#include "render/frame_pipeline.h"
#include "startup/startup.h"

static const char kProgram[] = "embossa-render";
static const char kUnit[] = "photos";  // what the progress line counts

Shading plan_shading(const ShadingPlan& plan, int width, int height) {
  Shading shading = plan.shading;
  if (plan.light_at_centre) {
    shading.light_x = width / 2;
    shading.light_y = height / 2;
  }
  if (plan.window_of_picture) shading.window_height = height;
  return shading;
}

// One input: named before the work, filled in by the worker that takes it.
struct Input {
  const char* path = nullptr;
  std::vector<std::string> outputs;  // folder/STEM.ext, or a map's folder/STEM_SUFFIX.png each
  Failure notes;                  // the reader's warnings on a picture it could read
  Failure why;                    // the failure, if any
  const char* failed = nullptr;   // the file the failure names; null when written
  std::string status;             // the "shown at" line, if any
  bool finished = false;          // under the batch's lock
};

// What the workers share with the main thread.
struct Batch {
  const BatchOptions* options = nullptr;
  Palette palette{};
  std::vector<Input> inputs;
  std::mutex lock;
  std::condition_variable changed;  // an input finished
  size_t next = 0;                  // the next input a worker takes, under lock
  int done = 0;                     // inputs finished, under lock
  // The temporary files being written, for a stop signal to remove, so that
  // a batch stopped with Ctrl+C or kill leaves no half-written file. A
  // name is added under the lock as its file is made, so that none is ever
  // there unknown.
  std::mutex temporaries_lock;
  std::set<std::string> temporaries;
  std::atomic<bool> finished{false};  // the workers are done: the watcher stops
};

// The signals that end a batch, each removing the temporary files first.
static constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The output an input gives: its file name, less the extension (from the
// last dot, unless that starts the name), with the suffix and the format's,
// in folder. False when the input names no file ("photos/", "..").
static bool name_output(const char* folder, const char* input, const std::string& suffix,
                        const PictureFormat& format, std::string* output) {
  const char* slash = std::strrchr(input, '/');
  std::string stem = slash ? slash + 1 : input;
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  if (stem.empty() || stem == "." || stem == "..") return false;
  const size_t length = std::strlen(folder);
  const char* between = length > 0 && folder[length - 1] == '/' ? "" : "/";
  *output = std::string(folder) + between + stem + suffix + format.extension;
  return true;
}

// Every output of one input: the relief, or each map asked for.
static bool name_input_outputs(const BatchOptions& options, Input* input) {
  if (!options.maps) {
    input->outputs.resize(1);
    return name_output(options.folder, input->path, "", *options.format, &input->outputs[0]);
  }
  for (int kind = 0; kind < kMapKindCount; ++kind) {
    if (!(options.maps >> kind & 1)) continue;
    input->outputs.emplace_back();
    if (!name_output(options.folder, input->path, options.map_suffixes[kind], *options.format,
                     &input->outputs.back()))
      return false;
  }
  return true;
}

// Every input's output, each different, before anything is done; 0, or 2
// after saying which input is at fault.
static int name_outputs(const BatchOptions& options, Batch* batch) {
  std::map<std::string, const char*> taken;  // output name: the input giving it
  for (Input& input : batch->inputs) {
    if (!name_input_outputs(options, &input)) {
      std::fprintf(stderr, "%s: %s: names no file to name an output after\n", kProgram,
                   input.path);
      return 2;
    }
    for (const std::string& output : input.outputs) {
      const auto found = taken.emplace(output, input.path);
      if (found.second) continue;
      std::fprintf(stderr, "%s: %s and %s would both be written to %s; nothing was rendered\n",
                   kProgram, found.first->second, input.path, output.c_str());
      return 2;
    }
  }
  return 0;
}

// The folder, made when it isn't there (its parent must be). True, or false
// with the reason.
static bool make_folder(const char* folder, Failure* why) {
  if (mkdir(folder, 0777) == 0) return true;
  if (errno != EEXIST) return fail_errno(why, errno, "can't create the folder");
  struct stat info;
  if (stat(folder, &info) == 0 && S_ISDIR(info.st_mode)) return true;
  return fail(why, "exists and is not a folder");
}

// The readers say only "can't open" for a file they can't open; a batch
// says why, and refuses a folder, which the readers would read as nothing.
static bool can_open(const char* path, Failure* why) {
  struct stat info;
  if (stat(path, &info) != 0) return fail_errno(why, errno, "can't open the file");
  if (S_ISDIR(info.st_mode)) return fail_errno(why, EISDIR, "can't open the file");
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return fail_errno(why, errno, "can't open the file");
  std::fclose(file);
  return true;
}

// The relief of picture, in a black picture of its size.
static bool shade(const ShadingPlan& plan, const PreparedPicture& picture, Picture* relief,
                  Failure* why) {
  const int width = picture.source.width, height = picture.source.height;
  if (!allocate_picture(width, height, 3, relief, why, true)) return false;
  render_relief(relief_scene(picture), plan_shading(plan, width, height), relief->pixels.get());
  return true;
}

// Writes what a worker made into the file named: a picture in the batch's
// format, or a map.
struct Made {
  const Picture* picture;    // the relief or the source, or null
  const SampleImage* map;    // a map, or null
};

static bool write_made(const BatchOptions& options, const Made& made, const char* path,
                       Failure* why) {
  if (made.map) return write_png_samples(path, *made.map, why);
  return options.format->write(path, *made.picture, options.quality, why);
}

// Written beside output under a temporary name, known to the batch while
// it exists, and renamed when complete, so that the output is whole or not
// there.
static bool write_output(const BatchOptions& options, const Made& made, const char* output,
                         Batch* batch, Failure* why) {
  std::string temporary;
  {
    std::lock_guard<std::mutex> hold(batch->temporaries_lock);
    if (!create_beside(output, &temporary, why)) return false;
    batch->temporaries.insert(temporary);
  }
  const bool written =
      write_made(options, made, temporary.c_str(), why) &&
      place_file(temporary.c_str(), output, options.overwrite, why);
  if (!written) std::remove(temporary.c_str());
  std::lock_guard<std::mutex> hold(batch->temporaries_lock);
  batch->temporaries.erase(temporary);
  return written;
}

// Each map asked for, made and written in turn; the first failure stops.
static void write_maps(const BatchOptions& options, const PreparedPicture& picture,
                       Input* input, Batch* batch) {
  std::size_t next = 0;
  for (int kind = 0; kind < kMapKindCount; ++kind) {
    if (!(options.maps >> kind & 1)) continue;
    const char* output = input->outputs[next++].c_str();
    input->failed = output;
    SampleImage map;
    if (!make_map(static_cast<MapKind>(kind), map_source(picture), options.map_settings, 1,
                  &map, &input->why) ||
        !write_output(options, {nullptr, &map}, output, batch, &input->why))
      return;
  }
  input->failed = nullptr;
}

// Renders one input, noting in it what the main thread will say. An output
// that exists is refused before the input is read.
static void render_input(const BatchOptions& options, const Palette& palette, Input* input,
                         Batch* batch) {
  for (const std::string& each : input->outputs) {
    input->failed = each.c_str();
    if (!check_destination(input->failed, options.overwrite, &input->why)) return;
  }
  const char* output = input->outputs[0].c_str();
  input->failed = input->path;
  PreparedPicture picture;
  if (!can_open(input->path, &input->why) ||
      !prepare_picture(input->path, options.picture, &picture, &input->why))
    return;
  input->notes = input->why;
  input->why = Failure{};
  char status[PATH_MAX + 96];
  describe_shown_at(input->path, picture, status, sizeof status);
  input->status = status;
  if (options.maps) return write_maps(options, picture, input, batch);
  picture.palette = palette;
  input->failed = output;
  Picture relief;
  if (!options.source && !shade(options.shading, picture, &relief, &input->why)) return;
  const Made made = {options.source ? &picture.source : &relief, nullptr};
  if (!write_output(options, made, output, batch, &input->why)) return;
  input->failed = nullptr;
}

// A worker: takes the next input until none is left.
static void work(Batch* batch) {
  for (;;) {
    Input* input;
    {
      std::lock_guard<std::mutex> hold(batch->lock);
      if (batch->next == batch->inputs.size()) return;
      input = &batch->inputs[batch->next++];
    }
    render_input(*batch->options, batch->palette, input, batch);
    {
      std::lock_guard<std::mutex> hold(batch->lock);
      input->finished = true;
      ++batch->done;
    }
    batch->changed.notify_one();
  }
}

// Says what happened to one input; 1 when it failed, else 0.
static int report_input(const Input& input, int quiet, Progress* progress) {
  const bool says = input.notes.count || input.failed || (!quiet && !input.status.empty());
  if (says) clear_progress(progress);
  print_failure_named(stderr, kProgram, input.path, input.notes);
  if (!quiet) std::fputs(input.status.c_str(), stderr);
  if (input.failed) print_failure_named(stderr, kProgram, input.failed, input.why);
  return input.failed ? 1 : 0;
}

// The main thread's part: reports each input once those before it are
// reported, and draws the count of those finished. Returns how many failed.
static int report_inputs(Batch* batch) {
  const int count = static_cast<int>(batch->inputs.size());
  Progress progress;
  start_progress(&progress, batch->options->quiet);
  int reported = 0, failed = 0, seen = 0;
  while (reported < count) {
    std::unique_lock<std::mutex> hold(batch->lock);
    batch->changed.wait(hold, [&] { return batch->done > seen; });
    seen = batch->done;
    int ready = reported;
    while (ready < count && batch->inputs[ready].finished) ++ready;
    hold.unlock();
    for (; reported < ready; ++reported)
      failed += report_input(batch->inputs[reported], batch->options->quiet, &progress);
    show_count(&progress, seen, count, kUnit);
  }
  end_progress(&progress);
  return failed;
}

// -j, or one worker per core; never more than there are inputs.
static int worker_count(int jobs, int inputs) {
  const int wanted = jobs > 0 ? jobs : std::min(workers_for_batch(), kJobsRange.high);
  return std::max(1, std::min(wanted, inputs));
}

// The stop signals this process doesn't ignore: one started with a signal
// ignored (in the background of a script, under nohup) keeps ignoring it.
static sigset_t stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : kStopSignals) {
    struct sigaction now;
    if (sigaction(signal_number, nullptr, &now) == 0 && now.sa_handler != SIG_IGN)
      sigaddset(&signals, signal_number);
  }
  return signals;
}

// Ends the process as signal_number would have, once nothing is left half
// written.
[[noreturn]] static void end_by_signal(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  sigset_t just_it;
  sigemptyset(&just_it);
  sigaddset(&just_it, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &just_it, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

// The stop signals are blocked in every thread and taken here, where the
// batch's lock may be held: the temporary files are removed and no worker
// can make another before the process ends.
static void watch_stop_signals(Batch* batch, sigset_t signals) {
  constexpr long kLookMs = 50;  // how often the watcher looks whether the work is done
  const timespec look = {0, kLookMs * 1000000};
  while (!batch->finished.load()) {
    const int signal_number = sigtimedwait(&signals, nullptr, &look);
    if (signal_number <= 0) continue;
    std::lock_guard<std::mutex> hold(batch->temporaries_lock);
    for (const std::string& name : batch->temporaries) unlink(name.c_str());
    end_by_signal(signal_number);
  }
}

// The workers and the watcher inherit the blocked stop signals; the
// caller's mask is put back after, so that a signal that came in the
// meantime is taken as it would have been.
static int run_workers(Batch* batch) {
  const sigset_t signals = stop_signals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &signals, &previous);
  std::thread watcher(watch_stop_signals, batch, signals);
  std::vector<std::thread> workers;
  const int count = worker_count(batch->options->jobs, static_cast<int>(batch->inputs.size()));
  for (int i = 0; i < count; ++i) workers.emplace_back(work, batch);
  const int failed = report_inputs(batch);
  for (std::thread& worker : workers) worker.join();
  batch->finished.store(true);
  watcher.join();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return failed;
}

int render_batch(const BatchOptions& options, const std::vector<const char*>& inputs) {
  Batch batch;
  batch.options = &options;
  batch.inputs.resize(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) batch.inputs[i].path = inputs[i];
  if (name_outputs(options, &batch) != 0) return 2;
  Failure why;
  if (!make_folder(options.folder, &why)) {
    print_failure(stderr, kProgram, options.folder, why);
    return 1;
  }
  // Loaded as a single run loads it, so that every output is the one that
  // run would write: the cycle's first, then the one asked for.
  int cursor = 0;
  load_palette_reporting(kProgram, -1, &cursor, &batch.palette);
  if (options.palette >= 0)
    load_palette_reporting(kProgram, options.palette, &cursor, &batch.palette);
  const int failed = run_workers(&batch);
  if (failed == 0) return 0;
  std::fprintf(stderr, "%s: %d of %zu %s failed\n", kProgram, failed, inputs.size(), kUnit);
  return 1;
}
