// Which Linux build this is: its tag in the engine line, no processor check,
// and the dual build's per-frame child process that rebuilds the queued
// shade buffers in our memory while we wait.
#include "platform/linux/shared.h"
#include "platform/platform.h"
#include <sys/wait.h>
#include <unistd.h>

const char* linuxBuildTag(bool dual) { return dual ? "linux_dual_32bit" : "linux_386_32bit"; }

bool platformCheckProcessor() { return false; }

void linuxRunFrameChild(void (*work)()) {
  // The child of the previous frame rebuilt the queued shade buffers in our
  // memory and our OpenGL context; vfork suspends us until it has exited.
  static bool childStarted = true;
  if (childStarted) waitpid(-1, nullptr, 0);
  pid_t child = vfork();
  if (child == 0) {
    work();
    _exit(0);
  }
  childStarted = child > 0;
}
