// Keyboard and mouse callbacks: a table of keys held down (read by free
// flight), "q" and Esc to quit, and mouse look: the target's rule says how
// far a motion event turns the view, and the turn is applied here.
#include "shell/shell.h"
#include "demo/demo.h"
#include "platform/platform.h"

void keyDown(unsigned char key, int, int) {
  keysDown[key] = 1;
  if (key == 'q' || key == 27) shutdownProgram();
}

void keyUp(unsigned char key, int, int) { keysDown[key] = 0; }

void mouseMotion(int x, int y) {
  PlatformPointerTurn turn;
  // The rule runs for every event, so it keeps following the pointer (and on
  // targets that hold it, keeps it at the centre) even while the turn is dropped.
  if (!platformPointerTurn(x, y, ScreenSize.width, ScreenSize.height, &turn)) return;
  if (!pointerTurnsCamera) return;
  Camera.yaw = float(Camera.yaw + turn.yaw);
  Camera.pitch = float(Camera.pitch + turn.pitch);
}
