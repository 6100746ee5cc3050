// The timeline without a window: holds on a fake clock, the ring and orbit
// animations, and the whole script walked step by step with its order, the
// state at every hold and the total hold time.
#include "demo/demo.h"
#include "assets/assets.h"
#include "render/render.h"
#include "shell/shell.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A millisecond clock like the Linux time base, moved only by the frames.
int64_t fakeMilliseconds = 0;
int64_t tickMilliseconds = 1;
float fakeClock() { return float(double(fakeMilliseconds) / 1000.0); }

std::string events;
void recordAction() { events += 'A'; }
void recordFrame() {
  events += 'F';
  fakeMilliseconds += tickMilliseconds;
}

struct SeamGuard {
  float (*clock)() = demoClock;
  void (*frame)() = demoFrame;
  ~SeamGuard() {
    demoClock = clock;
    demoFrame = frame;
  }
};

struct TimelineTest : ::testing::Test {
  SeamGuard seam;
  void SetUp() override {
    fakeMilliseconds = 0;
    tickMilliseconds = 1;
    events.clear();
    demoClock = fakeClock;
    demoFrame = recordFrame;
    Camera = CameraRecord{};
    FrameClock.clampedRate = 40;
    FrameClock.measuredRate = 40;
    snapFade(1, 1, 1);
  }
};
}  // namespace

TEST_F(TimelineTest, HoldDrawsFramesUntilItsTimeHasPassed) {
  struct Case {
    float seconds;
    int64_t tick;
    int frames;
  } cases[] = {
      {1, 250, 4}, {1, 300, 4}, {0.2f, 100, 2}, {6, 25, 240},
      {0, 100, 1},     // even an empty hold draws its frame
      {0.2f, 1000, 1}, // a frame longer than the hold
  };
  for (const Case& c : cases) {
    fakeMilliseconds = 0;
    tickMilliseconds = c.tick;
    events.clear();
    holdFor(c.seconds, false, nullptr);
    EXPECT_EQ(events, std::string(size_t(c.frames), 'F')) << c.seconds << " s at " << c.tick << " ms";
  }
}

TEST_F(TimelineTest, HoldRunsActionThenCameraThenFrame) {
  tickMilliseconds = 500;
  setCameraShot(10, 0, 0, 0, 0, 0, -1, 1);   // a cut: the first camera update jumps
  double positionAtFirstFrame = 0;
  static double* seen;
  seen = &positionAtFirstFrame;
  demoFrame = [] {
    if (events.size() == 1) *seen = Camera.position[0];
    recordFrame();
  };
  holdFor(1, true, recordAction);
  EXPECT_EQ(events, "AFAF");
  EXPECT_EQ(positionAtFirstFrame, -10.0);

  events.clear();
  Camera = CameraRecord{};
  setCameraShot(10, 0, 0, 0, 0, 0, -1, 1);
  holdFor(1, false, recordAction);
  EXPECT_EQ(positionAtFirstFrame, 0.0);   // without the camera flag nothing moves
  EXPECT_EQ(Camera.stepLimit, -1.0);
}

TEST(RingAnimation, StartsFromTheFixedPhases) {
  TimelineAnimation = TimelineAnimationRecord{};
  TimelineAnimation.spin = 77;
  resetRingAnimation();
  const float phases[7] = {70, 140, 210, 280, 350, 60, 130};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(TimelineAnimation.ringPhase[i], phases[i]);
  EXPECT_EQ(TimelineAnimation.ringRate, 1.0f);
  EXPECT_EQ(TimelineAnimation.spin, 0.0f);
}

TEST(RingAnimation, EachRingStepsAtTheRateLeftByThePreviousOne) {
  struct Case {
    double f;
    float spinSpeed, increment;
  } cases[] = {{40, 20, 0.02f}, {40, 50, 0.01f}, {15, 50, 0.02f}, {2000, 50, 0.02f}};
  for (const Case& c : cases) {
    resetRingAnimation();
    TimelineAnimation.spinSpeed = c.spinSpeed;
    TimelineAnimation.rateIncrement = c.increment;
    const float phases[7] = {70, 140, 210, 280, 350, 60, 130};
    stepRings(c.f);
    for (int i = 0; i < 7; ++i)
      EXPECT_NEAR(TimelineAnimation.ringPhase[i], phases[i] + (1 + i * c.increment / c.f) / c.f, 1e-4) << i;
    EXPECT_NEAR(TimelineAnimation.ringRate, 1 + 7 * c.increment / c.f, 1e-6);
    EXPECT_NEAR(TimelineAnimation.spin, c.spinSpeed / c.f, 1e-5);
  }
}

