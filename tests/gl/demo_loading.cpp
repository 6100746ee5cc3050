// The loading phase with no data at all: every step still runs, fifteen
// frames show the scrolling background and the growing bar, and the phase
// leaves the overlays, the scale and the landscape switch as the timeline expects.
#include "demo/demo.h"
#include "assets/assets.h"
#include "render/render.h"
#include "fixtures.h"
#include "gl_context.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {
struct FrameSeen {
  float backgroundX, barWidth;
  int landscape;
  double loadScale;
  bool backgroundVisible, barVisible;
};
std::vector<FrameSeen>* frames;

void recordLoadingFrame() {
  frames->push_back({OverlayTable[100].sprite.x, OverlayTable[101].sprite.width, landscapeEnabled, LoadScale,
                     OverlayTable[100].visible == 1, OverlayTable[101].visible == 1});
}
}  // namespace

TEST(LoadingPhase, RunsEveryStepWithoutDataAndDrawsFifteenFrames) {
  ASSERT_TRUE(ensureGlContext());
  DataSandbox sandbox("loading");   // an empty DATA tree
  std::memset(OverlayTable, 0, sizeof OverlayTable);
  std::vector<FrameSeen> seen;
  frames = &seen;
  void (*savedFrame)() = demoFrame;
  demoFrame = recordLoadingFrame;
  landscapeEnabled = 1;
  Camera.position[0] = 5, Camera.yaw = 30, Camera.pitch = 10, Camera.roll = 3;

  runLoadingPhase();
  demoFrame = savedFrame;

  const float widths[15] = {0.08f, 0.1f, 0.17f, 0.21f, 0.22f, 0.5f, 0.7f, 0.74f,
                            0.77f, 0.8f, 0.84f, 0.88f, 0.91f, 0.94f, 0.96f};
  const float offsets[15] = {0, -0.1f, -0.2f, -0.4f, -0.42f, -1, -1.4f, -1.48f,
                             -1.54f, -1.6f, -1.68f, -1.76f, -1.82f, -1.88f, -1.92f};
  ASSERT_EQ(seen.size(), 15u);
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(testing::Message() << "frame of step " << i + 1);
    EXPECT_EQ(seen[size_t(i)].barWidth, widths[i]);
    EXPECT_EQ(seen[size_t(i)].backgroundX, offsets[i]);
    EXPECT_TRUE(seen[size_t(i)].backgroundVisible);
    EXPECT_TRUE(seen[size_t(i)].barVisible);
    // The landscape stays switched on over the empty terrain until its maps
    // are loaded, then off until the timeline wants it.
    EXPECT_EQ(seen[size_t(i)].landscape, i < 7 ? 1 : 0);
    EXPECT_EQ(seen[size_t(i)].loadScale, 1.0);
  }

  // The camera waits at the origin, level.
  EXPECT_EQ(Camera.position[0], 0.0);
  EXPECT_EQ(Camera.yaw, 0.0f);
  EXPECT_EQ(Camera.pitch, 0.0f);
  EXPECT_EQ(Camera.roll, 0.0f);
  EXPECT_EQ(LoadScale, 1.0);
  EXPECT_EQ(landscapeEnabled, 0);

  // The last step set the full bar, never shown; both loading overlays are hidden.
  EXPECT_EQ(OverlayTable[101].sprite.width, 1.0f);
  EXPECT_EQ(OverlayTable[100].sprite.x, -2.0f);
  EXPECT_EQ(OverlayTable[100].visible, 0);
  EXPECT_EQ(OverlayTable[101].visible, 0);
  // Background three screens wide, the bar along the bottom.
  EXPECT_EQ(OverlayTable[100].sprite.width, 3.0f);
  EXPECT_EQ(OverlayTable[100].sprite.height, 1.0f);
  EXPECT_EQ(OverlayTable[101].sprite.y, 0.89f);
  EXPECT_EQ(OverlayTable[101].sprite.height, 0.04f);

  // The logos wait off screen, invisible by their alpha.
  for (unsigned id : {110u, 111u}) {
    const OverlayEntry& e = OverlayTable[id];
    EXPECT_EQ(e.visible, 1) << id;
    EXPECT_EQ(e.sprite.x, -1.0f) << id;
    EXPECT_EQ(e.sprite.y, -1.0f) << id;
    EXPECT_EQ(e.sprite.alpha, 0.0f) << id;
  }
  // The strip lines up right of the screen at two heights.
  for (int k = 1; k <= 9; ++k) {
    const OverlaySprite& s = OverlayTable[200 + k].sprite;
    EXPECT_NEAR(s.x, 1 + 0.28 * (k - 1), 1e-6) << k;
    EXPECT_EQ(s.y, k % 2 == 1 ? 0.82f : 0.72f) << k;
    EXPECT_EQ(s.width, 0.24f);
    EXPECT_EQ(s.height, 0.18f);
    EXPECT_EQ(s.speed, 0.0f);
    EXPECT_EQ(OverlayTable[200 + k].visible, 1);
  }
  EXPECT_EQ(OverlayTable[200].visible, 0);
  EXPECT_EQ(OverlayTable[210].visible, 0);
}
