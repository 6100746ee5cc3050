// A virtual X display of the test's own. Xvfb picks a free display number
// itself and writes it to a pipe once it takes connections (-displayfd), so
// tests running side by side never race for a number. The server listens on
// its local socket only (no TCP) and never starts over when its clients
// leave (-noreset), which otherwise refuses a program that connects just then.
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
