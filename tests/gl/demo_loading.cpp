// The loading phase: with no data at all every step still runs, fifteen
// frames show the scrolling background and the growing bar, and the phase
// leaves the overlays, the scale and the landscape switch as the timeline
// expects; with a model file for every path each step loads its models into
// its slots at its scale and defines its overlays; pointer motion while it
// runs leaves the waiting camera alone.
#include "demo/demo.h"
#include "assets/assets.h"
#include "render/render.h"
#include "shell/shell.h"
#include "fixtures.h"
#include "gl_context.h"
#include "../unit/assets_fixtures.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {
// The loading phase on no overlays yet, each of its frames replaced by
// `frame` (which sees the state the frame would draw); the demo's own frame
// comes back afterwards.
std::function<void()> loadingFrame;
void runLoadingPhaseSeeing(std::function<void()> frame) {
  std::memset(OverlayTable, 0, sizeof OverlayTable);
  overlayIdsInUse = 0;
  loadingFrame = std::move(frame);
  void (*savedFrame)() = demoFrame;
  demoFrame = [] { loadingFrame(); };
  runLoadingPhase();
  demoFrame = savedFrame;
  loadingFrame = nullptr;
}

struct FrameSeen {
  float backgroundX, barWidth;
  int landscape;
  double loadScale;
  bool backgroundVisible, barVisible;
};
}  // namespace

TEST(LoadingPhase, RunsEveryStepWithoutDataAndDrawsFifteenFrames) {
  ASSERT_TRUE(ensureGlContext());
  DataSandbox sandbox("loading");   // an empty DATA tree
  landscapeEnabled = 1;
  Camera.position[0] = 5, Camera.yaw = 30, Camera.pitch = 10, Camera.roll = 3;
  std::vector<FrameSeen> seen;
  runLoadingPhaseSeeing([&] {
    seen.push_back({OverlayTable[OverlayLoadingBackground].sprite.x, OverlayTable[OverlayProgressBar].sprite.width,
                    landscapeEnabled, LoadScale, OverlayTable[OverlayLoadingBackground].visible == 1,
                    OverlayTable[OverlayProgressBar].visible == 1});
  });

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
  EXPECT_EQ(OverlayTable[OverlayProgressBar].sprite.width, 1.0f);
  EXPECT_EQ(OverlayTable[OverlayLoadingBackground].sprite.x, -2.0f);
  EXPECT_EQ(OverlayTable[OverlayLoadingBackground].visible, 0);
  EXPECT_EQ(OverlayTable[OverlayProgressBar].visible, 0);
  // Background three screens wide, the bar along the bottom.
  EXPECT_EQ(OverlayTable[OverlayLoadingBackground].sprite.width, 3.0f);
  EXPECT_EQ(OverlayTable[OverlayLoadingBackground].sprite.height, 1.0f);
  EXPECT_EQ(OverlayTable[OverlayProgressBar].sprite.y, 0.89f);
  EXPECT_EQ(OverlayTable[OverlayProgressBar].sprite.height, 0.04f);

  // The logos wait off screen, invisible by their alpha.
  for (unsigned id : {OverlayOpeningLogo, OverlayClosingLogo}) {
    const OverlayEntry& e = OverlayTable[id];
    EXPECT_EQ(e.visible, 1) << id;
    EXPECT_EQ(e.sprite.x, -1.0f) << id;
    EXPECT_EQ(e.sprite.y, -1.0f) << id;
    EXPECT_EQ(e.sprite.alpha, 0.0f) << id;
  }
  // The strip lines up right of the screen at two heights.
  for (int k = 1; k <= StripPictureCount; ++k) {
    const unsigned id = OverlayStripFirst + unsigned(k - 1);   // "ef_k.tga"
    const OverlaySprite& s = OverlayTable[id].sprite;
    EXPECT_NEAR(s.x, 1 + 0.28 * (k - 1), 1e-6) << k;
    EXPECT_EQ(s.y, k % 2 == 1 ? 0.82f : 0.72f) << k;
    EXPECT_EQ(s.width, 0.24f);
    EXPECT_EQ(s.height, 0.18f);
    EXPECT_EQ(s.speed, 0.0f);
    EXPECT_EQ(OverlayTable[id].visible, 1);
  }
  // Nothing on either side of the strip's ids.
  EXPECT_EQ(OverlayTable[OverlayStripFirst - 1].visible, 0);
  EXPECT_EQ(OverlayTable[OverlayStripFirst + StripPictureCount].visible, 0);
}

