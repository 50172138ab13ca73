// The one way a writer creates, fills, checks and, on failure, removes its
// file.
#include "imageio/safe_write.h"

#include <cerrno>

#include <sys/stat.h>

static bool is_regular_file(std::FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

bool write_file_safely(const char* path, FileFiller fill, const void* what, Failure* why) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return fail_errno(why, errno, "can't create the file");
  const bool regular = is_regular_file(file);
  bool ok = fill(file, what, why);
  // A write error sets the stream's error flag; buffered bytes reach the
  // disk only at fclose, so a full disk may show only there.
  if (ok && std::fflush(file) != 0) ok = fail_errno(why, errno, "can't write the file");
  if (ok && std::ferror(file)) ok = fail(why, "can't write the file");
  if (std::fclose(file) != 0 && ok) ok = fail_errno(why, errno, "can't write the file");
  if (!ok && regular) std::remove(path);
  return ok;
}
