// Preloaded into a program under test: logs its flushes, renames and journal writes, one line each, to
// the file named by ORVALEN_CALL_LOG, and with ORVALEN_SIGNAL_AT_RENAME=N sends the process SIGTERM at
// its Nth rename (the rename itself then goes ahead). Lines: "flush PATH", "flush-all PATH",
// "rename FROM TO", "journal PATH"; every path absolute.
// A path cut at the system's limit is logged cut.
#pragma GCC diagnostic ignored "-Wformat-truncation"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<int> renames{0};

void Log(const char* what, const char* a, const char* b) {
  const char* log = getenv("ORVALEN_CALL_LOG");
  if (log == nullptr) return;
  char line[3 * PATH_MAX + 32];
  const int n = b != nullptr ? snprintf(line, sizeof line, "%s %s %s\n", what, a, b)
                          : snprintf(line, sizeof line, "%s %s\n", what, a);
  const int saved = errno;
  const int fd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    syscall(SYS_write, fd, line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
    syscall(SYS_close, fd);
  }
  errno = saved;
}

void PathOfFd(int fd, char* out) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, out, PATH_MAX - 1);
  out[n > 0 ? n : 0] = '\0';
}

/* A path relative to a folder's descriptor (or the working folder) made absolute. */
void Absolute(int dir, const char* path, char* out) {
  if (path[0] == '/') {
    snprintf(out, PATH_MAX, "%s", path);
    return;
  }
  char here[PATH_MAX];
  if (dir == AT_FDCWD) {
    if (getcwd(here, sizeof here) == nullptr) here[0] = '\0';
  } else {
    PathOfFd(dir, here);
  }
  snprintf(out, PATH_MAX, "%s/%s", here, path);
}

void LogFd(const char* what, int fd) {
  if (getenv("ORVALEN_CALL_LOG") == nullptr) return;
  char path[PATH_MAX];
  PathOfFd(fd, path);
  Log(what, path, nullptr);
}

/* A write to a commit's journal: the file "commit" in a folder whose name ends in ".staging". */
void LogIfJournal(int fd) {
  if (getenv("ORVALEN_CALL_LOG") == nullptr) return;
  char path[PATH_MAX];
  PathOfFd(fd, path);
  const size_t n = strlen(path);
  const char tail[] = ".staging/commit";
  if (n >= sizeof tail - 1 && strcmp(path + n - (sizeof tail - 1), tail) == 0) Log("journal", path, nullptr);
}

void AtRename(int fromDir, const char* from, int toDir, const char* to) {
  char a[PATH_MAX], b[PATH_MAX];
  Absolute(fromDir, from, a);
  Absolute(toDir, to, b);
  Log("rename", a, b);
  const char* at = getenv("ORVALEN_SIGNAL_AT_RENAME");
  if (at != nullptr && renames.fetch_add(1) + 1 == atoi(at)) kill(getpid(), SIGTERM);
}

}  // namespace

#define NEXT(name) (reinterpret_cast<decltype(&::name)>(dlsym(RTLD_NEXT, #name)))

extern "C" {


int fsync(int fd) {
  LogFd("flush", fd);
  return NEXT(fsync)(fd);
}
int fdatasync(int fd) {
  LogFd("flush", fd);
  return NEXT(fdatasync)(fd);
}
/* Only a range written and waited for is on the disk. */
int sync_file_range(int fd, off_t offset, off_t count, unsigned int flags) {
  if ((flags & SYNC_FILE_RANGE_WAIT_AFTER) != 0 && (flags & SYNC_FILE_RANGE_WRITE) != 0) LogFd("flush", fd);
  return NEXT(sync_file_range)(fd, offset, count, flags);
}
int syncfs(int fd) {
  LogFd("flush-all", fd);
  return NEXT(syncfs)(fd);
}
void sync(void) {
  Log("flush-all", "/", nullptr);
  NEXT(sync)();
}
int rename(const char* from, const char* to) {
  AtRename(AT_FDCWD, from, AT_FDCWD, to);
  return NEXT(rename)(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  AtRename(fromDir, from, toDir, to);
  return NEXT(renameat)(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  AtRename(fromDir, from, toDir, to);
  return NEXT(renameat2)(fromDir, from, toDir, to, flags);
}
ssize_t write(int fd, const void* data, size_t size) {
  LogIfJournal(fd);
  return NEXT(write)(fd, data, size);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  LogIfJournal(fd);
  return NEXT(pwrite)(fd, data, size, offset);
}
ssize_t writev(int fd, const struct iovec* parts, int count) {
  LogIfJournal(fd);
  return NEXT(writev)(fd, parts, count);
}

}  // extern "C"
