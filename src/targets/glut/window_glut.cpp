// GLUT window side for the four programs: display-mode negotiation, title,
// cursor, callbacks, swap and the per-frame event pump. The demo draws its own
// frames, so events are pumped after each swap; a redisplay requested while
// pumping must not draw a second frame, and closing the window ends the
// program the same way as Esc.
#include "platform/window.h"
#include "platform/gl_api.h"
#include <GL/freeglut.h>

namespace {
FrameCallback engineFrame = nullptr;
KeyCallback engineKeyDown = nullptr;
bool pumping = false;
bool gameModeEntered = false;

void displayTrampoline() {
  if (pumping || !engineFrame) return;
  engineFrame();
}

void closeTrampoline() {
  // Closing the window is the same request as Esc.
  if (engineKeyDown) engineKeyDown(27, 0, 0);
}
}  // namespace

void windowInit(int* argc, char** argv) {
#if defined(_WIN32)
  // freeglut for Windows takes a DISPLAY variable for the name of the device
  // to measure the screen with. Under wine that variable names the X display,
  // the measurement fails and full-screen windows get a nonsense size. A
  // Windows program has no use for it; the X side keeps its own copy.
  _putenv("DISPLAY=");
#endif
  glutInit(argc, argv);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
}

bool windowTryGameMode(const char* modeString) {
  glutGameModeString(modeString);
  if (!glutGameModeGet(GLUT_GAME_MODE_POSSIBLE)) return false;
  // Some window systems report a mode possible and then fail to enter it;
  // that counts as a refusal, or the program would run without a context.
  if (glutEnterGameMode() <= 0 || !glutGameModeGet(GLUT_GAME_MODE_ACTIVE)) return false;
  gameModeEntered = true;
  glutCloseFunc(closeTrampoline);
  return true;
}

void windowCreate(int width, int height, const char* title) {
  glutInitWindowSize(width, height);
  glutCreateWindow(title);
  glutCloseFunc(closeTrampoline);
}

void windowSetTitle(const char* title) { glutSetWindowTitle(title); }
int windowModeWidth() { return glutGameModeGet(GLUT_GAME_MODE_WIDTH); }
int windowModeHeight() { return glutGameModeGet(GLUT_GAME_MODE_HEIGHT); }
void windowHideCursor() { glutSetCursor(GLUT_CURSOR_NONE); }

void windowRegisterInput(KeyCallback keyUp, MotionCallback motion) {
  glutKeyboardUpFunc(keyUp);
  glutMotionFunc(motion);
  glutPassiveMotionFunc(motion);
}

void windowRegisterFrame(FrameCallback frame, KeyCallback keyDown) {
  engineFrame = frame;
  engineKeyDown = keyDown;
  glutDisplayFunc(displayTrampoline);
  glutIdleFunc(displayTrampoline);
  glutKeyboardFunc(keyDown);
}

void windowSwapBuffers() { glutSwapBuffers(); }

void windowPumpEvents() {
  pumping = true;
  glutMainLoopEvent();
  pumping = false;
}

void windowLeaveGameMode() {
  // The program is ending: the window's destruction at exit must not ask for
  // a second shutdown.
  engineKeyDown = nullptr;
  if (gameModeEntered) glutLeaveGameMode();
}

void windowMainLoop() { glutMainLoop(); }

void windowWarpPointer(int x, int y) { glutWarpPointer(x, y); }
