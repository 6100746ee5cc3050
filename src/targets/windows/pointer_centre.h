// Windows mouse look without the window system, so the rule can be checked on
// any machine: the pointer is held at the screen centre, so an event's
// distance from the centre is the whole motion, one degree per eight pixels.
#pragma once
#include "platform/platform.h"

// The turn for an event at (x, y); false for an event exactly at the centre
// (width / 2, height / 2), which turns nothing. After a turn the caller puts
// the pointer back at the centre.
inline bool centredPointerTurn(int x, int y, int screenWidth, int screenHeight, PlatformPointerTurn* turn) {
  const int dx = screenWidth / 2 - x, dy = screenHeight / 2 - y;
  if (dx == 0 && dy == 0) return false;
  turn->yaw = -double(dx) / 8;
  turn->pitch = -double(dy) / 8;
  return true;
}
