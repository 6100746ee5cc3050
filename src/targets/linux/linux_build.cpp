// Which Linux build this is: its tag in the engine line, no processor check,
// and the dual build's per-frame child process that rebuilds the queued
// shade buffers in our memory while we wait.
#include "targets/linux/linux_side.h"
#include "platform/platform.h"
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

const char* linuxBuildTag(bool dual) { return dual ? "linux_dual_32bit" : "linux_386_32bit"; }

bool platformCheckProcessor() { return false; }

void linuxRunFrameChild(void (*work)(), FrameChildWait wait) {
  // The child of the previous frame rebuilt the queued shade buffers in our
  // memory and our OpenGL context; vfork suspends us until it has exited.
  // The flag starts set, so the first frame waits once (for no child).
  static bool childStarted = true;
  static pid_t previousChild = -1;
  if (childStarted) {
    if (wait == FrameChildWait::AnyChild) {
      waitpid(-1, nullptr, 0);
    } else if (previousChild > 0) {
      // Other children (the recorder's ffmpeg) are someone else's to wait for.
      while (waitpid(previousChild, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  pid_t child = vfork();
  if (child == 0) {
    work();
    _exit(0);
  }
  childStarted = child > 0;
  previousChild = child;
}
