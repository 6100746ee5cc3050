#include "virtual_display.h"
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

VirtualDisplay startVirtualDisplay() {
  VirtualDisplay display;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return display;
  const std::string fd = std::to_string(pipeEnds[1]);
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return display;
  }
  if (pid == 0) {
    close(pipeEnds[0]);
    int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  close(pipeEnds[1]);
  // The number comes as one line once the server accepts clients; a busy
  // machine may take seconds to start it.
  std::string number;
  pollfd wait{pipeEnds[0], POLLIN, 0};
  char c;
  while (poll(&wait, 1, 30000) > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipeEnds[0]);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return display;
  }
  display.number = std::stoi(number);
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
