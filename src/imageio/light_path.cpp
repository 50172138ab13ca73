// Light paths: positions kept in a malloc'd list, path files read a line at a
// time and refused with the line that is wrong, and the line and circle
// shapes expanded to evenly spaced positions.
#include "imageio/light_path.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/whole_number.h"
#include "imageio/safe_write.h"

// Why a path file was refused; each has its text in kFaultTexts, but for a
// read error and memory, which say the system's error.
enum LightPathFault {
  kLightPathFine,
  kLightPathUnreadable,   // the file could not be read: see error_number
  kLightPathBadLine,      // a line is not two whole numbers X,Y
  kLightPathOutOfRange,   // a number lies beyond kLightCoordinateLimit
  kLightPathLineTooLong,  // a line longer than any position needs
  kLightPathTooMany,      // more than kLightPathMaxPoints positions
  kLightPathEmpty,        // no positions at all
  kLightPathNoMemory,     // the positions did not fit in memory
};

// Room for any position with generous spacing; a longer line is refused
// rather than read without end.
constexpr int kLineMax = 64;
constexpr int kFirstCapacity = 256;

static int within_limit(long long value) {
  return value >= -kLightCoordinateLimit && value <= kLightCoordinateLimit;
}

static int grow(LightPath* path) {
  if (path->count < path->capacity) return 1;
  int capacity = path->capacity ? 2 * path->capacity : kFirstCapacity;
  if (capacity > kLightPathMaxPoints) capacity = kLightPathMaxPoints;
  void* points = std::realloc(path->points, sizeof(LightPoint) * capacity);
  if (!points) return 0;
  path->points = static_cast<LightPoint*>(points);
  path->capacity = capacity;
  return 1;
}

int append_light_point(LightPath* path, int x, int y) {
  if (path->count >= kLightPathMaxPoints) return 0;
  if (!within_limit(x) || !within_limit(y)) return 0;
  if (!grow(path)) return 0;
  path->points[path->count++] = LightPoint{x, y};
  return 1;
}

void free_light_path(LightPath* path) {
  std::free(path->points);
  *path = LightPath{};
}

// Reads one line without its "\n" into line (kLineMax + 1 bytes, the count in
// *length), a carriage return read as a blank so that "\r\n" line ends read
// as any other. Returns 1 for a line, 0 at the end of the file or on a read
// error, -1 for a line longer than kLineMax (consumed all the same).
static int read_line(std::FILE* in, char* line, int* length) {
  int c = std::getc(in);
  if (c == EOF) return 0;
  *length = 0;
  int too_long = 0;
  for (; c != EOF && c != '\n'; c = std::getc(in)) {
    if (*length < kLineMax)
      line[(*length)++] = c == '\r' ? ' ' : static_cast<char>(c);
    else
      too_long = 1;
  }
  return too_long ? -1 : 1;
}

// "X,Y": two whole numbers, a form that is wrong outweighing a number beyond
// the limit.
static LightPathFault parse_position(const char* line, int length, LightPoint* point) {
  int xy[2];
  switch (read_whole_numbers(line, line + length, ",", kLightCoordinateLimit, xy)) {
    case kWholeNumber:
      *point = LightPoint{xy[0], xy[1]};
      return kLightPathFine;
    case kWholeNumberBeyond:
      return kLightPathOutOfRange;
    case kNotWholeNumber:
      break;
  }
  return kLightPathBadLine;
}

static int is_blank(const char* line, int length) {
  return skip_blanks(line, line + length) == line + length;
}

// The comment that says where the viewer recorded the path.
static const char kScaleComment[] = "# shown at 1/%d, window height %d";

// A comment line: the scale it may say is kept, anything else skipped.
static bool take_comment(const char* line, int length, LightPath* path) {
  const char* at = skip_blanks(line, line + length);
  if (at == line + length || *at != '#') return false;
  char text[kLineMax + 1];
  std::snprintf(text, sizeof text, "%.*s", static_cast<int>(line + length - at), at);
  int shown_at = 0, window_height = 0;
  if (std::sscanf(text, kScaleComment, &shown_at, &window_height) == 2 && shown_at >= 1 &&
      window_height >= 0) {
    path->shown_at = shown_at;
    path->window_height = window_height;
  }
  return true;
}

// The fault of one line read by read_line, appending its position if sound.
// A comment may be of any length: its start is enough.
static LightPathFault take_line(int kind, const char* line, int length, LightPath* path) {
  if (take_comment(line, length, path)) return kLightPathFine;
  if (kind < 0) return kLightPathLineTooLong;
  if (is_blank(line, length)) return kLightPathFine;
  LightPoint point;
  const LightPathFault fault = parse_position(line, length, &point);
  if (fault != kLightPathFine) return fault;
  if (path->count >= kLightPathMaxPoints) return kLightPathTooMany;
  return append_light_point(path, point.x, point.y) ? kLightPathFine : kLightPathNoMemory;
}

// Where reading stopped: the fault, and the line it is on (0 for the file
// as a whole).
struct ReadStop {
  LightPathFault fault;
  int line;
  int error_number;  // errno of a read error
};

