/* Loaded into zept_record under test: notes in the file named by
   ZEPT_SYNC_LOG, in the order they happen, every fsync (with the path of
   the file or folder it flushed) and every rename, so that a test can see
   that a finished file reached the disk before it took its name, and its
   folder after. Other programs the recorder starts load it too and note
   their calls alike. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void note(const char* what, const char* first, const char* second) {
  const char* path = getenv("ZEPT_SYNC_LOG");
  if (!path) return;
  char line[3 * PATH_MAX];
  const int length = snprintf(line, sizeof line, "%s %s%s%s\n", what, first, second ? " " : "", second ? second : "");
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (length > 0 && write(fd, line, (size_t)length) < 0) {
  }
  close(fd);
}

int fsync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  target[n > 0 ? n : 0] = '\0';
  const int result = real(fd);
  if (result == 0) note("fsync", target, NULL);
  return result;
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  const int result = real(from, to);
  if (result == 0) note("rename", from, to);
  return result;
}