TEST(RingAnimation, RateGrowsBySevenIncrementsPerSecond) {
  resetRingAnimation();
  TimelineAnimation.spinSpeed = 50;
  TimelineAnimation.rateIncrement = 0.02f;
  for (int frame = 0; frame < 40 * 6; ++frame) stepRings(40);
  EXPECT_NEAR(TimelineAnimation.ringRate, 1 + 7 * 0.02 * 6, 1e-4);
}

TEST(RingAnimation, RingPassingAFullTurnDropsAndJumpsInHeight) {
  // The fifth bobbing ring starts at 350: still below 360 after the first hold, over it
  // early in the second.
  resetRingAnimation();
  TimelineAnimation.spinSpeed = 20;
  TimelineAnimation.rateIncrement = 0.02f;
  for (int frame = 0; frame < 240; ++frame) stepRings(40);
  EXPECT_LT(TimelineAnimation.ringPhase[4], 360.0f);
  EXPECT_GT(TimelineAnimation.ringPhase[4], 355.0f);
  TimelineAnimation.spinSpeed = 50;
  float before = TimelineAnimation.ringPhase[4];
  int wrapFrame = -1;
  for (int frame = 0; frame < 240 && wrapFrame < 0; ++frame) {
    before = TimelineAnimation.ringPhase[4];
    stepRings(40);
    if (TimelineAnimation.ringPhase[4] < before) wrapFrame = frame;
  }
  ASSERT_GE(wrapFrame, 0);
  EXPECT_LT(wrapFrame, 120);                                      // within the first half of the hold
  EXPECT_NEAR(std::sin(before), std::sin(360.0), 0.05);             // about 0.96 up before the wrap
  EXPECT_NEAR(std::sin(TimelineAnimation.ringPhase[4]), 0, 0.15);   // about level after it
}

TEST(RingAnimation, WrapTakesTheStepOnceMoreAfterDroppingATurn) {
  resetRingAnimation();
  TimelineAnimation.spinSpeed = 0;
  TimelineAnimation.rateIncrement = 0;
  TimelineAnimation.ringRate = 2;
  TimelineAnimation.ringPhase[4] = 359.99f;
  stepRings(40);
  EXPECT_NEAR(TimelineAnimation.ringPhase[4], 359.99 + 2 * 0.05 - 360, 1e-4);
  EXPECT_NEAR(TimelineAnimation.ringPhase[0], 70 + 0.05, 1e-4);
}

TEST(OrbitAnimation, AngleWrapsWithOneExtraStep) {
  struct Case {
    float start;
    double f;
    float expected;
  } cases[] = {{0, 40, 0.5f}, {359.8f, 40, 0.8f}, {359.5f, 40, 360}, {100, 20, 101}, {359.9f, 15, 20.0f / 15 * 2 - 0.1f}};
  for (const Case& c : cases) {
    TimelineAnimation.orbitAngle = c.start;
    stepOrbit(c.f);
    EXPECT_NEAR(TimelineAnimation.orbitAngle, c.expected, 1e-4) << c.start;
  }
}

