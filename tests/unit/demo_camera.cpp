// The camera: view angles aimed at the look point, the shot controller's cuts,
// limits and damping, direct placement, degree sines and the free flight keys.
#include "demo/demo.h"
#include "render/render.h"
#include "shell/shell.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

namespace {
// Degrees as the engine measures them: radians times 180 / 3.14.
double engineDegrees(double radians) { return radians * 180.0 / 3.14; }

// Each test starts from a default camera record, both frame rates at 40 and no keys held, because
// the shot controller scales its pull by the clamped rate and free flight reads keysDown.
struct CameraTest : ::testing::Test {
  void SetUp() override {
    Camera = CameraRecord{};
    FrameClock.clampedRate = 40;
    FrameClock.measuredRate = 40;
    std::memset(keysDown, 0, sizeof keysDown);
  }
  // Keys are cleared again on the way out so a later free-flight call elsewhere does not find keys
  // left held by these tests.
  void TearDown() override { std::memset(keysDown, 0, sizeof keysDown); }
};

// Sets the look point directly, without a shot, so computeViewAngles works from exactly this eye
// and look pair; the eye goes through placeCamera and so is stored in view form (-x, -y, z).
void aim(float ex, float ey, float ez, float lx, float ly, float lz) {
  placeCamera(ex, ey, ez);
  Camera.lookPoint[0] = lx, Camera.lookPoint[1] = ly, Camera.lookPoint[2] = lz;
  computeViewAngles();
}
}  // namespace

// Yaw 0 looks along +z and 90 along +x, and pitch grows when looking down, e.g. from (0,5,0) to
// (0,0,4) it is atan(5/4) in engine degrees, about 51.37.
TEST_F(CameraTest, ViewAnglesAimAtTheLookPoint) {
  struct Case {
    float eye[3], look[3];
    double yaw, pitch, tolerance;
  } cases[] = {
      {{0, 1.8f, -1.7f}, {0, 1.8f, 0}, 0, 0, 1e-4},
      {{-0.58f, 1.2f, -1.5f}, {-0.4f, 1.8f, 0}, 6.85, 338.33, 0.03},
      {{260, 2, -262}, {264, 2, -280}, 167.47, 0, 0.01},
      {{1, 0, 0}, {0, 0, 0}, 270, 0, 1e-4},
      {{0, 0, 0}, {3, 0, 0}, 90, 0, 1e-4},                                    // straight along +x
      {{0, 0, 0}, {-1, 0, 1}, 360 - engineDegrees(std::atan(1.0)), 0, 1e-3}, // ahead and to the left
      {{0, 0, 0}, {-1, 0, -1}, 180 + engineDegrees(std::atan(1.0)), 0, 1e-3},
      {{0, 5, 0}, {0, 0, 4}, 0, engineDegrees(std::atan(5.0 / 4)), 1e-3},   // below: small positive pitch
      // Straight up: no horizontal distance, no division; the upward branch gives 360.
      {{0, 0, 0}, {0, 5, 0}, 90, 360, 1e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "eye " << c.eye[0] << "," << c.eye[1] << "," << c.eye[2]);
    aim(c.eye[0], c.eye[1], c.eye[2], c.look[0], c.look[1], c.look[2]);
    EXPECT_NEAR(Camera.yaw, c.yaw, c.tolerance);
    EXPECT_NEAR(Camera.pitch, c.pitch, c.tolerance);
  }
}

// Damping is clamped into 0..1, e.g. 1.5 is stored as 1 and -0.2 as 0.
TEST_F(CameraTest, ShotStoresTheEyeInViewFormAndClampsDamping) {
  struct Case {
    float damping, stored;
  } cases[] = {{1.5f, 1}, {-0.2f, 0}, {0.98f, 0.98f}, {1, 1}, {0, 0}};
  for (const Case& c : cases) {
    setCameraShot(260, 2, -262, 264, 2, -280, 0.04f, c.damping);
    EXPECT_EQ(Camera.damping, double(c.stored)) << c.damping;
  }
  // The eye target is kept in view form, so eye (260, 2, -262) becomes (-260, -2, -262), while the
  // look target keeps the scene values as given.
  EXPECT_EQ(Camera.eyeTarget[0], -260.0);
  EXPECT_EQ(Camera.eyeTarget[1], -2.0);
  EXPECT_EQ(Camera.eyeTarget[2], -262.0);
  EXPECT_EQ(Camera.lookTarget[0], 264.0);
  EXPECT_EQ(Camera.lookTarget[2], -280.0);
  EXPECT_EQ(Camera.stepLimit, double(0.04f));
}

