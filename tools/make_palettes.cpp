// Writes the nine palette files that Embossa cycles through: 256 R, G, B
// entries each, no header. Every palette runs from dark at entry 0 to light
// at entry 255, because the renderer gives the brightest light the highest
// entries. The colours are piecewise-linear ramps between control points.
//
//   make_palettes OUTPUT_DIR          writes OUTPUT_DIR/NAME.pal for all nine
//   make_palettes --check PALETTE_DIR exits 1 unless the files there match
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

constexpr int kEntries = 256;
constexpr int kFileBytes = 3 * kEntries;
constexpr int kMaxStops = 8;

struct Stop {
  int at;  // palette entry 0..255
  int r, g, b;
};

struct Ramp {
  const char* name;
  int stops;  // used entries of stop, the first at 0, the last at 255
  std::array<Stop, kMaxStops> stop;
};

static const std::array<Ramp, 9> kRamps = {{
    {"blues.pal", 5,
     {{{0, 0, 0, 8}, {64, 8, 24, 96}, {128, 30, 80, 190}, {192, 110, 170, 235},
       {255, 235, 245, 255}}}},
    {"darkblue.pal", 4,
     {{{0, 0, 0, 0}, {96, 4, 8, 60}, {192, 20, 40, 120}, {255, 70, 100, 170}}}},
    {"fire.pal", 6,
     {{{0, 0, 0, 0}, {60, 110, 0, 0}, {120, 220, 40, 0}, {170, 255, 130, 0},
       {220, 255, 220, 40}, {255, 255, 255, 220}}}},
    {"grass.pal", 5,
     {{{0, 0, 8, 0}, {70, 10, 60, 10}, {140, 40, 130, 30}, {200, 130, 200, 60},
       {255, 225, 245, 170}}}},
    {"menthol.pal", 4,
     {{{0, 0, 20, 20}, {90, 0, 100, 90}, {180, 90, 210, 180}, {255, 230, 255, 245}}}},
    {"rose.pal", 5,
     {{{0, 10, 0, 4}, {70, 90, 10, 40}, {140, 190, 60, 110}, {200, 240, 140, 170},
       {255, 255, 228, 235}}}},
    {"slate.pal", 4,
     {{{0, 20, 24, 30}, {100, 70, 80, 95}, {190, 140, 150, 165}, {255, 215, 222, 230}}}},
    {"sunshine.pal", 5,
     {{{0, 40, 16, 0}, {64, 140, 60, 0}, {128, 230, 140, 10}, {192, 255, 210, 50},
       {255, 255, 250, 200}}}},
    {"thermic.pal", 7,
     {{{0, 0, 0, 0}, {40, 20, 0, 90}, {85, 120, 0, 150}, {130, 210, 20, 80},
       {175, 250, 110, 0}, {220, 255, 210, 30}, {255, 255, 255, 255}}}},
}};

// Rounded linear blend of a and b at t / span, in integers so that every
// compiler writes the same bytes.
static std::uint8_t blend(int a, int b, int t, int span) {
  return static_cast<std::uint8_t>((a * (span - t) + b * t + span / 2) / span);
}

static void build_palette(const Ramp& ramp, std::uint8_t* out) {
  for (int s = 0; s + 1 < ramp.stops; ++s) {
    const Stop& lo = ramp.stop[s];
    const Stop& hi = ramp.stop[s + 1];
    const int span = hi.at - lo.at;
    for (int i = lo.at; i <= hi.at; ++i) {
      std::uint8_t* entry = out + 3 * i;
      entry[0] = blend(lo.r, hi.r, i - lo.at, span);
      entry[1] = blend(lo.g, hi.g, i - lo.at, span);
      entry[2] = blend(lo.b, hi.b, i - lo.at, span);
    }
  }
}

static int path_in(const char* dir, const char* name, char* path, size_t size) {
  const int length = std::snprintf(path, size, "%s/%s", dir, name);
  return length > 0 && static_cast<size_t>(length) < size ? 0 : -1;
}

// A file that could not be written completely is removed.
static int write_file(const char* path, const std::uint8_t* bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return -1;
  const size_t written = std::fwrite(bytes, 1, kFileBytes, file);
  const int closed = std::fclose(file);
  if (written == kFileBytes && closed == 0) return 0;
  std::remove(path);
  return -1;
}

// Equal means exactly 768 bytes, all matching: one byte more is a difference.
static int file_matches(const char* path, const std::uint8_t* bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  std::array<std::uint8_t, kFileBytes + 1> found{};
  const size_t count = std::fread(found.data(), 1, found.size(), file);
  std::fclose(file);
  return count == kFileBytes && std::memcmp(found.data(), bytes, kFileBytes) == 0;
}

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: make_palettes OUTPUT_DIR | --check PALETTE_DIR\n");
    return 2;
  }
  const char* dir = argv[argc - 1];
  int status = 0;
  for (const Ramp& ramp : kRamps) {
    std::array<std::uint8_t, kFileBytes> bytes{};
    build_palette(ramp, bytes.data());
    char path[4096];
    if (path_in(dir, ramp.name, path, sizeof path) != 0) {
      std::fprintf(stderr, "make_palettes: path too long for %s\n", ramp.name);
      return 1;
    }
    if (check && !file_matches(path, bytes.data())) {
      std::fprintf(stderr, "make_palettes: %s differs from the generator\n", path);
      status = 1;
    }
    if (!check && write_file(path, bytes.data()) != 0) {
      std::perror(path);
      status = 1;
    }
  }
  return status;
}