TEST(OrbitAnimation, CirclesTheAxisFacingIt) {
  FrameClock.clampedRate = 40;
  TimelineAnimation.orbitAngle = 0;
  for (int frame = 1; frame <= 40 * 27; ++frame) {
    orbitAnimation();
    if (frame % 97 != 0) continue;
    const double ex = -Camera.position[0], ey = -Camera.position[1], ez = Camera.position[2];
    EXPECT_NEAR(std::hypot(ex, ez), 43, 1e-3);
    EXPECT_NEAR(ey, 36, 1e-6);
    EXPECT_EQ(Camera.pitch, 2.0f);
    EXPECT_EQ(Camera.roll, 0.0f);
    // The yaw the camera is given is the one that faces the axis.
    const float given = Camera.yaw;
    Camera.lookPoint[0] = 0, Camera.lookPoint[1] = ey, Camera.lookPoint[2] = 0;
    computeViewAngles();
    // With pi taken as 3.14 a full turn measures about 360.5 of these degrees,
    // so the two may differ by a few tenths; a wrong direction would be far off.
    float difference = std::fmod(std::fabs(Camera.yaw - given), 360.0f);
    EXPECT_LT(std::min(difference, 360 - difference), 0.5f) << "frame " << frame;
  }
  // 20 degrees per second: 27 seconds is one and a half turns.
  EXPECT_NEAR(TimelineAnimation.orbitAngle, 180, 0.5);
}

// ---- The whole script ------------------------------------------------------------

namespace {
struct HoldSeen {
  int scene;
  float seconds;
  bool camera;
  void (*action)();
  int64_t elapsedMilliseconds;
  // State at the hold's first frame.
  double eye[3], look[3];
  float fadeTarget, fadeCurrent;
  int landscape;
  bool openingLogoShown, closingLogoShown, stripMoving;
  int emitters;
  double position[3];
  float spinSpeed, rateIncrement;
};

std::vector<HoldSeen>* holds;
bool firstFrameOfHold = false;

void snapshotFrame() {
  // The frame's own first action, so the fade moves as it does on screen.
  stepFade();
  if (firstFrameOfHold) {
    firstFrameOfHold = false;
    HoldSeen& h = holds->back();
    for (int i = 0; i < 3; ++i) {
      h.eye[i] = Camera.eyeTarget[i] * (i < 2 ? -1 : 1);
      h.look[i] = Camera.lookTarget[i];
      h.position[i] = Camera.position[i];
    }
    h.fadeTarget = FadeTint.target[0];
    h.fadeCurrent = FadeTint.current[0];
    h.landscape = landscapeEnabled;
    // On screen: visible and not fully transparent (the logos wait with alpha 0).
    const OverlayEntry& opening = OverlayTable[OverlayOpeningLogo];
    const OverlayEntry& closing = OverlayTable[OverlayClosingLogo];
    h.openingLogoShown = opening.visible == 1 && opening.sprite.alpha > 0;
    h.closingLogoShown = closing.visible == 1 && closing.sprite.alpha > 0;
    h.stripMoving = OverlayTable[OverlayStripFirst].sprite.speed > 0;
    h.emitters = 0;
    for (const ParticleEmitter& e : ParticleEmitters) h.emitters += e.kind != 0;
    h.spinSpeed = TimelineAnimation.spinSpeed;
    h.rateIncrement = TimelineAnimation.rateIncrement;
  }
  fakeMilliseconds += 1;
}

// The steps that reach outside the demo (models, skies) and the holds, one line per slot.
void describe(const ScriptStep& s, std::vector<std::string>& out) {
  char numbers[96];
  snprintf(numbers, sizeof numbers, " %g %g %g", s.v[0], s.v[1], s.v[2]);
  auto each = [&](const char* verb, const char* suffix) {
    for (int id = s.first; id <= s.last; ++id) out.push_back(verb + std::string(" ") + std::to_string(id) + suffix);
  };
  switch (s.op) {
    case OpScene: out.push_back("scene " + std::to_string(s.first)); break;
    case OpShowSlots: each("show", ""); break;
    case OpHideSlots: each("hide", ""); break;
    case OpPlaceSlots: each("place", numbers); break;
    case OpTurnSlot: each("turn", numbers); break;
    case OpSkyTexture: out.push_back(std::string("sky ") + s.name); break;
    case OpHold: out.push_back("hold"); break;
    default: break;
  }
}

std::vector<std::string> slots(const char* verb, std::initializer_list<int> ids) {
  std::vector<std::string> out;
  for (int id : ids) out.push_back(verb + std::string(" ") + std::to_string(id));
  return out;
}
std::vector<std::string> holdsOf(int count) { return std::vector<std::string>(size_t(count), "hold"); }
void append(std::vector<std::string>& to, const std::vector<std::string>& more) { to.insert(to.end(), more.begin(), more.end()); }
}  // namespace