// A new shot changes only the targets, limit and damping; position, look point and velocity carry
// over so the camera keeps moving without a jump.
TEST_F(CameraTest, ShotKeepsTheMotionOfThePreviousShot) {
  placeCamera(1, 2, 3);
  Camera.eyeVelocity[0] = 0.01;
  Camera.lookPoint[1] = 7;
  setCameraShot(10, 10, 10, 0, 0, 0, 0.04f, 0.9f);
  EXPECT_EQ(Camera.position[0], -1.0);
  EXPECT_EQ(Camera.lookPoint[1], 7.0);
  EXPECT_EQ(Camera.eyeVelocity[0], 0.01);
}

// A step limit of -1 asks for a cut: the next update puts eye and look point on their targets,
// sets the limit to 0.01 for the glide that follows, and recomputes yaw and pitch.
TEST_F(CameraTest, CutJumpsToTheShotAndThenGlidesSlowly) {
  placeCamera(5, 5, 5);
  setCameraShot(260, 2, -262, 264, 2, -280, -1, 0.98f);
  updateCamera();
  EXPECT_EQ(Camera.position[0], -260.0);
  EXPECT_EQ(Camera.position[1], -2.0);
  EXPECT_EQ(Camera.position[2], -262.0);
  EXPECT_EQ(Camera.lookPoint[0], 264.0);
  EXPECT_EQ(Camera.lookPoint[1], 2.0);
  EXPECT_EQ(Camera.lookPoint[2], -280.0);
  EXPECT_EQ(Camera.stepLimit, 0.01);
  EXPECT_NEAR(Camera.yaw, 167.47, 0.01);
  EXPECT_EQ(Camera.pitch, 0.0f);
}

// With damping 0.5 the old x velocity of 0.005 adds 0.0025 after the jump, so x ends at -1 +
// 0.0025.
TEST_F(CameraTest, CutKeepsTheVelocityItHad) {
  Camera.eyeVelocity[0] = 0.005;
  setCameraShot(1, 0, 0, 0, 0, 0, -1, 0.5f);
  updateCamera();
  // The jump lands on the target, then the old velocity (damped) still applies.
  EXPECT_DOUBLE_EQ(Camera.position[0], -1.0 + 0.005 * 0.5);
}

// The second shot's positive limit replaces the pending cut, so the first update moves x from -5
// towards -100 by just the limit, 0.04.
TEST_F(CameraTest, ShotBeforeAnyUpdateCancelsTheCut) {
  placeCamera(5, 5, 5);
  setCameraShot(100, 0, 0, 0, 0, 0, -1, 1);
  setCameraShot(100, 0, 0, 0, 0, 0, 0.04f, 1);
  updateCamera();
  EXPECT_NEAR(Camera.position[0], -5.0 - 0.04, 1e-7);
  EXPECT_EQ(Camera.stepLimit, double(0.04f));
}

