// Light paths: positions kept in a malloc'd list, path files read a line at a
// time and refused with the line that is wrong, and the line and circle
// shapes expanded to evenly spaced positions.
#include "imageio/light_path.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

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
// *length). Returns 1 for a line, 0 at the end of the file or on a read
// error, -1 for a line longer than kLineMax (consumed all the same).
static int read_line(std::FILE* in, char* line, int* length) {
  int c = std::getc(in);
  if (c == EOF) return 0;
  *length = 0;
  int too_long = 0;
  for (; c != EOF && c != '\n'; c = std::getc(in)) {
    if (*length < kLineMax)
      line[(*length)++] = static_cast<char>(c);
    else
      too_long = 1;
  }
  return too_long ? -1 : 1;
}

static const char* skip_blanks(const char* at, const char* end) {
  while (at < end && (*at == ' ' || *at == '\t' || *at == '\r')) ++at;
  return at;
}

// One whole number with optional blanks around it, from *at on. Returns the
// fault; the value is kept only when it is within the limit.
static LightPathFault parse_number(const char** at, const char* end, int* value) {
  const char* p = skip_blanks(*at, end);
  const int negative = p < end && *p == '-';
  if (negative) ++p;
  if (p == end || *p < '0' || *p > '9') return kLightPathBadLine;
  long long magnitude = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p)
    if (magnitude <= kLightCoordinateLimit) magnitude = 10 * magnitude + (*p - '0');
  *at = skip_blanks(p, end);
  if (!within_limit(magnitude)) return kLightPathOutOfRange;
  *value = static_cast<int>(negative ? -magnitude : magnitude);
  return kLightPathFine;
}

// "X,Y" with blanks allowed around each number.
static LightPathFault parse_position(const char* line, int length, LightPoint* point) {
  const char* at = line;
  const char* end = line + length;
  LightPathFault fault = parse_number(&at, end, &point->x);
  if (fault == kLightPathBadLine) return fault;
  if (at == end || *at != ',') return kLightPathBadLine;
  ++at;
  const LightPathFault second = parse_number(&at, end, &point->y);
  if (second != kLightPathFine) return second;
  if (at != end) return kLightPathBadLine;
  return fault;
}

static int is_blank(const char* line, int length) {
  return skip_blanks(line, line + length) == line + length;
}

// The fault of one line read by read_line, appending its position if sound.
static LightPathFault take_line(int kind, const char* line, int length, LightPath* path) {
  if (kind < 0) return kLightPathLineTooLong;
  if (is_blank(line, length)) return kLightPathFine;
  LightPoint point;
  const LightPathFault fault = parse_position(line, length, &point);
  if (fault != kLightPathFine) return fault;
  if (path->count >= kLightPathMaxPoints) return kLightPathTooMany;
  return append_light_point(path, point.x, point.y) ? kLightPathFine : kLightPathNoMemory;
}

static LightPathFault read_lines(std::FILE* in, LightPath* path, LightPathStatus* status) {
  char line[kLineMax + 1];
  int length = 0;
  int kind;
  while ((kind = read_line(in, line, &length)) != 0) {
    ++status->line;
    const LightPathFault fault = take_line(kind, line, length, path);
    if (fault != kLightPathFine) return fault;
  }
  if (std::ferror(in)) {
    status->error_number = errno;
    status->line = 0;
    return kLightPathUnreadable;
  }
  status->line = 0;
  return path->count > 0 ? kLightPathFine : kLightPathEmpty;
}

int read_light_path(const char* file, LightPath* path, LightPathStatus* status) {
  *status = LightPathStatus{};
  std::FILE* in = std::fopen(file, "rb");
  if (!in) {
    status->fault = kLightPathUnreadable;
    status->error_number = errno;
    return 0;
  }
  errno = 0;
  status->fault = read_lines(in, path, status);
  std::fclose(in);
  if (status->fault == kLightPathFine) return 1;
  if (status->fault == kLightPathTooMany || status->fault == kLightPathNoMemory)
    status->line = 0;
  free_light_path(path);
  return 0;
}

struct FaultText {
  LightPathFault fault;
  const char* format;  // takes the line number, or the limit where it names one
};

static const FaultText kFaultTexts[] = {
    {kLightPathBadLine, "line %d is not two whole numbers X,Y"},
    {kLightPathOutOfRange, "line %d has a number beyond the limit of %d either way"},
    {kLightPathLineTooLong, "line %d is too long for a position X,Y"},
    {kLightPathTooMany, "holds more than %d positions"},
    {kLightPathEmpty, "holds no positions"},
    {kLightPathNoMemory, "does not fit in memory"},
};

void describe_light_path_fault(const LightPathStatus& status, char* text, int size) {
  if (status.fault == kLightPathUnreadable) {
    std::snprintf(text, size, "%s", std::strerror(status.error_number));
    return;
  }
  for (const FaultText& row : kFaultTexts) {
    if (row.fault != status.fault) continue;
    if (row.fault == kLightPathTooMany)
      std::snprintf(text, size, row.format, kLightPathMaxPoints);
    else
      std::snprintf(text, size, row.format, status.line, kLightCoordinateLimit);
    return;
  }
  std::snprintf(text, size, "is sound");
}

static int is_regular_file(std::FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

int write_light_path(const char* file, const LightPath& path) {
  std::FILE* out = std::fopen(file, "wb");
  if (!out) return 0;
  // Only a regular file that could not be filled is removed: a device or
  // pipe named as the output is never unlinked.
  const int regular = is_regular_file(out);
  int ok = 1;
  for (int i = 0; i < path.count && ok; ++i)
    ok = std::fprintf(out, "%d,%d\n", path.points[i].x, path.points[i].y) > 0;
  // Buffered bytes reach the disk at fclose, so a full disk may show only here.
  if (std::fclose(out) != 0) ok = 0;
  if (!ok && regular) std::remove(file);
  return ok;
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
