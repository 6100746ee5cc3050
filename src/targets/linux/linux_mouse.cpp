// Linux mouse look: the pointer is left where it is, and each event's motion
// since the previous one turns the view, one degree per eight pixels. The
// first event is measured from (0, 0).
#include "platform/platform.h"
#include <cstdint>

bool platformPointerTurn(int x, int y, int, int, PlatformPointerTurn* turn) {
  static int64_t previousX = 0, previousY = 0;
  turn->yaw = double(int64_t(x) - previousX) / 8.0;
  turn->pitch = double(int64_t(y) - previousY) / 8.0;
  previousX = x;
  previousY = y;
  return true;
}
