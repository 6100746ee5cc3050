#include "virtual_display.h"
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// The process named in a display's lock file (Xvfb writes its own id there),
// or -1.
pid_t lockOwner(int number) {
  std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
  long pid = -1;
  if (!(lock >> pid)) return -1;
  return pid_t(pid);
}

// Whether a client can connect to the display's socket file.
bool accepts(const std::string& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}
}  // namespace

VirtualDisplay startVirtualDisplay() {
  using Clock = std::chrono::steady_clock;
  VirtualDisplay display;
  // Each test process starts its search at a number of its own, so tests run
  // side by side seldom try the same one.
  for (int n = 140 + int(getpid() % 200); n < 1000; ++n) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(n);
    std::error_code ignored;
    if (std::filesystem::exists(lock, ignored) || std::filesystem::exists(socketPath, ignored)) continue;
    pid_t pid = fork();
    if (pid < 0) return display;
    if (pid == 0) {
      int quiet = open("/dev/null", O_RDWR);
      dup2(quiet, 0);
      dup2(quiet, 1);
      dup2(quiet, 2);
      const std::string name = ":" + std::to_string(n);
      // -noreset: by default the server starts over whenever its last client
      // leaves, and a program connecting just then is refused ("failed to
      // open display"). The tests' xdotool polls for the window connect and
      // leave again and again while the program starts up.
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset", nullptr);
      _exit(127);
    }
    // The display is ours once the lock names our server and its socket takes
    // connections. Another server that took the number first keeps its lock,
    // and ours ends: try the next number.
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        break;
      }
      if (lockOwner(n) == pid && accepts(socketPath)) {
        display.number = n;
        display.pid = pid;
        return display;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  return display;
}

void stopVirtualDisplay(VirtualDisplay& display) {
  if (display.pid > 0) {
    kill(display.pid, SIGTERM);
    waitpid(display.pid, nullptr, 0);
  }
  display = VirtualDisplay{};
}
