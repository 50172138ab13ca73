// The running program's folder, read from /proc/self/exe: the kernel follows
// every symbolic link on the way, so a program started through a link in
// another folder still finds the data installed beside its real file.
#include "base/program_dir.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

static const char kUntold[] = "the program's folder can't be told";

bool program_dir(char* dir, std::size_t size, Failure* why) {
  if (size == 0) return fail_errno(why, ENAMETOOLONG, "%s", kUntold);
  const ssize_t length = readlink("/proc/self/exe", dir, size);
  if (length < 0) return fail_errno(why, errno, "%s", kUntold);
  // A link that fills the buffer may have been cut short.
  if (static_cast<std::size_t>(length) >= size) return fail_errno(why, ENAMETOOLONG, "%s", kUntold);
  dir[length] = '\0';
  char* slash = std::strrchr(dir, '/');
  if (!slash) return fail(why, "%s: %s names no folder", kUntold, dir);
  // A program in the root folder keeps its one slash.
  slash[slash == dir ? 1 : 0] = '\0';
  return true;
}