TEST_F(TimelineTest, WholeScriptInOrderOnAFakeClock) {
  DataSandbox sandbox("timeline");   // no pictures: the overlays and skies find nothing
  std::memset(OverlayTable, 0, sizeof OverlayTable);
  std::memset(ParticleEmitters, 0, sizeof ParticleEmitters);
  // As the loading phase leaves things: logos defined off screen, landscape off.
  defineOverlay(OverlayOpeningLogo, -1, -1, 1, 1, "elogo.tga", 1, 1, 1, 0);
  defineOverlay(OverlayClosingLogo, -1, -1, 1, 1, "vlogo.tga", 1, 1, 1, 0);
  for (int k = 1; k <= StripPictureCount; ++k)
    defineOverlay(OverlayStripFirst + unsigned(k - 1), 1 + 0.28f * (k - 1), k % 2 ? 0.82f : 0.72f, 0.24f, 0.18f, "ef.tga",
                  1, 1, 1, 1);
  landscapeEnabled = 0;

  std::vector<HoldSeen> seen;
  holds = &seen;
  demoFrame = snapshotFrame;
  std::vector<std::string> trace;
  int scene = 0;
  for (int i = 0; i < TimelineStepCount; ++i) {
    const ScriptStep& step = TimelineScript[i];
    describe(step, trace);
    if (step.op == OpScene) scene = step.first;
    int64_t start = fakeMilliseconds;
    if (step.op == OpHold) {
      seen.push_back(HoldSeen{scene, step.v[0], step.camera, step.action});
      firstFrameOfHold = true;
    }
    performScriptStep(step);
    if (step.op == OpHold) seen.back().elapsedMilliseconds = fakeMilliseconds - start;
  }
  ASSERT_EQ(TimelineScript[TimelineStepCount - 1].op, OpHold);   // the shutdown follows the last hold

  // Total and per-scene hold time, as the fake clock measured it (1 ms frames:
  // each hold may overrun by a frame and a rounding of the float clock).
  const double sceneSeconds[7] = {0, 19, 12, 69, 41, 33.2, 14};
  double total = 0, perScene[7] = {};
  for (const HoldSeen& h : seen) {
    total += h.elapsedMilliseconds / 1000.0;
    perScene[h.scene] += h.elapsedMilliseconds / 1000.0;
  }
  const double slack = 0.002 * double(seen.size());
  EXPECT_GE(total, 188.2 - 1e-3);
  EXPECT_LE(total, 188.2 + slack);
  for (int s = 1; s <= 6; ++s) {
    EXPECT_GE(perScene[s], sceneSeconds[s] - 1e-3) << "scene " << s;
    EXPECT_LE(perScene[s], sceneSeconds[s] + slack) << "scene " << s;
  }
  // The one home of these times, which tools, tests and scripts read (the
  // recorder prints them): the script's own sums, scene by scene. This test
  // alone writes the numbers out.
  ASSERT_EQ(sceneCount(), 6);
  double start = 0;
  for (int s = 1; s <= 6; ++s) {
    EXPECT_NEAR(sceneStart(s), start, 1e-5) << "scene " << s;
    EXPECT_NEAR(sceneLength(s), sceneSeconds[s], 1e-5) << "scene " << s;
    start += sceneSeconds[s];
  }
  EXPECT_NEAR(timelineLength(), 188.2, 1e-5);
  EXPECT_EQ(sceneLength(0), 0.0);
  EXPECT_EQ(sceneLength(7), 0.0);
  EXPECT_EQ(sceneStart(7), 0.0);
  EXPECT_EQ(loadingFrameCount(), 15);
  // The slot and overlay numbers the script, the loading table and every
  // test use by name.
  const struct {
    const char* name;
    int value, intended;
  } numbers[] = {
      {"SlotGrass", SlotGrass, 1},          {"SlotNearGrass", SlotNearGrass, 2},
      {"SlotSkyFirst", SlotSkyFirst, 3},    {"SlotSkyLast", SlotSkyLast, 5},
      {"SlotGrassCompanion", SlotGrassCompanion, 6},
      {"SlotStatue", SlotStatue, 101},      {"SlotRainbow", SlotRainbow, 102},
      {"SlotSwirl", SlotSwirl, 103},        {"SlotOrbitCentre", SlotOrbitCentre, 104},
      {"SlotRingBase", SlotRingBase, 105},  {"SlotRingGroup", SlotRingGroup, 110},
      {"SlotStaticRing", SlotStaticRing, 111}, {"SlotFirstBobbingRing", SlotFirstBobbingRing, 112},
      {"SlotLastRing", SlotLastRing, 118},  {"SlotLargeStatue", SlotLargeStatue, 131},
      {"OverlayLoadingBackground", int(OverlayLoadingBackground), 100},
      {"OverlayProgressBar", int(OverlayProgressBar), 101},
      {"OverlayOpeningLogo", int(OverlayOpeningLogo), 110},
      {"OverlayClosingLogo", int(OverlayClosingLogo), 111},
      {"OverlayStripFirst", int(OverlayStripFirst), 201},
      {"StripPictureCount", StripPictureCount, 9},
  };
  for (const auto& n : numbers) EXPECT_EQ(n.value, n.intended) << n.name;

  // Every hold: its scene, length, camera flag, animation, the shot in force,
  // the fade target and the landscape switch.
  enum { None, Rings, Orbit };
  struct Expected {
    int scene;
    float seconds;
    bool camera;
    int action;
    float eye[3], look[3];
    float fade;
    int landscape;
  } expected[] = {
      {1, 2, true, None, {0.4f, 1.8f, -1.7f}, {0.4f, 1.8f, 0}, 1, 0},
      {1, 5, true, None, {-0.4f, 1.8f, -1.7f}, {-0.4f, 1.8f, 0}, 1, 0},
      {1, 4, true, None, {-0.58f, 1.2f, -1.5f}, {-0.4f, 1.8f, 0}, 1, 0},
      {1, 5, true, None, {0, 1.8f, -1.7f}, {0, 1.8f, 0}, 1, 0},
      {1, 3, true, None, {0, 1.7f, -1.8f}, {0, 1.8f, 0}, 1, 0},
      {2, 6, true, None, {-3, 2, -6}, {-3, 2, 0}, 1, 0},
      {2, 6, true, None, {-3, 2, -6}, {-3, 2, 0}, 0, 0},
      {3, 1, true, None, {260, 2, -262}, {264, 2, -280}, 0, 1},
      {3, 4, true, None, {260, 2, -262}, {264, 2, -280}, 1, 1},
      {3, 3, true, None, {260, 2, -260}, {256, 3, -256}, 1, 1},
      {3, 3, true, None, {260, 3, -256}, {256, 2, -256}, 1, 1},
      {3, 3, true, None, {256, 3, -260}, {256, 1, -256}, 1, 1},
      {3, 3, true, None, {260, 3, -264}, {256, 1, -256}, 1, 1},
      {3, 3, true, None, {252, 4, -264}, {256, 1, -256}, 1, 1},
      {3, 4, true, None, {250, 4, -266}, {256, 1, -256}, 1, 1},
      {3, 4, true, None, {252, 3, -264}, {256, 0, -256}, 1, 1},
      {3, 3, true, None, {260, 3, -264}, {256, 1, -256}, 1, 1},
      {3, 4, true, None, {256, 0.23f, -264}, {256, 1, -256}, 1, 1},
      {3, 4, true, None, {256.8f, 0.18f, -262.8f}, {256, 0.5f, -256}, 1, 1},
      {3, 4, true, None, {260, 0.18f, -263.6f}, {256, 0.5f, -256}, 1, 1},
      {3, 4, true, None, {264, 0.18f, -256}, {264, 0.5f, -256}, 1, 1},
      {3, 4, true, None, {256, 0.15f, -248}, {256, 1, -256}, 1, 1},
      {3, 4, true, None, {260, 0.15f, -248}, {256, 1, -256}, 1, 1},
      {3, 4, true, None, {252, 0.15f, -248}, {256, 1, -256}, 1, 1},
      {3, 4, true, None, {248, 0.15f, -248}, {256, 1, -256}, 1, 1},
      {3, 6, true, None, {256, 3, -250}, {256, 3, -256}, 1, 1},
      {4, 6, true, Rings, {252, 3.4f, -262}, {256, 3.4f, -256}, 1, 1},
      {4, 6, true, Rings, {260.8f, 1.6f, -260.8f}, {256, 1.7f, -256}, 1, 1},
      {4, 6, true, Rings, {257.2f, 1.7f, -263.2f}, {256, 1.7f, -256}, 1, 1},
      {4, 6, true, Rings, {263.2f, 1.4f, -261.2f}, {256, 1.8f, -256}, 1, 1},
      {4, 6, true, Rings, {261.6f, 1.3f, -261.6f}, {256, 1.5f, -256}, 1, 1},
      {4, 6, true, Rings, {257.6f, 1.3f, -263.2f}, {256, 1.5f, -256}, 1, 1},
      {4, 5, true, Rings, {257.6f, 1.3f, -263.2f}, {256, 1.5f, -256}, 0, 1},
      {5, 0.2f, true, None, {0, 0, 0}, {0, 0, 0}, 0, 1},
      {5, 27, false, Orbit, {0, 0, 0}, {0, 0, 0}, 1, 0},
      {5, 6, false, Orbit, {0, 0, 0}, {0, 0, 0}, 0, 0},
      {6, 8, true, None, {0, 0, 0}, {0, 0, 0}, 1, 0},
      {6, 6, true, None, {0, 0, 0}, {0, 0, 0}, 0, 0},
  };
  const int expectedCount = int(sizeof expected / sizeof expected[0]);
  ASSERT_EQ(int(seen.size()), expectedCount);
  for (int i = 0; i < expectedCount; ++i) {
    const Expected& e = expected[i];
    const HoldSeen& h = seen[size_t(i)];
    SCOPED_TRACE(testing::Message() << "hold " << i + 1 << " (scene " << e.scene << ")");
    EXPECT_EQ(h.scene, e.scene);
    EXPECT_FLOAT_EQ(h.seconds, e.seconds);
    EXPECT_EQ(h.camera, e.camera);
    EXPECT_EQ(h.action, e.action == Rings ? ringAnimation : e.action == Orbit ? orbitAnimation : nullptr);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(h.eye[k], e.eye[k], 1e-5) << k;
      EXPECT_NEAR(h.look[k], e.look[k], 1e-5) << k;
    }
    EXPECT_EQ(h.fadeTarget, e.fade);
    EXPECT_EQ(h.landscape, e.landscape);
    EXPECT_EQ(h.openingLogoShown, e.scene == 2);
    EXPECT_EQ(h.closingLogoShown, e.scene == 6);
    EXPECT_EQ(h.emitters, e.scene >= 5 && i > 33 ? 14 : 0);
  }

  // The cut into the landscape happens in the dark, then the picture snaps to
  // full brightness with the eye placed beside the rings.
  const HoldSeen& cut = seen[7];
  EXPECT_EQ(cut.position[0], -260.0);
  EXPECT_EQ(cut.position[1], -2.0);
  EXPECT_EQ(cut.position[2], -262.0);
  EXPECT_NEAR(cut.fadeCurrent, 0, 0.0051);
  EXPECT_EQ(seen[8].fadeCurrent, 1.0f);
  EXPECT_NEAR(-seen[8].position[0], 248, 0.05);
  // The closing logo shows half transparent over the whole screen.
  EXPECT_EQ(OverlayTable[OverlayClosingLogo].sprite.x, 0.0f);
  EXPECT_EQ(OverlayTable[OverlayClosingLogo].sprite.alpha, 0.5f);
  EXPECT_EQ(OverlayTable[OverlayClosingLogo].sprite.width, 1.0f);

  // The rings: speeds per hold, and the strip set moving after the first one.
  for (int i = 26; i <= 32; ++i) {
    EXPECT_EQ(seen[size_t(i)].spinSpeed, i == 26 ? 20.0f : 50.0f) << i;
    EXPECT_EQ(seen[size_t(i)].rateIncrement, i <= 29 ? 0.02f : 0.01f) << i;
    EXPECT_EQ(seen[size_t(i)].stripMoving, i > 26) << i;
  }
  for (int k = 1; k <= StripPictureCount; ++k) {
    const OverlaySprite& s = OverlayTable[OverlayStripFirst + unsigned(k - 1)].sprite;
    EXPECT_EQ(s.targetX, -1.0f) << k;
    EXPECT_EQ(s.targetY, k % 2 ? 0.82f : 0.72f) << k;
    EXPECT_EQ(s.speed, 0.2f) << k;
  }

  // The fountains: seven origins, two emitters each, 42 up.
  const float origins[7][2] = {{-32, 5.3f}, {30, 5.3f}, {-0.789f, -24.73f}, {18.5f, -15.5f},
                               {-22.8f, -15.4f}, {20.5f, 27.9f}, {-23.5f, 27.9f}};
  for (int index = 0; index < EmitterCount; ++index) {
    const ParticleEmitter& e = ParticleEmitters[index];
    if (index < 1 || index > 14) {
      EXPECT_EQ(e.kind, 0) << index;
      continue;
    }
    EXPECT_EQ(e.kind, 1) << index;
    EXPECT_EQ(e.origin[0], origins[(index - 1) / 2][0]) << index;
    EXPECT_EQ(e.origin[1], 42.0f) << index;
    EXPECT_EQ(e.origin[2], origins[(index - 1) / 2][1]) << index;
    EXPECT_EQ(e.spread[1], 6.7f);
    EXPECT_EQ(e.lifetime, 15.0f);
  }

  // Models and skies, in order between the scene marks and the holds.
  std::vector<std::string> want = {"scene 1"};
  append(want, slots("show", {101}));
  append(want, holdsOf(5));
  want.push_back("scene 2");
  append(want, holdsOf(2));
  want.push_back("scene 3");
  append(want, slots("hide", {101}));
  append(want, slots("show", {105, 110, 111, 112, 113, 114, 115, 116, 117, 118}));
  want.push_back("sky egbolt3.tga");
  for (int s = 101; s <= 118; ++s) want.push_back("place " + std::to_string(s) + " 256 0 -256");
  want.push_back("place 105 256 -0.45 -256");
  want.push_back("place 104 0 0 0");
  append(want, holdsOf(19));
  want.push_back("scene 4");
  append(want, slots("show", {102, 103}));
  want.push_back("place 102 240 0 -258");
  want.push_back("turn 102 0 270 0");
  append(want, holdsOf(7));
  want.push_back("scene 5");
  append(want, holdsOf(1));
  append(want, slots("hide", {105, 110, 111, 112, 113, 114, 115, 116, 117, 118}));
  want.push_back("sky egbolt2.tga");
  append(want, slots("hide", {102, 101, 103}));
  append(want, slots("show", {131}));
  want.push_back("place 131 0 43.8 0");
  want.push_back("turn 131 345 0 0");
  append(want, slots("show", {104}));
  append(want, holdsOf(2));
  want.push_back("scene 6");
  append(want, slots("hide", {131, 102, 103, 104}));
  want.push_back("sky egbolt.tga");
  append(want, holdsOf(2));
  EXPECT_EQ(trace, want);
}

