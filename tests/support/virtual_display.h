// A virtual X display of the test's own. A number that merely looks free (no
// lock file, no socket) may be taken by a test running beside this one a
// moment later; the display counts as ours only once its lock file names our
// server and its socket takes connections. The server never starts over when
// its clients leave (-noreset), which otherwise refuses a program that
// connects just then.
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
