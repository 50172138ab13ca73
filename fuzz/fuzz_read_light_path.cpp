// Fuzz target: any bytes, as a file, through the light path reader. A path
// that is read is also written back and read again, which must give the
// same positions.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "imageio/light_path.h"

static void check_round_trip(const LightPath& path) {
  char name[] = "/tmp/embossa-fuzz-path-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return;
  close(fd);
  LightPath again;
  LightPathStatus status;
  if (!write_light_path(name, path) || !read_light_path(name, &again, &status) ||
      again.count != path.count ||
      std::memcmp(again.points, path.points, sizeof(LightPoint) * path.count) != 0)
    std::abort();
  free_light_path(&again);
  unlink(name);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LightPath path;
  LightPathStatus status;
  char text[128];
  if (read_light_path(fuzz_input_path(data, size), &path, &status)) check_round_trip(path);
  describe_light_path_fault(status, text, sizeof text);
  free_light_path(&path);
  return 0;
}