// The loading phase keeps the pointer from turning the camera; the timeline's
// first frame already follows it.
TEST_F(TimelineTest, PointerTurnsTheCameraFromTheFirstFrameOn) {
  DataSandbox sandbox("timeline_pointer");
  std::memset(OverlayTable, 0, sizeof OverlayTable);
  std::memset(ParticleEmitters, 0, sizeof ParticleEmitters);
  ScreenSize = {800, 600};
  pointerTurnsCamera = false;   // as the loading phase leaves it
  tickMilliseconds = 1000;      // the whole script in a few hundred frames
  static float turnOnFirstFrame;
  static int framesSeen;
  turnOnFirstFrame = 0;
  framesSeen = 0;
  demoFrame = [] {
    if (framesSeen++ == 0) {
      // From the screen's centre, so that either target's rule (the motion
      // since the last event, or the distance from the held centre) reads the
      // second event as eight pixels: one degree.
      mouseMotion(400, 300);
      const float before = Camera.yaw;
      mouseMotion(408, 300);
      turnOnFirstFrame = Camera.yaw - before;
    }
    recordFrame();
  };
  runTimeline();
  EXPECT_GT(framesSeen, 100);
  EXPECT_NEAR(turnOnFirstFrame, 1.0f, 1e-4);
  EXPECT_TRUE(pointerTurnsCamera);
}

