// A window side for the shell's tests in place of GLUT: it refuses as many
// full-screen modes as a test asks, and notes every call the start-up makes.
#pragma once
#include <string>
#include <vector>

struct WindowStandInRecord {
  int refusals;                        // modes refused before one is entered; 3 refuses all
  int initCalls;
  std::vector<std::string> modesTried;
  std::string lastModeString;          // what the mode size is read from, as GLUT does
  int windowsCreated;
  int windowWidth, windowHeight;
  std::string createdTitle;
  std::vector<std::string> titles;     // every title set after creation
};
extern WindowStandInRecord WindowStandIn;
void resetWindowStandIn(int refusals);