// The limit is per frame, not per second: at 15, 40 or 2000 frames a second each component still
// moves exactly the limit each frame.
TEST_F(CameraTest, StepIsLimitedPerFrameInEveryAxisAndDirection) {
  struct Case {
    float limit;
    double rate;
  } cases[] = {{0.04f, 40}, {0.0008f, 40}, {0.2f, 15}, {0.04f, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << " rate " << c.rate);
    Camera = CameraRecord{};
    FrameClock.clampedRate = c.rate;
    // Far targets on both sides: every component is held at the limit.
    setCameraShot(-500, 500, -500, 500, -500, 500, c.limit, 1);
    for (int frame = 1; frame <= 5; ++frame) {
      updateCamera();
      EXPECT_NEAR(Camera.position[0], frame * double(c.limit), 1e-9);   // eye x -500 is +500 in view form
      EXPECT_NEAR(Camera.position[1], -frame * double(c.limit), 1e-9);
      EXPECT_NEAR(Camera.position[2], -frame * double(c.limit), 1e-9);
      EXPECT_NEAR(Camera.lookPoint[0], frame * double(c.limit), 1e-9);
      EXPECT_NEAR(Camera.lookPoint[1], -frame * double(c.limit), 1e-9);
      EXPECT_NEAR(Camera.lookPoint[2], frame * double(c.limit), 1e-9);
    }
  }
}

// The first frame from rest moves a quarter of the distance per second divided by the rate, times
// damping, e.g. 1 / 40 / 4 * 0.98 at 40 frames is 0.006125 at rate 40 with damping 1.
TEST_F(CameraTest, PullIsPerSecondAndDampingPerFrame) {
  struct Case {
    double rate;
    float damping;
  } cases[] = {{40, 1}, {15, 1}, {40, 0.5f}, {100, 0.98f}};
  for (const Case& c : cases) {
    Camera = CameraRecord{};
    FrameClock.clampedRate = c.rate;
    setCameraShot(0, 0, 1, 0, 0, 0, 10, c.damping);   // one unit away, far below the limit
    updateCamera();
    EXPECT_NEAR(Camera.position[2], 1.0 / c.rate / 4 * c.damping, 1e-9) << c.rate << " " << c.damping;
  }
}

// Damping -0.2 is clamped to 0, which clears the velocity, so the eye stays at (1, 1, 1), stored
// as (-1, -1, 1).
TEST_F(CameraTest, ZeroDampingStopsTheCameraAtOnce) {
  placeCamera(1, 1, 1);
  Camera.eyeVelocity[0] = 0.3;
  setCameraShot(50, 50, 50, 0, 0, 0, 0.04f, -0.2f);
  updateCamera();
  EXPECT_EQ(Camera.position[0], -1.0);
  EXPECT_EQ(Camera.position[2], 1.0);
}

// 20000 frames at 40 a second is 500 seconds of damped pull, enough to settle within 1e-3; the
// angles are then compared with a direct aim from the target eye.
TEST_F(CameraTest, DampedShotSettlesOnTheTargetFacingTheLookPoint) {
  setCameraShot(260, 3, -264, 256, 1, -256, 0.04f, 0.98f);
  for (int frame = 0; frame < 20000; ++frame) updateCamera();
  EXPECT_NEAR(-Camera.position[0], 260, 1e-3);
  EXPECT_NEAR(-Camera.position[1], 3, 1e-3);
  EXPECT_NEAR(Camera.position[2], -264, 1e-3);
  float yaw = Camera.yaw, pitch = Camera.pitch;
  aim(260, 3, -264, 256, 1, -256);
  EXPECT_NEAR(yaw, Camera.yaw, 0.01);
  EXPECT_NEAR(pitch, Camera.pitch, 0.01);
}

// placeCamera touches only the position: angles and the shot's targets, such as eye target x of
// -1, are left as they were.
TEST_F(CameraTest, PlaceCameraSetsOnlyThePosition) {
  setCameraShot(1, 2, 3, 4, 5, 6, 0.1f, 0.9f);
  Camera.yaw = 12, Camera.pitch = 34;
  placeCamera(248, 2, -262);
  EXPECT_EQ(Camera.position[0], -248.0);
  EXPECT_EQ(Camera.position[1], -2.0);
  EXPECT_EQ(Camera.position[2], -262.0);
  EXPECT_EQ(Camera.yaw, 12.0f);
  EXPECT_EQ(Camera.pitch, 34.0f);
  EXPECT_EQ(Camera.eyeTarget[0], -1.0);
}