// A recorder's clock, for the tests below: whole frames at a fixed rate,
// moved only by the frames the script composes.
struct WholeFrames {
  static inline int fps = 1;
  static inline uint64_t composed = 0;
  static void start(int rate, uint64_t first) {
    fps = rate;
    composed = first;
    demoClock = [] { return float(double(composed) / fps); };
    demoFrame = [] { ++composed; };
  }
};

// The recorder counts the show's frames before it runs (to split a range and
// to know where the demo ends); the script itself, every step performed, must
// compose exactly as many on such a clock, at any rate.
TEST_F(TimelineTest, TheWholeScriptComposesTheFramesCountedForIt) {
  DataSandbox sandbox("timeline_frames");
  for (int fps : {2, 16, 30, 60, 144}) {
    SCOPED_TRACE(std::to_string(fps) + " frames per second");
    std::vector<uint64_t> holdStarts;
    // The timeline starts after the loading frames; its clock's float
    // rounding depends on that start, so the count starts there too.
    const uint64_t loading = uint64_t(loadingFrameCount());
    const uint64_t counted = walkTimelineFrames(
        fps, loading, [](int, uint64_t frame, void* data) { static_cast<std::vector<uint64_t>*>(data)->push_back(frame); },
        &holdStarts);
    WholeFrames::start(fps, loading);
    runTimeline();
    EXPECT_EQ(WholeFrames::composed, counted);
    // Every hold draws at least one frame, in order.
    ASSERT_FALSE(holdStarts.empty());
    for (size_t i = 1; i < holdStarts.size(); ++i) EXPECT_GT(holdStarts[i], holdStarts[i - 1]);
    EXPECT_EQ(showFrameCount(fps), counted);
    // The walk leaves the clock it borrowed as it was.
    float (*const before)() = demoClock;
    walkTimelineFrames(fps, 0, nullptr, nullptr);
    EXPECT_EQ(demoClock, before);
  }
}

