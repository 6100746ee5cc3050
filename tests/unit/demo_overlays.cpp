// Overlays and the fade without drawing: gliding and arrival times, what
// define, move and hide leave in the table, and the fade steps.
#include "demo/demo.h"
#include "render/render.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

namespace {
struct Arrival {
  int xFrame = -1, yFrame = -1;   // first frame after which the coordinate stays within a step of its target
};

// Glides a sprite frame by frame and notes when each coordinate has arrived for good.
Arrival glideUntilSettled(OverlaySprite s, double rate, int frames, OverlaySprite* last = nullptr) {
  Arrival a;
  const double step = s.speed / rate;
  for (int frame = 1; frame <= frames; ++frame) {
    glideOverlay(s, rate);
    bool xIn = std::fabs(s.x - s.targetX) <= step * 1.01, yIn = std::fabs(s.y - s.targetY) <= step * 1.01;
    if (!xIn) a.xFrame = -1;
    else if (a.xFrame < 0) a.xFrame = frame;
    if (!yIn) a.yFrame = -1;
    else if (a.yFrame < 0) a.yFrame = frame;
  }
  if (last) *last = s;
  return a;
}

OverlaySprite sprite(float x, float y, float tx, float ty, float speed) {
  OverlaySprite s{};
  s.x = x, s.y = y, s.targetX = tx, s.targetY = ty, s.speed = speed;
  return s;
}
}  // namespace

