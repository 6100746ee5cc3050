// Window-system calls: window or full-screen mode, title, cursor, callbacks,
// buffer swap, event pump. GLUT serves the four programs (targets/glut); a
// headless program supplies its own file with the same functions.
#pragma once

void windowInit(int* argc, char** argv);   // glutInit and the display mode
bool windowTryGameMode(const char* modeString);  // true when the mode was entered
void windowCreate(int width, int height, const char* title);
void windowSetTitle(const char* title);
int windowModeWidth();    // size of the last requested game-mode string
int windowModeHeight();
void windowHideCursor();
// The window side knows nothing of the engine: callbacks come as arguments.
using KeyCallback = void (*)(unsigned char key, int x, int y);
using MotionCallback = void (*)(int x, int y);
using FrameCallback = void (*)();
void windowRegisterInput(KeyCallback keyUp, MotionCallback motion);  // also passive motion
void windowRegisterFrame(FrameCallback frame, KeyCallback keyDown);   // display + idle, key down
void windowSwapBuffers();
void windowPumpEvents();      // dispatch pending events, never draws
void windowLeaveGameMode();
void windowMainLoop();
void windowWarpPointer(int x, int y);  // screen coordinates
