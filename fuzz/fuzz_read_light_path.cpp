// Fuzz target: any bytes through the light path reader, from memory. A path
// that is read is also written back and read again, which must give the
// same positions.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "imageio/light_path.h"

static void check_round_trip(const LightPath& path) {
  char name[] = "/tmp/embossa-fuzz-path-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return;
  close(fd);
  LightPath again;
  if (!write_light_path(name, path, nullptr) || !read_light_path(name, &again, nullptr) ||
      again.count != path.count ||
      std::memcmp(again.points, path.points, sizeof(LightPoint) * path.count) != 0)
    std::abort();
  free_light_path(&again);
  unlink(name);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LightPath path;
  Failure why;
  if (read_light_path_memory(data, size, &path, &why)) check_round_trip(path);
  char text[128];
  describe_failure(why, text, sizeof text);
  free_light_path(&path);
  return 0;
}
