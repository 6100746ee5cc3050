#include "virtual_display.h"
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Reads the server's one line (its display number) from `fd`, for at most
// `seconds`; -1 when the server closed the pipe without a number (it ended)
// or the time ran out.
int readDisplayNumber(int fd, int seconds) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  std::string line;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return -1;
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, int(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return -1;
    char bytes[32];
    const ssize_t got = read(fd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return -1;
    line.append(bytes, size_t(got));
  }
  char* end = nullptr;
  const long number = strtol(line.c_str(), &end, 10);
  if (end == line.c_str() || *end != '\n' || number < 0) return -1;
  return int(number);
}
}  // namespace

VirtualDisplay startVirtualDisplay() {
  VirtualDisplay display;
  // Close-on-exec, so that programs other threads start meanwhile do not hold
  // the write end open; only the server's copy is kept across its exec.
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return display;
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return display;
  }
  if (pid == 0) {
    int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    fcntl(pipeEnds[1], F_SETFD, 0);
    const std::string fd = std::to_string(pipeEnds[1]);
    // -noreset: by default the server starts over whenever its last client
    // leaves, and a program connecting just then is refused ("failed to
    // open display"). The tests' xdotool polls for the window connect and
    // leave again and again while the program starts up.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
           nullptr);
    _exit(127);
  }
  close(pipeEnds[1]);
  // The server writes the number once it takes connections; a pipe closed
  // without one means it ended (no Xvfb, or no display free).
  const int number = readDisplayNumber(pipeEnds[0], 30);
  close(pipeEnds[0]);
  if (number < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return display;
  }
  display.number = number;
  display.pid = pid;
  return display;
}

void stopVirtualDisplay(VirtualDisplay& display) {
  if (display.pid > 0) {
    kill(display.pid, SIGTERM);
    waitpid(display.pid, nullptr, 0);
  }
  display = VirtualDisplay{};
}