TEST(OverlayGlide, ArrivesAfterDistanceOverSpeedSeconds) {
  struct Case {
    const char* what;
    OverlaySprite s;
    double rate;
    double xSeconds, ySeconds;   // travel time of each axis
  } cases[] = {
      {"opening logo slides in diagonally", sprite(-1, -1, 0, 0, 0.2f), 40, 5, 5},
      {"first strip picture", sprite(1.0f, 0.82f, -1, 0.82f, 0.2f), 40, 10, 0},
      {"last strip picture", sprite(3.24f, 0.72f, -1, 0.72f, 0.2f), 40, 21.2, 0},
      {"same trip at a higher frame rate", sprite(3.24f, 0.72f, -1, 0.72f, 0.2f), 120, 21.2, 0},
      {"longer way arrives later", sprite(0, 0, 1, 0.5f, 0.25f), 50, 4, 2},
      {"downwards and left", sprite(0.5f, 0, 0, 0.4f, 0.1f), 40, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OverlaySprite end;
    int frames = int(30 * c.rate);
    Arrival a = glideUntilSettled(c.s, c.rate, frames, &end);
    ASSERT_GE(a.xFrame, 0);
    ASSERT_GE(a.yFrame, 0);
    // Arrival within a frame or two of the ideal time (the last step may land either side).
    EXPECT_NEAR(a.xFrame / c.rate, c.xSeconds, 2.5 / c.rate);
    EXPECT_NEAR(a.yFrame / c.rate, c.ySeconds, 2.5 / c.rate);
    if (c.ySeconds == 0) EXPECT_EQ(end.y, c.s.y);   // a target level with the sprite leaves y alone
  }
}

TEST(OverlayGlide, BothCoordinatesOfTheLogoArriveTogether) {
  Arrival a = glideUntilSettled(sprite(-1, -1, 0, 0, 0.2f), 40, 400);
  EXPECT_EQ(a.xFrame, a.yFrame);
}

TEST(OverlayGlide, SlowSpeedsStayPut) {
  struct Case {
    float speed;
    bool moves;
  } cases[] = {{0, false}, {0.002f, false}, {-0.5f, false}, {0.0021f, true}};
  for (const Case& c : cases) {
    OverlaySprite s = sprite(0.3f, 0.4f, -1, 1, c.speed);
    for (int frame = 0; frame < 100; ++frame) glideOverlay(s, 40);
    EXPECT_EQ(s.x != 0.3f || s.y != 0.4f, c.moves) << c.speed;
  }
}

TEST(OverlayGlide, StepIsSpeedOverMeasuredRate) {
  OverlaySprite s = sprite(0, 0, 1, 1, 0.2f);
  glideOverlay(s, 40);
  EXPECT_FLOAT_EQ(s.x, 0.005f);
  EXPECT_FLOAT_EQ(s.y, 0.005f);
  glideOverlay(s, 10);
  EXPECT_FLOAT_EQ(s.x, 0.025f);
}

struct OverlayTableTest : ::testing::Test {
  DataSandbox sandbox{"overlays"};   // the registry finds no pictures here
};

TEST_F(OverlayTableTest, DefineSetsEverythingAndStopsGliding) {
  moveOverlay(300, 5, 5, 1);
  uint32_t texture = defineOverlay(300, 0.1f, 0.2f, 0.3f, 0.4f, "nincs.tga", 0.5f, 0.6f, 0.7f, 0.8f);
  const OverlayEntry& e = OverlayTable[300];
  EXPECT_EQ(e.visible, 1);
  EXPECT_EQ(uint32_t(e.textureId), texture);
  EXPECT_EQ(e.sprite.x, 0.1f);
  EXPECT_EQ(e.sprite.y, 0.2f);
  EXPECT_EQ(e.sprite.width, 0.3f);
  EXPECT_EQ(e.sprite.height, 0.4f);
  EXPECT_EQ(e.sprite.red, 0.5f);
  EXPECT_EQ(e.sprite.green, 0.6f);
  EXPECT_EQ(e.sprite.blue, 0.7f);
  EXPECT_EQ(e.sprite.alpha, 0.8f);
  EXPECT_EQ(e.sprite.targetX, 0.1f);
  EXPECT_EQ(e.sprite.targetY, 0.2f);
  EXPECT_EQ(e.sprite.speed, 0.0f);
}

TEST_F(OverlayTableTest, MoveSetsTheTargetButNotThePosition) {
  defineOverlay(301, 3.24f, 0.82f, 0.24f, 0.18f, "ef_9.tga", 1, 1, 1, 1);
  moveOverlay(301, -1, 0.82f, 0.2f);
  const OverlaySprite& s = OverlayTable[301].sprite;
  EXPECT_EQ(s.x, 3.24f);
  EXPECT_EQ(s.targetX, -1.0f);
  EXPECT_EQ(s.targetY, 0.82f);
  EXPECT_EQ(s.speed, 0.2f);
}

TEST_F(OverlayTableTest, HiddenThenRedefinedShowsAtTheNewPlaceAtOnce) {
  defineOverlay(302, -1, -1, 1, 1, "elogo.tga", 1, 1, 1, 1);
  moveOverlay(302, 0, 0, 0.2f);
  OverlayTable[302].sprite.x = -0.5f;   // half way there
  hideOverlay(302);
  EXPECT_EQ(OverlayTable[302].visible, 0);
  EXPECT_EQ(OverlayTable[302].sprite.x, -0.5f);   // the record stays
  defineOverlay(302, 0.25f, 0.25f, 1, 1, "elogo.tga", 1, 1, 1, 1);
  OverlaySprite s = OverlayTable[302].sprite;
  glideOverlay(s, 40);
  EXPECT_EQ(OverlayTable[302].visible, 1);
  EXPECT_EQ(s.x, 0.25f);
  EXPECT_EQ(s.y, 0.25f);
}

TEST_F(OverlayTableTest, IdsPastTheTableAreIgnored) {
  OverlayEntry before = OverlayTable[OverlayCount - 1];
  for (unsigned id : {unsigned(OverlayCount), 70000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(defineOverlay(id, 1, 2, 3, 4, "x.tga", 1, 1, 1, 1), 0u);
    moveOverlay(id, 1, 1, 1);
    hideOverlay(id);
  }
  EXPECT_EQ(std::memcmp(&before, &OverlayTable[OverlayCount - 1], sizeof before), 0);
}

namespace {
struct FadeCase {
  const char* what;
  float current[3], target[3];
  double rate;
  int frames;
  float expected[3];
  double tolerance;
};
}  // namespace

TEST(Fade, MovesEachChannelTowardsItsTarget) {
  FadeCase cases[] = {
      {"one frame to black", {1, 1, 1}, {0, 0, 0}, 40, 1, {0.995f, 0.995f, 0.995f}, 1e-6},
      {"five seconds to black", {1, 1, 1}, {0, 0, 0}, 40, 200, {0, 0, 0}, 0.0051},
      {"five seconds to white", {0, 0, 0}, {1, 1, 1}, 40, 200, {1, 1, 1}, 0.0051},
      {"channels apart", {0, 1, 0.5f}, {1, 0, 0.5f}, 40, 100, {0.5f, 0.5f, 0.5f}, 1e-4},
      {"slow frames take big steps", {1, 1, 1}, {0, 0, 0}, 15, 1, {1 - 0.2f / 15, 1 - 0.2f / 15, 1 - 0.2f / 15}, 1e-6},
      {"at rest", {1, 1, 1}, {1, 1, 1}, 40, 50, {1, 1, 1}, 0},
      // Within a step below the target: up one step and straight back down,
      // every frame, so the value stays where it is.
      {"just below, one frame", {0.999f, 0.5f, 0.0002f}, {1, 0.5004f, 0.0004f}, 40, 1, {0.999f, 0.5f, 0.0002f}, 1e-6},
      {"just below, two frames", {0.999f, 0.5f, 0.0002f}, {1, 0.5004f, 0.0004f}, 40, 2, {0.999f, 0.5f, 0.0002f}, 1e-6},
      // Within a step above: one step down past the target, then up and down
      // again each frame, so it settles one step below.
      {"just above, two frames", {0.001f, 0.5004f, 1}, {0, 0.5f, 0.999f}, 40, 2, {-0.004f, 0.4954f, 0.995f}, 1e-6},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 3; ++i) FadeTint.current[i] = c.current[i], FadeTint.target[i] = c.target[i];
    FrameClock.clampedRate = c.rate;
    for (int frame = 0; frame < c.frames; ++frame) stepFade();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(FadeTint.current[i], c.expected[i], c.tolerance) << i;
  }
  FrameClock.clampedRate = 40;
}

TEST(Fade, StaysWithinOneStepOnceThere) {
  FrameClock.clampedRate = 40;
  fadeTo(0, 0, 0);
  FadeTint.current[0] = FadeTint.current[1] = FadeTint.current[2] = 1;
  for (int frame = 0; frame < 200; ++frame) stepFade();
  for (int frame = 0; frame < 300; ++frame) {
    stepFade();
    for (int i = 0; i < 3; ++i) ASSERT_LE(std::fabs(FadeTint.current[i]), 0.005f + 1e-6) << frame;
  }
  snapFade(1, 1, 1);
}

TEST(Fade, FadeToSetsTheTargetAndSnapSetsBoth) {
  snapFade(1, 1, 1);
  fadeTo(0, 0, 0);
  EXPECT_EQ(FadeTint.target[1], 0.0f);
  EXPECT_EQ(FadeTint.current[1], 1.0f);
  snapFade(1, 1, 1);
  EXPECT_EQ(FadeTint.target[2], 1.0f);
  EXPECT_EQ(FadeTint.current[2], 1.0f);
}
