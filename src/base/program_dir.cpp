// The running program's folder, read from /proc/self/exe: the kernel follows
// every symbolic link on the way, so a program started through a link in
// another folder still finds the data installed beside its real file.
#include "base/program_dir.h"

#include <cstring>
#include <unistd.h>

int program_dir(char* dir, std::size_t size) {
  if (size == 0) return -1;
  const ssize_t length = readlink("/proc/self/exe", dir, size);
  // A link that fills the buffer may have been cut short.
  if (length <= 0 || static_cast<std::size_t>(length) >= size) return -1;
  dir[length] = '\0';
  char* slash = std::strrchr(dir, '/');
  if (!slash) return -1;
  // A program in the root folder keeps its one slash.
  slash[slash == dir ? 1 : 0] = '\0';
  return 0;
}
