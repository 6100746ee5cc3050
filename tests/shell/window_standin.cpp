// The stand-in window side: every function of the window seam, recording.
#include "window_standin.h"
#include "platform/window.h"
#include <cstdio>

WindowStandInRecord WindowStandIn;

void resetWindowStandIn(int refusals) {
  // Assigning a value-initialised record zeroes every counter and empties every list, so nothing
  // recorded by an earlier test remains.
  WindowStandIn = WindowStandInRecord{};
  WindowStandIn.refusals = refusals;
}

void windowInit(int*, char**) { ++WindowStandIn.initCalls; }

bool windowTryGameMode(const char* modeString) {
  WindowStandIn.modesTried.push_back(modeString);
  WindowStandIn.lastModeString = modeString;
  // Refuses until the attempts so far exceed refusals: with refusals 2 the first two calls return
  // false and the third true, and every attempt is recorded either way.
  return int(WindowStandIn.modesTried.size()) > WindowStandIn.refusals;
}

void windowCreate(int width, int height, const char* title) {
  ++WindowStandIn.windowsCreated;
  WindowStandIn.windowWidth = width;
  WindowStandIn.windowHeight = height;
  WindowStandIn.createdTitle = title;
}

void windowSetTitle(const char* title) { WindowStandIn.titles.push_back(title); }

// GLUT reports the size of the last mode string it was handed, entered or not.
int windowModeWidth() {
  int width = 0, height = 0;
  // A string such as "800x600" yields 800 and 600; one that does not start with that shape leaves
  // the zeros.
  sscanf(WindowStandIn.lastModeString.c_str(), "%dx%d", &width, &height);
  return width;
}
int windowModeHeight() {
  int width = 0, height = 0;
  sscanf(WindowStandIn.lastModeString.c_str(), "%dx%d", &width, &height);
  return height;
}

// These record nothing.
void windowHideCursor() {}
void windowRegisterInput(KeyCallback, MotionCallback) {}
void windowRegisterFrame(FrameCallback, KeyCallback) {}
void windowSwapBuffers() {}
void windowPumpEvents() {}
void windowLeaveGameMode() {}
void windowMainLoop() {}
void windowWarpPointer(int, int) {}