namespace {
// ---- Every step against the table of steps ----------------------------------

// The model files in the order of their first load; file i holds i + 1
// triangles, so a slot's triangle count names the file that went into it.
const char* const ModelFiles[14] = {"szobor",  "szivarvany", "nyalab", "harmadik", "korengeteg",
                                    "gyuruk",  "gyuru1",     "gyuru2", "gyuru3",   "gyuru4",
                                    "gyuru5",  "gyuru6",     "gyuru7", "gyuru8"};
const int SceneSlots[15] = {SlotStatue, SlotRainbow, SlotSwirl, SlotOrbitCentre, SlotRingBase, SlotRingGroup, SlotStaticRing, SlotFirstBobbingRing, SlotFirstBobbingRing + 1, SlotFirstBobbingRing + 2, SlotFirstBobbingRing + 3, SlotFirstBobbingRing + 4, SlotFirstBobbingRing + 5, SlotLastRing, SlotLargeStatue};

struct LoadSeen {
  std::string file;
  double scale;   // first vertex's x against the file's, which is 1
  bool visible;
};
struct OverlaySeen {
  std::string picture;
  float x, y, width, height, alpha;
  bool visible;
  // The table's decimals against the floats the script computed.
  bool operator==(const OverlaySeen& o) const {
    auto near = [](float a, float b) { return std::fabs(a - b) < 1e-6f; };
    return picture == o.picture && near(x, o.x) && near(y, o.y) && near(width, o.width) &&
           near(height, o.height) && near(alpha, o.alpha) && visible == o.visible;
  }
};
void PrintTo(const OverlaySeen& o, std::ostream* out) {
  *out << o.picture << " at (" << o.x << ", " << o.y << ") size " << o.width << " x " << o.height << " alpha "
       << o.alpha << (o.visible ? " shown" : " hidden");
}
struct StepSeen {
  std::map<int, LoadSeen> slots;          // loaded slots
  std::map<unsigned, OverlaySeen> overlays;  // overlays defined so far
};

StepSeen snapshot() {
  StepSeen seen;
  for (int slot : SceneSlots) {
    const ModelSlot& s = ModelStore.slots[slot];
    if (s.loaded != 1) continue;
    const MeshPart& part = ModelStore.parts[slot][1];
    const uint64_t triangles = part.lastTriangle - part.firstTriangle + 1;
    const std::string file = triangles >= 1 && triangles <= 14 ? ModelFiles[triangles - 1] : "?";
    seen.slots[slot] = {file, double(assets_test::vertexOf(part.firstTriangle, 0)[5]), s.visible != 0};
  }
  std::vector<unsigned> ids = {OverlayLoadingBackground, OverlayProgressBar, OverlayOpeningLogo, OverlayClosingLogo};
  for (unsigned k = 0; k < StripPictureCount; ++k) ids.push_back(OverlayStripFirst + k);
  for (unsigned id : ids) {
    const OverlayEntry& e = OverlayTable[id];
    if (e.textureId == 0) continue;   // never defined
    std::string picture = textureNamesById[e.textureId];
    picture = picture.substr(picture.rfind('/') + 1);
    const OverlaySprite& s = e.sprite;
    seen.overlays[id] = {picture, s.x, s.y, s.width, s.height, s.alpha, e.visible == 1};
  }
  return seen;
}

struct Load {
  int slot;
  const char* file;
  double scale;
};
struct Step {
  float offset, width;
  std::vector<Load> loads;
  std::map<unsigned, OverlaySeen> newOverlays;
};
}  // namespace

