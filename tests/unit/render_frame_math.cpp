// The arithmetic of a frame without OpenGL: the frame clock and its first
// measurement, cut detection and the transition, glow capture thinning, the
// ring, the layer alphas, the rectangles of the post-process, the sky
// placement and what the model pass writes for each part.
#include <gtest/gtest.h>
#include "render/render.h"
#include "assets/assets.h"
#include "shell/shell.h"
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// A clock as a run starts. The tests read a measured rate of 40 until the first measurement, and a
// first measurement at frame 62.
FrameClockRecord freshClock() { return {60, 0, 0, 40, 40, 0}; }
// A post-process state at rest: outside a transition the tests expect a capture size of 8 and no
// pending cut.
FramePostState freshPost() { return {0, 0, 0, 0.0f, 8.0f, 0, {0, 0, 0}, double(1.9f)}; }

// One platform's time base. Times are in unitsPerSecond units. firstOffset stands in for the
// previous measurement time on the first measurement, and isUnset says whether lastMeasureTime
// still counts as never set.
struct ClockTarget {
  const char* name;
  double unitsPerSecond;
  double firstOffset;
  bool (*isUnset)(double);
};
// Linux seconds: any last time below 1 s is treated as unset, so the fresh clock's 0 is.
bool linuxUnset(double t) { return t < 1.0; }
// Windows milliseconds: only zero or a negative time is unset.
bool windowsUnset(double t) { return t <= 0.0; }
const ClockTarget Targets[] = {
    {"linux seconds", 1.0, 0.2, linuxUnset},
    {"windows milliseconds", 1000.0, 800.0, windowsUnset},
};

// Runs `frames` frames of the clock; time advances by `step` (target units)
// per frame from `start`. Returns the frame numbers (from 1) that measured.
std::vector<int> runClock(FrameClockRecord& clock, const ClockTarget& target, int frames, double start,
                          double step, double* now) {
  // Per frame, the order is count, measure if due, then clamp. isUnset is judged on
  // lastMeasureTime before frameClockMeasure overwrites it, so only the first measurement of a run
  // takes the offset path.
  std::vector<int> measured;
  for (int frame = 1; frame <= frames; ++frame) {
    *now = start + step * frame;
    // True only on the frames where a measurement is due, which is every interval plus two frames
    // with the tests' settings.
    if (frameClockCountFrame(clock)) {
      frameClockMeasure(clock, *now, target.unitsPerSecond, target.firstOffset,
                        target.isUnset(clock.lastMeasureTime));
      measured.push_back(frame);
    }
    // The clamp runs on every frame, measured or not, so clampedRate always follows the latest
    // measuredRate.
    frameClockClamp(clock);
  }
  return measured;
}
}  // namespace

TEST(FrameClock, FirstMeasurementUsesTheFixedOffset) {
  for (const ClockTarget& target : Targets) {
    FrameClockRecord clock = freshClock();
    // The run starts at 5000 target units, far from zero, so the first measurement's result can
    // come only from the offset and not from the time since the start.
    double now = 0;
    // 61 frames: the starting rate stays.
    std::vector<int> measured = runClock(clock, target, 61, 5000.0, 0.01 * target.unitsPerSecond, &now);
    EXPECT_TRUE(measured.empty()) << target.name;
    // With no measurement yet, the rate is still the fresh clock's 40.
    EXPECT_EQ(clock.measuredRate, 40.0) << target.name;
    // Frame 62 measures, but against "now minus the offset", whatever the real time.
    measured = runClock(clock, target, 1, now, 0.01 * target.unitsPerSecond, &now);
    ASSERT_EQ(measured.size(), 1u) << target.name;
    // 305 on Linux, 76.25 on Windows (up to the rounding of now - offset).
    EXPECT_NEAR(clock.measuredRate, 61.0 / (target.firstOffset / target.unitsPerSecond), 1e-6) << target.name;
    // The stored time is the real now, not now minus the offset, so the next interval is measured
    // from this frame.
    EXPECT_EQ(clock.lastMeasureTime, now) << target.name;
  }
}