static ReadStop read_lines(std::FILE* in, LightPath* path) {
  char line[kLineMax + 1];
  int length = 0;
  int kind;
  int number = 0;
  while ((kind = read_line(in, line, &length)) != 0) {
    ++number;
    const LightPathFault fault = take_line(kind, line, length, path);
    if (fault == kLightPathTooMany || fault == kLightPathNoMemory) return {fault, 0, 0};
    if (fault != kLightPathFine) return {fault, number, 0};
  }
  if (std::ferror(in)) return {kLightPathUnreadable, 0, errno};
  return {path->count > 0 ? kLightPathFine : kLightPathEmpty, 0, 0};
}

struct FaultText {
  LightPathFault fault;
  const char* format;  // takes the line number, or the limit where it names one
};

static const FaultText kFaultTexts[] = {
    {kLightPathBadLine, "line %d is not two whole numbers X,Y"},
    {kLightPathOutOfRange, "line %d has a number beyond the limit of %d either way"},
    {kLightPathLineTooLong, "line %d is too long for a position X,Y"},
    {kLightPathTooMany, "the light path holds more than %d positions"},
    {kLightPathEmpty, "the light path holds no positions"},
};

// The reason for a stop: a read error or memory as the system's error, the
// rest in the table's words.
static bool refuse_path(const ReadStop& stop, Failure* why) {
  if (stop.fault == kLightPathUnreadable) return fail_errno(why, stop.error_number, "can't read the light path");
  if (stop.fault == kLightPathNoMemory) return fail_errno(why, ENOMEM, "can't read the light path");
  for (const FaultText& row : kFaultTexts) {
    if (row.fault != stop.fault) continue;
    if (row.fault == kLightPathTooMany) return fail(why, row.format, kLightPathMaxPoints);
    return fail(why, row.format, stop.line, kLightCoordinateLimit);
  }
  return fail(why, "can't be read");
}

static bool read_path_stream(std::FILE* in, LightPath* path, Failure* why) {
  errno = 0;
  const ReadStop stop = read_lines(in, path);
  std::fclose(in);
  if (stop.fault == kLightPathFine) return true;
  free_light_path(path);
  return refuse_path(stop, why);
}

bool read_light_path(const char* file, LightPath* path, Failure* why) {
  std::FILE* in = std::fopen(file, "rb");
  if (!in) return fail_errno(why, errno, "can't read the light path");
  return read_path_stream(in, path, why);
}

bool read_light_path_memory(const std::uint8_t* bytes, std::size_t size, LightPath* path,
                            Failure* why) {
  if (size == 0) return refuse_path({kLightPathEmpty, 0, 0}, why);
  std::FILE* in = fmemopen(const_cast<std::uint8_t*>(bytes), size, "rb");
  if (!in) return fail_errno(why, errno, "can't read the light path");
  return read_path_stream(in, path, why);
}

static bool fill_path_file(std::FILE* out, const void* what, Failure* why) {
  const LightPath& path = *static_cast<const LightPath*>(what);
  // Only a path recorded on a picture shown shrunk needs to say so: any
  // other replays at full size, as paths always did.
  const bool scaled = path.shown_at > 1 && path.window_height > 0;
  if (scaled && std::fprintf(out, kScaleComment, path.shown_at, path.window_height) < 0)
    return fail_errno(why, errno, "can't write the file");
  if (scaled) std::fputc('\n', out);
  for (int i = 0; i < path.count; ++i)
    if (std::fprintf(out, "%d,%d\n", path.points[i].x, path.points[i].y) < 0)
      return fail_errno(why, errno, "can't write the file");
  return true;
}

bool write_light_path(const char* file, const LightPath& path, Failure* why) {
  return write_file_safely(file, fill_path_file, &path, why);
}

// num / den rounded to the nearest whole number, halves away from zero; den > 0.
static long long divide_rounded(long long num, long long den) {
  return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

static int fill_failed(LightPath* path) {
  free_light_path(path);
  return 0;
}

int line_light_path(LightPoint from, LightPoint to, int count, LightPath* path) {
  if (count < 1 || count > kLightPathMaxPoints) return 0;
  const long long dx = static_cast<long long>(to.x) - from.x;
  const long long dy = static_cast<long long>(to.y) - from.y;
  const long long steps = count > 1 ? count - 1 : 1;
  for (int i = 0; i < count; ++i) {
    const long long x = from.x + divide_rounded(dx * i, steps);
    const long long y = from.y + divide_rounded(dy * i, steps);
    if (!within_limit(x) || !within_limit(y)) return fill_failed(path);
    if (!append_light_point(path, static_cast<int>(x), static_cast<int>(y)))
      return fill_failed(path);
  }
  return 1;
}

int circle_light_path(LightPoint centre, int radius, int count, LightPath* path) {
  if (count < 1 || count > kLightPathMaxPoints || radius < 0) return 0;
  const double turn = 2.0 * std::acos(-1.0);
  for (int i = 0; i < count; ++i) {
    const double angle = turn * i / count;
    const long long x = centre.x + std::llround(radius * std::cos(angle));
    const long long y = centre.y + std::llround(radius * std::sin(angle));
    if (!within_limit(x) || !within_limit(y)) return fill_failed(path);
    if (!append_light_point(path, static_cast<int>(x), static_cast<int>(y)))
      return fill_failed(path);
  }
  return 1;
}
