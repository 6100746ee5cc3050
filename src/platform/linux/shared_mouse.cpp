// Linux mouse look: pointer motion since the previous event turns the camera,
// one degree per eight pixels, without re-centring the pointer.
#include "platform/platform.h"
#include "demo/demo.h"
#include <cstdint>

void platformMouseMotion(int x, int y) {
  static int64_t previousX = 0, previousY = 0;
  Camera.yaw = float(Camera.yaw + double(int64_t(x) - previousX) / 8.0);
  Camera.pitch = float(Camera.pitch + double(int64_t(y) - previousY) / 8.0);
  previousX = x;
  previousY = y;
}