TEST(FrameClock, LaterMeasurementsComeEverySixtyTwoFramesCountingSixtyOne) {
  for (const ClockTarget& target : Targets) {
    FrameClockRecord clock = freshClock();
    double now = 0;
    // Each frame takes 1/50 s: 62 frames take 1.24 s, counted as 61 frames.
    const double step = target.unitsPerSecond / 50.0;
    std::vector<int> measured = runClock(clock, target, 62 * 3, 100.0 * target.unitsPerSecond, step, &now);
    // The first measurement, at frame 62, takes the offset path. Each later one spans 62 frames of
    // 0.02 s, which is 1.24 s, and counts 61 frames: 61 / 1.24 is about 49.19, the rate left after
    // frame 186.
    EXPECT_EQ(measured, (std::vector<int>{62, 124, 186})) << target.name;
    EXPECT_NEAR(clock.measuredRate, 61.0 / 1.24, 1e-9) << target.name;
  }
}

// An interval of 2 is raised to 4, so measurements come every 6 frames counting 5. Frame 6 uses
// the 0.2 offset (25 frames/s). Frame 12 spans 6 × 0.1 = 0.6 s, giving 5 / 0.6 ≈ 8.33.
TEST(FrameClock, ShortIntervalIsRaisedAndUnchangedTimeKeepsTheRate) {
  FrameClockRecord clock = freshClock();
  clock.measureInterval = 2;
  double now = 0;
  std::vector<int> measured = runClock(clock, Targets[0], 12, 10.0, 0.1, &now);
  EXPECT_EQ(clock.measureInterval, 4u);
  EXPECT_EQ(measured, (std::vector<int>{6, 12}));
  EXPECT_NEAR(clock.measuredRate, 5.0 / 0.6, 1e-9);

  // A measurement at the very time of the previous one keeps the old rate.
  const double before = clock.measuredRate;
  // now equals lastMeasureTime here, so the elapsed time is zero. The old rate must survive rather
  // than become a division by zero.
  frameClockMeasure(clock, now, 1.0, 0.2, false);
  EXPECT_EQ(clock.measuredRate, before);
}

TEST(FrameClock, ClampedRateStaysWithinFifteenAndTwoThousand) {
  // Each pair is measured rate then expected clamped rate: below 15 becomes 15, above 2000 becomes
  // 2000, and the measured rate itself is left as it was.
  const double cases[][2] = {{10, 15}, {15, 15}, {40, 40}, {1999.5, 1999.5}, {5000, 2000}, {305, 305}};
  for (const auto& c : cases) {
    FrameClockRecord clock = freshClock();
    clock.measuredRate = c[0];
    frameClockClamp(clock);
    EXPECT_EQ(clock.clampedRate, c[1]) << c[0];
    EXPECT_EQ(clock.measuredRate, c[0]);
  }
}

TEST(FrameLook, DetailLevelFollowsTheMeasuredRate) {
  // The measured rate maps to detail level 0 up to and including 50, level 1 up to and including
  // 80, and level 2 above that.
  const double cases[][2] = {{40, 0}, {50, 0}, {50.5, 1}, {80, 1}, {80.1, 2}, {305, 2}};
  for (const auto& c : cases) {
    FrameClockRecord clock = freshClock();
    FramePostState post = freshPost();
    clock.measuredRate = c[0];
    // The camera at the origin matches a fresh previous camera, so no cut interferes with the
    // level.
    const double camera[3] = {0, 0, 0};
    const FrameLook look = planFrameLook(post, clock, camera);
    EXPECT_EQ(clock.detailLevel, c[1]) << c[0];
    EXPECT_FALSE(look.transition);
    EXPECT_EQ(look.layerAlpha, 1.0f);
    EXPECT_EQ(look.glowAlpha, 1.0f);
    EXPECT_EQ(post.captureSize, 8.0f);
  }
}