// A video's chapters start where each scene's picture starts: the first
// frame of the first hold after the scene's mark, as the script composes it.
TEST_F(TimelineTest, EachScenesFirstFrameIsWhereTheScriptStartsItsFirstHold) {
  DataSandbox sandbox("timeline_scene_frames");
  for (int fps : {10, 30, 144}) {
    SCOPED_TRACE(std::to_string(fps) + " frames per second");
    WholeFrames::start(fps, uint64_t(loadingFrameCount()));
    std::vector<uint64_t> firstFrames;
    int marked = 0;
    for (int i = 0; i < TimelineStepCount; ++i) {
      const ScriptStep& step = TimelineScript[i];
      if (step.op == OpScene) marked = step.first;
      if (step.op == OpHold && marked > int(firstFrames.size())) firstFrames.push_back(WholeFrames::composed);
      performScriptStep(step);
    }
    ASSERT_EQ(int(firstFrames.size()), sceneCount());
    EXPECT_EQ(sceneFirstFrame(0, fps), 0u);
    for (int scene = 1; scene <= sceneCount(); ++scene)
      EXPECT_EQ(sceneFirstFrame(scene, fps), firstFrames[size_t(scene - 1)]) << "scene " << scene;
    EXPECT_EQ(sceneFirstFrame(sceneCount() + 1, fps), showFrameCount(fps));
  }
  // Every scene and the loading phase have a name of their own.
  std::vector<std::string> names;
  for (int scene = 0; scene <= sceneCount(); ++scene) names.push_back(sceneName(scene));
  EXPECT_EQ(names, (std::vector<std::string>{"Loading", "Opening", "Logo", "Landscape", "Rings", "Orbit", "Closing"}));
  EXPECT_STREQ(sceneName(sceneCount() + 1), "");
}
