// Application shell: the entry sequence (start-up), the input callbacks and
// the orderly shutdown. The console, the screen size and the capability flags
// that every layer uses are in base/base.h, below everything else.
#pragma once
#include "base/base.h"
#include <cstdint>
#include <cstdio>

// ---- Start-up -----------------------------------------------------------
int runProgram(int argc, char** argv);  // the entry sequence; does not return
// Steps of the entry sequence, in the order it runs them; tests drive them
// with a window side of their own.
void negotiateDisplay(int* argc, char** argv);  // three game modes, then the 800 x 600 window
// The GPU line with the driver's names and the version check line; null
// strings are the ones the driver did not give.
void reportDriver(const char* renderer, const char* vendor, const char* version);
void readScreenSize();  // ScreenSize from the last requested mode


// ---- Input --------------------------------------------------------------
void keyDown(unsigned char key, int x, int y);
void keyUp(unsigned char key, int x, int y);
void mouseMotion(int x, int y);  // the target's rule, applied to the camera

// ---- Shutdown -----------------------------------------------------------
[[noreturn]] void shutdownProgram();