TEST(FrameLook, CutStartsASevenFrameTransition) {
  struct Case {
    const char* name;
    double jump[3];
    bool cut;
  } cases[] = {
      {"301 along x", {301, 0, 0}, true},
      {"-301 along z", {0, 0, -301}, true},
      {"exactly 300 along y", {0, 300, 0}, false},
      {"299.9 along every axis", {299.9, -299.9, 299.9}, false},
  };
  for (const Case& c : cases) {
    FrameClockRecord clock = freshClock();
    clock.measuredRate = 100;  // level 2 outside the transition
    FramePostState post = freshPost();
    double camera[3] = {10, 20, 30};
    planFrameLook(post, clock, camera);  // settles previousCamera on a far start
    planFrameLook(post, clock, camera);
    for (int axis = 0; axis < 3; ++axis) camera[axis] += c.jump[axis];

    std::vector<float> layerAlphas;
    std::vector<bool> transitions;
    // Nine frames after the jump. A cut gives seven transition frames: layer alpha 0.56 for three
    // and 0.7 for four, glow alpha 0.6, capture size 512 and detail level 0. Then come two normal
    // frames at level 2.
    for (int frame = 0; frame < 9; ++frame) {
      const FrameLook look = planFrameLook(post, clock, camera);
      layerAlphas.push_back(look.layerAlpha);
      transitions.push_back(look.transition);
      if (look.transition) {
        EXPECT_EQ(look.glowAlpha, 0.6f) << c.name;
        EXPECT_EQ(post.captureSize, 512.0f) << c.name;
        EXPECT_EQ(clock.detailLevel, 0) << c.name;
      } else {
        EXPECT_EQ(post.captureSize, 8.0f) << c.name;
        EXPECT_EQ(clock.detailLevel, 2) << c.name;
      }
    }
    if (c.cut) {
      EXPECT_EQ(layerAlphas, (std::vector<float>{0.56f, 0.56f, 0.56f, 0.7f, 0.7f, 0.7f, 0.7f, 1.0f, 1.0f})) << c.name;
      EXPECT_EQ(transitions, (std::vector<bool>{true, true, true, true, true, true, true, false, false})) << c.name;
    } else {
      EXPECT_EQ(transitions, std::vector<bool>(9, false)) << c.name;
    }
    // Whether or not there was a cut, the countdown is back at zero once the transition has run
    // out.
    EXPECT_EQ(post.cutCountdown, 0) << c.name;
  }
}

TEST(FrameLook, FirstFrameComparesWithTheOriginAndANewJumpRestarts) {
  FrameClockRecord clock = freshClock();
  FramePostState post = freshPost();
  double camera[3] = {0, 0, 400};
  EXPECT_TRUE(planFrameLook(post, clock, camera).transition) << "a start 400 from the origin is a cut";
  // Five of the seven transition frames have now run, including the one above.
  for (int frame = 0; frame < 4; ++frame) planFrameLook(post, clock, camera);
  camera[0] = -350;  // a second cut in the middle of the first transition
  int frames = 0;
  while (planFrameLook(post, clock, camera).transition) ++frames;
  EXPECT_EQ(frames, 7);
  // previousCamera takes each axis of the latest camera: x from the new jump and z from the first
  // one.
  EXPECT_FLOAT_EQ(post.previousCamera[0], -350.0f);
  EXPECT_FLOAT_EQ(post.previousCamera[2], 400.0f);
}

// Capture is due on every frame at level 0, on every third frame at level 1 and on every fourth
// frame at level 2. The count is kept in the post state, so each case starts from a fresh one.
TEST(GlowCapture, ThinnedOutAtHigherDetailLevels) {
  struct Case {
    uint8_t level;
    std::vector<bool> pattern;
  } cases[] = {
      {0, {true, true, true, true, true, true, true, true}},
      {1, {false, false, true, false, false, true, false, false}},
      {2, {false, false, false, true, false, false, false, true}},
  };
  for (const Case& c : cases) {
    FramePostState post = freshPost();
    std::vector<bool> got;
    for (size_t frame = 0; frame < c.pattern.size(); ++frame) got.push_back(glowCaptureDue(post, c.level));
    EXPECT_EQ(got, c.pattern) << int(c.level);
  }
}

// Up to four glow layers start at glowAlpha and drop by 0.17 per layer. The count stops before a
// layer that would fall to zero or below: 0.3 gives 0.3 and 0.13 only. Levels 1 and 2 change the
// fade: 0.75 rises to 1, making the first layer 0, and 0.2 rises to 0.7, making the first layer
// 0.3 and scaling the second by 0.7.
TEST(GlowLayers, AlphasPerLevelAndTransition) {
  struct Case {
    const char* name;
    uint8_t level;
    float glowAlpha;
    float fadeBefore;
    std::vector<float> alphas;
    float fadeAfter;
  } cases[] = {
      {"level 0", 0, 1.0f, 0.75f, {1.0f, 0.83f, 0.66f, 0.49f}, 0.75f},
      {"transition", 0, 0.6f, 0.75f, {0.6f, 0.43f, 0.26f, 0.09f}, 0.75f},
      {"level 1 after a capture", 1, 1.0f, 0.75f, {0.0f, 0.83f, 0.66f, 0.49f}, 1.0f},
      {"level 2 after a capture", 2, 1.0f, 0.75f, {0.0f, 0.83f, 0.66f, 0.49f}, 1.0f},
      {"level 2 from a low fade", 2, 1.0f, 0.2f, {0.3f, 0.83f * 0.7f, 0.66f, 0.49f}, 0.7f},
      {"weak start stops early", 0, 0.3f, 0.75f, {0.3f, 0.13f}, 0.75f},
  };
  for (const Case& c : cases) {
    FramePostState post = freshPost();
    post.glowFade = c.fadeBefore;
    float alphas[4] = {-1, -1, -1, -1};
    // The return value is the number of layers written; the -1 entries past it are left untouched
    // by the checks.
    const int layers = glowLayerAlphas(post, c.level, c.glowAlpha, alphas);
    ASSERT_EQ(layers, int(c.alphas.size())) << c.name;
    for (int i = 0; i < layers; ++i) EXPECT_NEAR(alphas[i], c.alphas[i], 1e-5) << c.name << " layer " << i;
    EXPECT_FLOAT_EQ(post.glowFade, c.fadeAfter) << c.name;
  }
}

