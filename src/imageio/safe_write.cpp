// The one way a writer creates, fills, checks and, on failure, removes its
// file.
#include "imageio/safe_write.h"

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Tries made at a free temporary name before giving up.
constexpr int kTemporaryTries = 100;

bool create_beside(const char* near, std::string* temporary, Failure* why) {
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    *temporary = std::string(near) + "." + std::to_string(getpid()) + "-" +
                 std::to_string(attempt) + ".tmp";
    const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    if (errno != EEXIST) break;
  }
  temporary->clear();
  return fail_errno(why, errno, "can't create the file");
}

static bool rename_into_place(const char* temporary, const char* path, int replace) {
  if (replace) return std::rename(temporary, path) == 0;
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#else
  // A system without that rename nor links: the page's files, in memory,
  // where nothing but its one thread writes, so a name free now is free at
  // the rename.
  struct stat info;
  if (lstat(path, &info) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(temporary, path) == 0;
#endif
  // A file system without that rename: a hard link is refused alike when
  // the name is taken.
  if (link(temporary, path) != 0) return false;
  unlink(temporary);
  return true;
}

bool place_file(const char* temporary, const char* path, int replace, Failure* why) {
  if (rename_into_place(temporary, path, replace)) return true;
  return fail_errno(why, errno, "can't write the file");
}

// Whether the folder path lies in can be written: "." for a bare name.
static int folder_writable(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) return access(".", W_OK | X_OK) == 0;
  if (slash == path) return access("/", W_OK | X_OK) == 0;
  char* folder = strndup(path, static_cast<std::size_t>(slash - path));
  if (!folder) return 0;
  const int writable = access(folder, W_OK | X_OK) == 0;
  std::free(folder);
  return writable;
}

bool check_destination(const char* path, int replace, Failure* why) {
  // A link counts as taken even when it leads nowhere: the rename would
  // refuse it at the end.
  struct stat info;
  if (!replace && lstat(path, &info) == 0) return fail_errno(why, EEXIST, "can't create the file");
  if (!folder_writable(path)) return fail_errno(why, errno, "can't create the file");
  return true;
}
