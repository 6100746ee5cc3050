// A virtual X display of the test's own. Xvfb picks the number itself
// (-displayfd) and names it only once it listens, so two tests never meet on
// one display: picking a number that merely looks free by its lock file and
// socket let a test's program land on another test's server, which ended it
// when that test stopped its own.
#pragma once
#include <sys/types.h>

struct VirtualDisplay {
  int number = -1;
  pid_t pid = -1;
};
// Starts Xvfb at 1024 x 768 x 24; number stays -1 when it cannot.
VirtualDisplay startVirtualDisplay();
// Ends the server and waits for it; safe on a display that never started.
void stopVirtualDisplay(VirtualDisplay& display);