TEST(GlowRing, AdvancesWithEveryCaptureAfterTheFirstAndEverySecondInATransition) {
  FramePostState post = freshPost();
  std::vector<int> indices;
  for (int frame = 0; frame < 7; ++frame) {
    advanceGlowRing(post, true, false);
    indices.push_back(post.glowRingIndex);
  }
  // The ring has five entries, 0 to 4. The first capture of a fresh state keeps index 0, and each
  // later capture moves one step, wrapping after 4.
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 0, 1}));

  indices.clear();
  for (int frame = 0; frame < 6; ++frame) {
    advanceGlowRing(post, true, true);
    indices.push_back(post.glowRingIndex);
  }
  // During a transition, the ring moves only on every second capture, so each index shows for two
  // frames.
  EXPECT_EQ(indices, (std::vector<int>{2, 2, 3, 3, 4, 4}));

  // Frames without a capture never move the ring.
  const uint8_t index = post.glowRingIndex;
  for (int frame = 0; frame < 3; ++frame) advanceGlowRing(post, false, false);
  EXPECT_EQ(post.glowRingIndex, index);
  advanceGlowRing(post, true, false);
  // The last index was 4, so the next ordinary capture wraps to 0.
  EXPECT_EQ(post.glowRingIndex, 0);
}

TEST(PostRectangles, CompositeFillsTheVirtualScreenWithTheSquare) {
  struct Case {
    int square;
    double enlarge;
  } cases[] = {{512, 0}, {512, 1.9}, {480, 0}, {480, 1.7 * 1.9}, {300, 0}};
  for (const Case& c : cases) {
    // The 512-pixel copy is stretched so that its square of S pixels covers the 640 × 480 virtual
    // screen. For S = 480, the 512 pixels span 640 × 512 / 480 ≈ 682.7 units across. enlarge
    // widens the quad by the same margin on every side.
    const QuadRect r = compositeRect(c.square, 512, c.enlarge);
    // The copy's S x S lower-left square lands exactly on the 640 x 480 screen.
    const double perPixelX = (r.right - r.left - 2 * c.enlarge) / 512.0;
    const double perPixelY = (r.bottom - r.top - 2 * c.enlarge) / 512.0;
    EXPECT_NEAR(r.left + c.enlarge, 0, 1e-4) << c.square;
    EXPECT_NEAR(r.bottom - c.enlarge, 480, 1e-4) << c.square;
    EXPECT_NEAR(perPixelX * c.square, 640, 1e-3) << c.square;
    EXPECT_NEAR(perPixelY * c.square, 480, 1e-3) << c.square;
  }
}

TEST(PostRectangles, GlowCaptureShrinksTheFrameToAboutBPixels) {
  struct Case {
    float b;
    int width, height;
  } cases[] = {{8, 800, 600}, {8, 1024, 768}, {8, 640, 480}, {512, 800, 600}, {512, 1024, 768}};
  for (const Case& c : cases) {
    // The rectangle is anchored at left 0 and bottom 512 in a 512-unit space. For b = 8 on an
    // 800-pixel window, its width is 8 × 512 / 800 = 5.12 units.
    const QuadRect r = glowCaptureRect(c.b, c.width, c.height, 512);
    // The capture pass maps 512 units over the window: convert back to pixels.
    const double widthPixels = (r.right - r.left) * c.width / 512.0;
    const double heightPixels = (r.bottom - r.top) * c.height / 512.0;
    EXPECT_NEAR(widthPixels, c.b, 0.01 * c.b) << c.b << " at " << c.width;
    EXPECT_NEAR(heightPixels, c.b, 0.01 * c.b) << c.b << " at " << c.width;
    EXPECT_EQ(r.left, 0.0f);
    EXPECT_EQ(r.bottom, 512.0f);
  }
}

