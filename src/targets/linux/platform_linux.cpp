// Linux side of the platform seam for the GLUT programs: the wall clock
// (gettimeofday), the xmms command lines through the shell (with the
// program's own folder at the end of PATH), and in the dual
// build the per-frame child process. Console, OpenGL binding, paths, mouse and
// the frame clock's units are shared with the recorder (linux_*.cpp).
#include "platform/platform.h"
#include "targets/linux/linux_side.h"
#include "targets/linux/start_settings.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/time.h>
#include <unistd.h>

#ifndef ZEPT_DUAL
#define ZEPT_DUAL 0
#endif

namespace {
int64_t wallMilliseconds() {
  timeval now;
  gettimeofday(&now, nullptr);
  return int64_t(now.tv_sec) * 1000 + now.tv_usec / 1000;
}
const int64_t StartMilliseconds = wallMilliseconds();

// The list Debian's /bin/sh (dash) searches when PATH is unset. glibc's
// confstr(_CS_PATH) gives only /bin:/usr/bin, which would skip a player
// installed in /usr/local/bin.
const char* const ShellDefaultPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
}  // namespace

std::string linuxPathWithFolder(const char* path, const std::string& folder) {
  // PATH has no quoting: a ':' in the name would split it into two entries,
  // the second relative to whatever folder the shell runs in.
  if (folder.empty() || folder.find(':') != std::string::npos) return "";
  std::string result = path ? path : ShellDefaultPath;
  return result + (result.empty() ? "" : ":") + folder;
}

namespace {
// The track is started through "xmms", found on PATH. The build puts a front
// end of that name beside the programs, so the program's own folder goes to
// the end of PATH at start: an installed player earlier on PATH still answers,
// and without one the front end beside the program does. Done before main, so
// every command line the program runs sees the same PATH. When the folder
// cannot be known whole, or cannot stand in PATH, PATH stays as it is.
bool appendOwnFolderToPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
  // A name that fills the buffer may have been cut short.
  if (n <= 0 || size_t(n) >= sizeof self) return false;
  self[n] = '\0';
  char* slash = strrchr(self, '/');
  if (!slash) return false;
  *slash = '\0';
  const std::string path = linuxPathWithFolder(getenv("PATH"), slash == self ? "/" : self);
  return !path.empty() && setenv("PATH", path.c_str(), 1) == 0;
}
[[maybe_unused]] const bool OwnFolderOnPath = appendOwnFolderToPath();
}  // namespace

const char* platformBuildTag() { return linuxBuildTag(ZEPT_DUAL != 0); }

double platformSeconds() {
  timeval now;
  gettimeofday(&now, nullptr);
  return double(now.tv_sec) + double(now.tv_usec) / 1e6;
}

float platformDemoSeconds() { return float(double(wallMilliseconds() - StartMilliseconds) / 1000.0); }

const char* platformSoundTrack() { return "zept_hm.ogg"; }

void platformPlayMusic(const char* fileName) {
  char command[511];
  snprintf(command, sizeof command, "xmms \"%s%s\" -p  > /dev/null & ", PlatformMusicFolder, fileName);
  fflush(stdout);
  if (system(command) != 0) {
    // The player's absence leaves the demo silent; nothing else changes.
  }
}

void platformStopMusic() {
  fflush(stdout);
  if (system("xmms -q > /dev/null") != 0) {
  }
}

bool platformDefersShadeWork() { return ZEPT_DUAL != 0; }

void platformFrameStart(void (*deferredWork)()) {
  if (ZEPT_DUAL) linuxRunFrameChild(deferredWork, FrameChildWait::AnyChild);
}

bool platformFrameDrawn() { return true; }

// The C library's exit flushes the console and the log file; the window and
// the OpenGL context go with the process.
void platformExit(int status) { exit(status); }