TEST(LoadingPhase, EachStepLoadsItsModelsAndDefinesItsOverlaysAsTheTableSays) {
  ASSERT_TRUE(ensureGlContext());
  DataSandbox sandbox("loading_steps");
  for (int i = 0; i < 14; ++i)
    writeFile(sandbox.data(std::string("glm/") + ModelFiles[i] + ".glm"), assets_test::glmPart({}, 3 * (i + 1)));
  const uint8_t buffersBefore = vertexBuffersAvailable;
  assets_test::resetStore(4096, {SlotStatue, SlotRainbow, SlotSwirl, SlotOrbitCentre, SlotRingBase, SlotRingGroup, SlotStaticRing, SlotFirstBobbingRing, SlotFirstBobbingRing + 1, SlotFirstBobbingRing + 2, SlotFirstBobbingRing + 3, SlotFirstBobbingRing + 4, SlotFirstBobbingRing + 5, SlotLastRing, SlotLargeStatue});
  std::vector<StepSeen> seen;
  runLoadingPhaseSeeing([&] { seen.push_back(snapshot()); });
  seen.push_back(snapshot());   // step 16 draws no frame: the state after the phase

  const float stripX[9] = {1.00f, 1.28f, 1.56f, 1.84f, 2.12f, 2.40f, 2.68f, 2.96f, 3.24f};
  std::map<unsigned, OverlaySeen> strips;
  for (unsigned k = 1; k <= 9; ++k)
    strips[OverlayStripFirst + k - 1] = {"ef_" + std::to_string(k) + ".tga", stripX[k - 1], k % 2 == 1 ? 0.82f : 0.72f, 0.24f, 0.18f, 1, true};
  const Step steps[16] = {
      {0, 0.08f, {{SlotStatue, "szobor", 1}, {SlotLargeStatue, "szobor", 3}}, {}},
      {-0.1f, 0.1f, {}, {{OverlayOpeningLogo, {"elogo.tga", -1, -1, 1, 1, 0, true}}}},
      {-0.2f, 0.17f, {}, {{OverlayClosingLogo, {"vlogo.tga", -1, -1, 1, 1, 0, true}}}},
      {-0.4f, 0.21f, {{SlotRainbow, "szivarvany", 1}}, {}},
      {-0.42f, 0.22f, {{SlotSwirl, "nyalab", 1}}, {}},
      {-1, 0.5f, {{SlotOrbitCentre, "harmadik", 1}}, {}},
      {-1.4f, 0.7f, {{SlotRingBase, "korengeteg", 1}}, {}},
      {-1.48f, 0.74f, {{SlotRingGroup, "gyuruk", 1}}, {}},
      {-1.54f, 0.77f, {{SlotStaticRing, "gyuru1", 1}}, {}},
      {-1.6f, 0.8f, {{SlotFirstBobbingRing, "gyuru2", 1}}, {}},
      {-1.68f, 0.84f, {{SlotFirstBobbingRing + 1, "gyuru3", 1}}, {}},
      {-1.76f, 0.88f, {{SlotFirstBobbingRing + 2, "gyuru4", 1}}, strips},
      {-1.82f, 0.91f, {{SlotFirstBobbingRing + 3, "gyuru5", 1}}, {}},
      {-1.88f, 0.94f, {{SlotFirstBobbingRing + 4, "gyuru6", 1}}, {}},
      {-1.92f, 0.96f, {{SlotFirstBobbingRing + 5, "gyuru7", 1}}, {}},
      {-2, 1, {{SlotLastRing, "gyuru8", 1}}, {}},
  };
  ASSERT_EQ(seen.size(), 16u);
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(testing::Message() << "step " << k + 1);
    const StepSeen& now = seen[size_t(k)];
    const StepSeen before = k > 0 ? seen[size_t(k - 1)] : StepSeen{};
    // The models this step loaded: into its slots, from its files, at its scale, hidden.
    std::map<int, LoadSeen> loaded;
    for (const auto& [slot, load] : now.slots)
      if (!before.slots.count(slot)) loaded[slot] = load;
    ASSERT_EQ(loaded.size(), steps[k].loads.size());
    for (const Load& expected : steps[k].loads) {
      SCOPED_TRACE(testing::Message() << "slot " << expected.slot);
      ASSERT_EQ(loaded.count(expected.slot), 1u);
      EXPECT_EQ(loaded[expected.slot].file, expected.file);
      EXPECT_EQ(loaded[expected.slot].scale, expected.scale);
      EXPECT_FALSE(loaded[expected.slot].visible);
    }
    // Its loading screen, set before its loads, and the overlays it defined.
    const bool last = k == 15;   // hidden at the end of the phase
    EXPECT_EQ(now.overlays.at(OverlayLoadingBackground), (OverlaySeen{"betoltk.tga", steps[k].offset, 0, 3, 1, 1, !last}));
    EXPECT_EQ(now.overlays.at(OverlayProgressBar), (OverlaySeen{"betoltcsik.tga", 0, 0.89f, steps[k].width, 0.04f, 1, !last}));
    std::map<unsigned, OverlaySeen> defined;
    for (const auto& [id, overlay] : now.overlays)
      if (id != OverlayLoadingBackground && id != OverlayProgressBar && !before.overlays.count(id)) defined[id] = overlay;
    EXPECT_EQ(defined, steps[k].newOverlays);
  }
  // Everything loaded is still hidden at the end, and the ring base stands where step 7 put it.
  for (const auto& [slot, load] : seen.back().slots) EXPECT_FALSE(load.visible) << slot;
  EXPECT_EQ(ModelStore.slots[SlotRingBase].position[1], -0.7f);
  EXPECT_EQ(LoadScale, 1.0);
  releasePool();
  vertexBuffersAvailable = buffersBefore;
}

// ---- Pointer motion while loading ---------------------------------------------------
TEST(LoadingPhase, PointerMotionLeavesTheWaitingCameraAtTheOriginLevel) {
  ASSERT_TRUE(ensureGlContext());
  DataSandbox sandbox("loading_pointer");
  ScreenSize = {800, 600};
  pointerTurnsCamera = true;
  Camera.position[1] = 2, Camera.yaw = 30, Camera.pitch = 10, Camera.roll = 3;
  std::vector<CameraRecord> cameras;
  int framesWithMotion = 0;
  // The frame pumps window events after its swap; here the pointer has moved
  // twice since the frame before.
  runLoadingPhaseSeeing([&] {
    ++framesWithMotion;
    mouseMotion(37 * framesWithMotion, 500 - 23 * framesWithMotion);
    mouseMotion(11 * framesWithMotion, 7 * framesWithMotion);
    cameras.push_back(Camera);
  });
  // Between the last loading step and the timeline's first frame.
  mouseMotion(3, 4);
  mouseMotion(640, 480);
  cameras.push_back(Camera);

  ASSERT_EQ(cameras.size(), 16u);
  for (size_t i = 0; i < cameras.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i + 1);
    EXPECT_EQ(cameras[i].yaw, 0.0f);
    EXPECT_EQ(cameras[i].pitch, 0.0f);
    EXPECT_EQ(cameras[i].roll, 0.0f);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(cameras[i].position[axis], 0.0) << axis;
  }
  pointerTurnsCamera = true;
}