TEST(RenderSquare, SmallerOfCopyEdgeAndScreenHeight) {
  // ScreenSize and ScreenCopySize are globals read by renderSquareEdge, so they are saved here and
  // restored at the end for the other tests.
  const ScreenSizeRecord saved = ScreenSize;
  const float savedCopy = ScreenCopySize;
  ScreenCopySize = 512;
  const int cases[][3] = {{800, 600, 512}, {640, 480, 480}, {1024, 768, 512}, {512, 512, 512}};
  for (const auto& c : cases) {
    ScreenSize = {c[0], c[1]};
    // The edge is the smaller of the copy size and the screen height: 480 at 640 × 480, and 512
    // wherever the height is at least 512.
    EXPECT_EQ(renderSquareEdge(), c[2]) << c[0] << "x" << c[1];
  }
  ScreenSize = saved;
  ScreenCopySize = savedCopy;
}

TEST(SkyPlacement, DomesFollowTheEye) {
  struct Case {
    double position[3];
    float pitch, yaw;
    float a, b, c;
  } cases[] = {
      {{1, 2, 3}, 0, 0, 2.0f, -2.0f, 1.0f},
      {{1, 2, 3}, 0, 90, float(3 - std::cos(1.57)), -2.0f, float(1 + 0.2 * std::sin(1.57))},
      {{-10, 5, 40}, 180, 0, float(40 - std::cos(3.14)), -5.0f, -10.0f},
  };
  for (const Case& c : cases) {
    float a, b, cc;
    skyPlacement(c.position, c.pitch, c.yaw, a, b, cc);
    EXPECT_NEAR(a, c.a, 1e-5);
    EXPECT_NEAR(b, c.b, 1e-6);
    EXPECT_NEAR(cc, c.c, 1e-5);
  }
  // pitch 180: cos(3.14) is about -1, so the dome moves the other way along z.
  float a, b, c;
  const double position[3] = {0, 0, 0};
  skyPlacement(position, 180, 0, a, b, c);
  EXPECT_NEAR(a, 1.0f, 1e-5);
}

// ---- What the model pass writes per part ---------------------------------------------------

namespace {
// A single slot of the global ModelStore. Its slot record and parts are copied aside in SetUp and
// back in TearDown, along with ModelDrawState, so other tests see them unchanged.
constexpr int TestSlot = 23990;

class PartDrawState : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(&savedSlot, &ModelStore.slots[TestSlot], sizeof savedSlot);
    std::memcpy(savedParts, ModelStore.parts[TestSlot], sizeof savedParts);
    savedState = ModelDrawState;
    ModelSlot& s = ModelStore.slots[TestSlot];
    s = ModelSlot{};
    s.loaded = 1;
    s.visible = 1;
    s.partCount = 3;
    s.position[0] = 1;
    s.position[1] = 2;
    s.position[2] = -3;
    // Parts are numbered from 1 here. Each starts fully transparent with base texture 10 plus its
    // number, so part 2 carries 12.
    for (int p = 1; p <= 3; ++p) ModelStore.parts[TestSlot][p] = MeshPart{0.0f, uint64_t(10 + p), 0, 0, 0};
  }
  void TearDown() override {
    std::memcpy(&ModelStore.slots[TestSlot], &savedSlot, sizeof savedSlot);
    std::memcpy(ModelStore.parts[TestSlot], savedParts, sizeof savedParts);
    ModelDrawState = savedState;
  }
  ModelSlot savedSlot;
  MeshPart savedParts[PartsPerSlot];
  ModelDrawStateRecord savedState;
};
}  // namespace

TEST_F(PartDrawState, BlendingStartsAboveTwoHundredths) {
  // Each row is part alpha, expected blend flag, expected blend alpha. Blending starts only above
  // 0.02; below that, the blend alpha written is 1.
  const float cases[][3] = {{0.0f, 0, 1.0f}, {0.02f, 0, 1.0f}, {0.021f, 1, 0.021f}, {0.5f, 1, 0.5f}, {1.0f, 1, 1.0f}};
  for (const auto& c : cases) {
    ModelStore.parts[TestSlot][1].alpha = c[0];
    writePartDrawState(TestSlot, 1);
    EXPECT_EQ(ModelDrawState.blendEnabled, uint8_t(c[1])) << c[0];
    EXPECT_EQ(ModelDrawState.blendAlpha, c[2]) << c[0];
  }
}

