// The recorder's tools: ffmpeg and ffprobe started with only the descriptors
// they are given and a process group of their own, and every wait for them,
// or for a pipe they read or write, ended at once by a stop.
#include "targets/record/record.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `program` (ffmpeg or ffprobe) with these arguments; standard input from
// `inputFd` (or /dev/null), standard output into `outputFd` (or /dev/null),
// descriptor 3 from `thirdFd` when given ("pipe:3" for ffmpeg), its messages
// on our stderr, and no other descriptor. posix_spawn, because this process may have the driver's
// threads running. The tool gets a process group of its own, so that Ctrl-C
// at the terminal reaches only the recorder, which then ends its tools
// itself: one stop, one message, and never a tool's death read as a failure.
pid_t startTool(const char* program, const std::vector<std::string>& arguments, int inputFd, int outputFd,
                int thirdFd) {
  fflush(stdout);
  fflush(stderr);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputFd >= 0) posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (thirdFd >= 0) posix_spawn_file_actions_adddup2(&actions, thirdFd, 3);
  // Nothing else: not the engine's log file, not what this process was
  // handed by whoever started it.
  posix_spawn_file_actions_addclosefrom_np(&actions, thirdFd >= 0 ? 4 : 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  // The stop signals at their defaults in the tool, whatever this process does with them.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, program, &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    errno = failed;
    return -1;
  }
  return pid;
}

// Waits until `fd` is ready for `events` or a stop has come, whichever is
// first (both may be). Returns false when a stop has come.
bool waitReadyOrStop(int fd, short events) {
  for (;;) {
    if (StopSignal) return false;
    pollfd watched[2] = {{fd, events, 0}, {stopWaitFd(), POLLIN, 0}};
    const int ready = poll(watched, stopWaitFd() >= 0 ? 2 : 1, stopWaitFd() >= 0 ? -1 : 100);
    if (StopSignal) return false;
    if (ready > 0 && watched[0].revents) return true;
    if (ready < 0 && errno != EINTR) return true;   // let the caller's own call report it
  }
}

// Everything ffprobe prints about `path` with these arguments, into
// `listing`; false when it fails or a stop ends it.
bool probeListing(const std::string& path, std::vector<std::string> arguments, std::string& listing) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  arguments.insert(arguments.begin(), {"-v", "error"});
  arguments.push_back(path);
  const pid_t probe = startTool("ffprobe", arguments, -1, ends[1]);
  close(ends[1]);
  char buffer[4096];
  while (probe > 0 && waitReadyOrStop(ends[0], POLLIN)) {
    const ssize_t n = read(ends[0], buffer, sizeof buffer);
    if (n > 0) listing.append(buffer, size_t(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(ends[0]);
  return probe > 0 && waitForTool(probe) == 0;
}

// A pipe already holding `text` and closed for writing, for a tool to read
// as its descriptor 3; -1 when there is none. Chapter lists are far smaller
// than a pipe's buffer, so nothing waits.
int pipeHolding(const std::string& text) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const bool written = text.size() < 65536 && write(ends[1], text.data(), text.size()) == ssize_t(text.size());
  close(ends[1]);
  if (written) return ends[0];
  close(ends[0]);
  return -1;
}

int waitForTool(pid_t pid) {
  // The tool's end and a stop are waited for together: a process descriptor
  // turns readable when the tool ends, the stop descriptor when a stop has
  // come, even one that came before the wait began. Without process
  // descriptors (kernels before 5.3) the wait looks every 50 ms.
  const int toolFd = int(syscall(SYS_pidfd_open, pid, 0));
  int status = 0;
  bool stopped = false;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, stopped ? 0 : WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) {
      if (toolFd >= 0) close(toolFd);
      return -1;
    }
    if (stopped) continue;
    // Asked to stop: the tool goes too, so that nothing runs on after us.
    if (StopSignal) {
      kill(pid, SIGTERM);
      stopped = true;
      continue;
    }
    pollfd watched[2] = {{stopWaitFd(), POLLIN, 0}, {toolFd, POLLIN, 0}};
    if (stopWaitFd() >= 0 && toolFd >= 0) poll(watched, 2, -1);
    else poll(watched, stopWaitFd() >= 0 ? 1 : 0, 50);
  }
  if (toolFd >= 0) close(toolFd);
  return !stopped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool findOnPath(const char* program) {
  const char* path = getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(at, end - at);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + program;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return true;
    at = end + 1;
  }
  return false;
}