// sinDeg converts with pi taken as 3.14, so sinDeg(90) is sin(1.57), just under 1; whole turns are
// removed first, and 360 is compared only with itself.
TEST(DegreeSines, UsePiAsThreePointOneFourAndWrapWholeTurns) {
  EXPECT_EQ(sinDeg(90), float(std::sin(1.57)));
  EXPECT_LT(sinDeg(90), 1.0f);
  struct Case {
    float angle, sameAs;
  } cases[] = {{-270, 90}, {725, 5}, {-30, 330}, {360, 360}, {1080.5f, 0.5f}, {-720, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(cosDeg(c.angle), cosDeg(c.sameAs)) << c.angle;
    EXPECT_EQ(sinDeg(c.angle), sinDeg(c.sameAs)) << c.angle;
  }
}

// Infinities come back as NaN, and 1e30 still returns a finite value, so the turn reduction ends
// for any input.
TEST(DegreeSines, ReturnForAnglesNoTurnCanReduce) {
  // Subtracting whole turns never changes these; they must not hang the caller.
  EXPECT_TRUE(std::isnan(sinDeg(INFINITY)));
  EXPECT_TRUE(std::isnan(cosDeg(-INFINITY)));
  EXPECT_TRUE(std::isfinite(sinDeg(1e30f)));
  EXPECT_TRUE(std::isfinite(cosDeg(-1e30f)));
}

// Each call moves 0.1 along the view for w and s and sideways for a and d, upper or lower case
// alike; any other key, or none, leaves the eye still.
TEST_F(CameraTest, FreeFlightMovesTheEyeByTheKeysHeld) {
  // Eye movement in scene coordinates; position holds (-x, -y, z).
  struct Case {
    const char* keys;
    float yaw, pitch;
    double dx, dy, dz;
  } cases[] = {
      {"w", 0, 0, 0, 0, 0.1},       // yaw 0 looks along +z
      {"W", 90, 0, 0.1, 0, 0},      // yaw 90 along +x
      {"Ww", 0, 0, 0, 0, 0.1},      // both cases of a letter: one step
      {"s", 0, 0, 0, 0, -0.1},
      {"a", 0, 0, -0.1, 0, 0},
      {"D", 0, 0, 0.1, 0, 0},
      {"w", 0, 90, 0, -0.1, 0},     // looking straight down
      {"wd", 0, 0, 0.1, 0, 0.1},
      {"Q", 0, 0, 0, 0, 0},
      {"", 30, 10, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "keys '" << c.keys << "' yaw " << c.yaw << " pitch " << c.pitch);
    Camera = CameraRecord{};
    Camera.yaw = c.yaw, Camera.pitch = c.pitch;
    std::memset(keysDown, 0, sizeof keysDown);
    // keysDown is indexed by the character's byte value, so 'W' and 'w' are separate entries.
    for (const char* k = c.keys; *k; ++k) keysDown[uint8_t(*k)] = 1;
    freeFlightStep();
    // cos(1.57) is not quite 0: a sideways crumb of 8e-5 remains.
    EXPECT_NEAR(-Camera.position[0], c.dx, 1e-4);
    EXPECT_NEAR(-Camera.position[1], c.dy, 1e-4);
    EXPECT_NEAR(Camera.position[2], c.dz, 1e-4);
    EXPECT_EQ(Camera.yaw, c.yaw);   // sideways steps turn back afterwards
  }
}

// Yaw, pitch and roll are each brought into 0..360 by whole turns: 370 gives 10, -730 gives 350,
// while 360 and 0 stay as they are.
TEST_F(CameraTest, FreeFlightWrapsTheAnglesIntoOneTurn) {
  struct Case {
    float in, out;
  } cases[] = {{370, 10}, {-10, 350}, {725, 5}, {360, 360}, {0, 0}, {-730, 350}};
  for (const Case& c : cases) {
    Camera.yaw = c.in, Camera.pitch = c.in, Camera.roll = c.in;
    freeFlightStep();
    EXPECT_EQ(Camera.yaw, c.out) << c.in;
    EXPECT_EQ(Camera.pitch, c.out) << c.in;
    EXPECT_EQ(Camera.roll, c.out) << c.in;
  }
}
