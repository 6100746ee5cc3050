// Keyboard and mouse callbacks: a table of keys held down (read by free
// flight), "q" and Esc to quit, and mouse look through the platform's rule.
#include "shell/shell.h"
#include "platform/platform.h"

uint8_t keysDown[256];

void keyDown(unsigned char key, int, int) {
  keysDown[key] = 1;
  if (key == 'q' || key == 27) shutdownProgram();
}

void keyUp(unsigned char key, int, int) { keysDown[key] = 0; }

void mouseMotion(int x, int y) { platformMouseMotion(x, y); }