TEST_F(PartDrawState, PlacementTexturesAndBufferFlag) {
  ModelStore.slots[TestSlot].buffersReady = 257;  // only the low byte counts
  writePartDrawState(TestSlot, 2);
  EXPECT_EQ(ModelDrawState.currentSlot, TestSlot);
  EXPECT_EQ(ModelDrawState.currentPart, 2);
  EXPECT_EQ(ModelDrawState.slotHasBuffers, 1);
  EXPECT_EQ(ModelDrawState.baseTextureId, 12u);
  EXPECT_EQ(ModelDrawState.modelPosition[0], 1.0f);
  EXPECT_EQ(ModelDrawState.modelPosition[2], -3.0f);
  // Cel shading is on for both slot and part by default. Setting noCelShading on the slot clears
  // both.
  EXPECT_EQ(ModelDrawState.celShadeSlot, 1);
  EXPECT_EQ(ModelDrawState.celShadePart, 1);

  ModelStore.slots[TestSlot].noCelShading = 1;
  ModelStore.slots[TestSlot].buffersReady = 0;
  writePartDrawState(TestSlot, 2);
  EXPECT_EQ(ModelDrawState.slotHasBuffers, 0);
  EXPECT_EQ(ModelDrawState.celShadeSlot, 0);
  EXPECT_EQ(ModelDrawState.celShadePart, 0);
}

TEST_F(PartDrawState, SecondTextureTurnsOffCelShadingAndOutlinesTheRestOfTheSlot) {
  ModelStore.parts[TestSlot][1].detailTexture = 99;
  ModelDrawState.detailOutline = 0;  // as the frame sets it at the start of a slot
  // detailOutline is not reset by writePartDrawState between parts. Once part 1 has a second
  // texture, the outline stays on for parts 2 and 3, while cel shading and detail mode are off or
  // on only for part 1.
  std::vector<int> detailOutline, celShadePart, detailMode;
  for (int part = 1; part <= 3; ++part) {
    writePartDrawState(TestSlot, part);
    detailOutline.push_back(ModelDrawState.detailOutline);
    celShadePart.push_back(ModelDrawState.celShadePart);
    detailMode.push_back(ModelDrawState.detailMode);
    ModelDrawState.detailMode = 0;  // the frame resets it after each call
  }
  EXPECT_EQ(detailOutline, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(celShadePart, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(detailMode, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(ModelDrawState.detailTextureId, 99u) << "kept after the part that set it";

  // In a slot drawn without cel shading the second texture does not outline.
  ModelStore.slots[TestSlot].noCelShading = 1;
  ModelDrawState.detailOutline = 0;
  writePartDrawState(TestSlot, 1);
  EXPECT_EQ(ModelDrawState.detailOutline, 0);
  // Without cel shading, detail mode is still set for the part, but the outline is not.
  EXPECT_EQ(ModelDrawState.detailMode, 1);
}

TEST(OutlineWidth, NarrowsWithDistanceAndStopsBeyondThirty) {
  const float full = 2.15f;
  const struct {
    float d;
    int enabled;
    float width;
  } cases[] = {
      {0, 1, full},          {15, 1, full},          {15.01f, 1, full / 1.5f}, {18.75f, 1, full / 1.5f},
      {19, 1, full / 2.5f},  {25, 1, full / 2.5f},   {25.5f, 1, full / 4},     {30, 1, full / 4},
  };
  for (const auto& c : cases) {
    ModelDrawStateRecord st{};
    outlineForDistance(c.d, st);
    EXPECT_EQ(st.outlineEnabled, c.enabled) << c.d;
    EXPECT_FLOAT_EQ(st.outlineWidth, c.width) << c.d;
  }
  ModelDrawStateRecord st{};
  st.outlineWidth = 1.234f;
  // Past 30 the outline is turned off, and the width is not written at all.
  outlineForDistance(30.01f, st);
  EXPECT_EQ(st.outlineEnabled, 0);
  EXPECT_EQ(st.outlineWidth, 1.234f) << "unchanged beyond the outline distance";
}
