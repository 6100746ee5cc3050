// Mouse look by each target's rule: Linux measures each event from the one
// before (the first from (0, 0)) and never moves the pointer; Windows holds
// the pointer at the screen centre, so an event there turns nothing. The
// shell's input callback applies the turn to the camera.
#include "shell/shell.h"
#include "demo/demo.h"
#include "platform/platform.h"
#include "targets/windows/pointer_centre.h"
#include <gtest/gtest.h>
#include <climits>

// The Linux rule remembers the previous event for the whole process; this is
// the only test of this program that moves the pointer, so its first event is
// the process's first.
TEST(PointerRules, LinuxTurnsByTheMotionSinceThePreviousEvent) {
  Camera = CameraRecord{};
  pointerTurnsCamera = true;
  ScreenSize = {800, 600};
  struct Step {
    int x, y;
    float yaw, pitch;   // the camera after the event
  } steps[] = {
      {40, 16, 5, 2},             // the first event: from (0, 0)
      {32, 24, 4, 3},             // one pixel is an eighth of a degree
      {32, 24, 4, 3},             // no motion, no turn
      {-4, 20, -0.5f, 2.5f},
      {INT_MIN, 20, -268435456.0f, 2.5f},
      {INT_MAX, 20, float(-268435456.0 + 4294967295.0 / 8), 2.5f},  // the difference needs 64 bits
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "(" << s.x << ", " << s.y << ")");
    mouseMotion(s.x, s.y);
    EXPECT_EQ(Camera.yaw, s.yaw);
    EXPECT_EQ(Camera.pitch, s.pitch);
  }
  EXPECT_EQ(Camera.roll, 0.0f);
  EXPECT_EQ(Camera.position[0], 0.0);
  Camera = CameraRecord{};
}

TEST(PointerRules, WindowsTurnsByTheDistanceFromTheCentre) {
  struct Case {
    int width, height, x, y;
    bool turns;
    double yaw, pitch;
  } cases[] = {
      {800, 600, 400, 300, false, 0, 0},   // at the centre: nothing changes, the pointer stays
      {801, 601, 400, 300, false, 0, 0},   // the centre rounds down
      {800, 600, 401, 300, true, 0.125, 0},
      {800, 600, 392, 316, true, -1, 2},
      {1024, 768, 0, 0, true, -64, -48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at (" << c.x << ", " << c.y << ")");
    PlatformPointerTurn turn{99, 99};
    EXPECT_EQ(centredPointerTurn(c.x, c.y, c.width, c.height, &turn), c.turns);
    if (c.turns) {
      EXPECT_EQ(turn.yaw, c.yaw);
      EXPECT_EQ(turn.pitch, c.pitch);
    }
  }
}
