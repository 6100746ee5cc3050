// Whole frames on a real context (everything but the buffer swap): the state
// and matrix stacks a frame leaves, the glow ring and its captures, the cut
// transition, the fade, and which slots the model pass draws.
#include "render_scene.h"
#include <cstring>

namespace {
constexpr int Side = 512;  // the render square is the whole surface

class FrameDrawing : public RenderScene {
 protected:
  void SetUp() override {
    RenderScene::SetUp();
    prepare(Side);
    FrameClock = {60, 0, 0, 40, 40, 0};
    FramePost = {0, 0, 0, 0.0f, 8.0f, 0, {0, 0, 0}, double(1.9f)};
    // One quad filling the whole view, drawn plain with the given texture.
    writeQuad(0, -4, -4, 4, 4, -3, 0.5f);
    setBlockBox(0, -4, -4, -3, 4, 4, -3);
    ModelSlot& s = ModelStore.slots[SceneSlot];
    s.loaded = 1;
    s.visible = 1;
    s.partCount = 1;
    s.noCelShading = 1;
    ModelStore.parts[SceneSlot][1] = MeshPart{0.0f, WhiteTextureId, 0, 0, 1};
    // Only this scene is drawn: whatever earlier tests left visible (sky
    // domes, loading overlays) is hidden until the test ends.
    for (int slot = 0; slot < SlotCount; ++slot) {
      if (slot == SceneSlot || ModelStore.slots[slot].visible == 0) continue;
      hiddenSlots.push_back(slot);
      ModelStore.slots[slot].visible = 0;
    }
    for (int id = 0; id < OverlayCount; ++id) {
      if (OverlayTable[id].visible == 0) continue;
      hiddenOverlays.push_back(id);
      OverlayTable[id].visible = 0;
    }
  }
  void TearDown() override {
    for (int slot : hiddenSlots) ModelStore.slots[slot].visible = 1;
    for (int id : hiddenOverlays) OverlayTable[id].visible = 1;
    for (GLuint t : made) glDeleteTextures(1, &t);
    for (auto it = savedNames.rbegin(); it != savedNames.rend(); ++it) TextureNames[it->first] = it->second;
    RenderScene::TearDown();
  }
  // Shows a full-screen grey of the given level in the next frames.
  void showGrey(float grey) {
    const GLuint name = makeSolidTexture(grey);
    made.push_back(name);
    const uint32_t id = 950 + uint32_t(made.size());
    savedNames.push_back({id, TextureNames[id]});
    TextureNames[id] = name;
    ModelStore.parts[SceneSlot][1].baseTexture = id;
  }
  std::vector<GLuint> made;
  std::vector<std::pair<uint32_t, uint32_t>> savedNames;
  std::vector<int> hiddenSlots, hiddenOverlays;
};

struct Capture {
  GLint width, height, format;
  int centre;  // red or intensity of the middle texel
};

Capture ringEntry(int entry) {
  Capture c{};
  glBindTexture(GL_TEXTURE_2D, RenderTextures[entry]);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &c.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &c.height);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &c.format);
  std::vector<unsigned char> texels(size_t(c.width) * c.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  c.centre = texels[(size_t(c.height / 2) * c.width + c.width / 2) * 4];
  glBindTexture(GL_TEXTURE_2D, 0);
  return c;
}

bool isIntensity(GLint format) { return format == GL_INTENSITY || format == GL_INTENSITY8; }
bool isRgb(GLint format) { return format == GL_RGB || format == GL_RGB8; }
}  // namespace

TEST_F(FrameDrawing, LeavesItsStateAndBothMatrixStacksAsFound) {
  // Callers may have pushed matrices of their own.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glPushMatrix();
  GLint modelviewBefore = 0, projectionBefore = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewBefore);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionBefore);
  view.eye[2] = -400;  // the second frame sees a cut as well
  for (int frame = 0; frame < 3; ++frame) {
    renderFrame(view);
    const GlState s = readGlState();
    EXPECT_EQ(s.modelviewDepth, modelviewBefore) << frame;
    EXPECT_EQ(s.projectionDepth, projectionBefore) << frame;
    EXPECT_EQ(s.matrixMode, GL_MODELVIEW) << frame;
    EXPECT_EQ(s.depthTest, GL_TRUE) << frame;
    EXPECT_EQ(s.texture2D[0], GL_FALSE) << frame;
    EXPECT_EQ(s.blend, GL_FALSE) << frame;
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << frame;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << frame;
    view.eye[2] = 0;
  }
  glPopMatrix();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

TEST_F(FrameDrawing, GlowRingTakesEveryFramesCaptureAtLevelZero) {
  const float greys[] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  const int expectedIndex[] = {0, 1, 2, 3, 4, 0, 1};  // advances with every capture after the first
  int captured[7];
  for (int frame = 0; frame < 7; ++frame) {
    showGrey(greys[frame]);
    captured[frame] = FramePost.glowRingIndex;  // the entry this frame fills
    renderFrame(view);
    EXPECT_EQ(FramePost.glowRingIndex, expectedIndex[frame]) << frame;
    const Capture c = ringEntry(captured[frame]);
    EXPECT_EQ(c.width, 8) << frame;
    EXPECT_EQ(c.height, 8) << frame;
    EXPECT_TRUE(isIntensity(c.format)) << std::hex << c.format;
    EXPECT_NEAR(c.centre, int(greys[frame] * 255), 3) << frame;
  }
  // The newest four captures are in the ring: frames 3..6 in the entries
  // stepping back from the current one.
  int entry = FramePost.glowRingIndex == 0 ? 4 : FramePost.glowRingIndex - 1;
  EXPECT_EQ(entry, captured[6]);
  for (int frame = 6; frame >= 3; --frame) {
    EXPECT_NEAR(ringEntry(entry).centre, int(greys[frame] * 255), 3) << frame;
    entry = entry == 0 ? 4 : entry - 1;
  }
}

TEST_F(FrameDrawing, HigherLevelsCaptureLessOften) {
  FrameClock.measuredRate = 100;  // level 2: every fourth frame
  std::vector<int> indices;
  for (int frame = 0; frame < 8; ++frame) {
    showGrey(0.1f * float(frame + 1));
    renderFrame(view);
    indices.push_back(FramePost.glowRingIndex);
  }
  EXPECT_EQ(FrameClock.detailLevel, 2);
  EXPECT_EQ(indices, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2}));
  EXPECT_NEAR(ringEntry(0).centre, int(0.4f * 255), 3) << "frame 4's capture";
  EXPECT_NEAR(ringEntry(1).centre, int(0.8f * 255), 3) << "frame 8's capture";
}

TEST_F(FrameDrawing, CutCapturesFullSizeColourForSevenFrames) {
  showGrey(0.5f);
  renderFrame(view);
  renderFrame(view);
  view.eye[0] = -301;  // a jump of 301 units
  std::vector<int> indices;
  for (int frame = 0; frame < 9; ++frame) {
    const int entry = FramePost.glowRingIndex;
    renderFrame(view);
    indices.push_back(FramePost.glowRingIndex);
    const Capture c = ringEntry(entry);
    if (frame < 7) {
      EXPECT_EQ(c.width, 512) << frame;
      EXPECT_TRUE(isRgb(c.format)) << frame << " " << std::hex << c.format;
    } else {
      EXPECT_EQ(c.width, 8) << frame;
      EXPECT_TRUE(isIntensity(c.format)) << frame;
    }
  }
  // Every second capture during the transition, every capture after it.
  EXPECT_EQ(indices, (std::vector<int>{2, 2, 3, 3, 4, 4, 0, 0, 1}));
}

TEST_F(FrameDrawing, FadeMultipliesThePicture) {
  // Dark enough that the glow stays below the alpha test, so the picture is
  // the three added copies alone.
  showGrey(0.08f);
  std::vector<unsigned char> pictures[3];
  const float tints[] = {1.0f, 0.5f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    view.tint[0] = view.tint[1] = view.tint[2] = tints[i];
    for (int frame = 0; frame < 6; ++frame) renderFrame(view);
    pictures[i] = readPicture(Side);
  }
  const size_t centre = (size_t(Side / 2) * Side + Side / 2) * 3;
  EXPECT_NEAR(pictures[0][centre], 3 * 20, 3) << "three copies of 8% grey";
  size_t off = 0, lit = 0;
  for (size_t i = 0; i < pictures[0].size(); ++i) {
    if (std::abs(int(pictures[1][i]) * 2 - int(pictures[0][i])) > 4) ++off;
    if (pictures[2][i] != 0) ++lit;
  }
  EXPECT_EQ(off, 0u) << "half the tint, half the picture";
  EXPECT_EQ(lit, 0u) << "a black tint gives a black screen";
}

TEST_F(FrameDrawing, ModelPassDrawsWithinTheDrawDistanceAndOutlinesWithinThirty) {
  // A cel-shaded part of 777 triangles whose box is a unit cube at its position.
  const uint32_t first = 2000, count = 777;
  for (uint32_t t = first; t < first + count; ++t) std::memset(triangleAt(t).v, 0, sizeof(Triangle));
  setBlockBox(2, -0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
  ModelStore.parts[SceneSlot][1] = MeshPart{0.0f, WhiteTextureId, 0, first, first + count - 1};
  ModelStore.slots[SceneSlot].noCelShading = 0;

  ModelStore.slots[SceneSlot].visible = 0;
  const uint64_t without = primitivesOf([this] { renderFrame(view); });
  ModelStore.slots[SceneSlot].visible = 1;
  const struct {
    float distance;
    uint64_t extra;
  } cases[] = {{20, 2 * count}, {30, 2 * count}, {30.5f, count}, {259.9f, count}, {260, 0}, {400, 0}};
  for (const auto& c : cases) {
    ModelStore.slots[SceneSlot].position[2] = -c.distance;  // straight ahead
    EXPECT_EQ(primitivesOf([this] { renderFrame(view); }) - without, c.extra) << c.distance;
  }
  // A hidden or unloaded slot is skipped.
  ModelStore.slots[SceneSlot].position[2] = -20;
  ModelStore.slots[SceneSlot].loaded = 0;
  EXPECT_EQ(primitivesOf([this] { renderFrame(view); }), without);
}

TEST_F(FrameDrawing, EnlargedCopiesReachTheirOwnDistanceFromAnEdge) {
  // The left three quarters of the square lit in a dark grey (the glow stays
  // below the alpha test), the rest black: one sharp edge at three quarters
  // of the width. Each copy puts that edge where its enlargement moves it.
  ModelStore.slots[SceneSlot].visible = 0;
  constexpr unsigned Id = 60000;
  defineOverlay(Id, 0, 0, 0.75f, 1, "proba.tga", 0.08f, 0.08f, 0.08f, 1);
  OverlayEntry& lit = OverlayTable[Id];
  lit.textureId = int32_t(WhiteTextureId);
  FramePost.zoomSpread = 160;
  for (int frame = 0; frame < 6; ++frame) renderFrame(view);
  lit = OverlayEntry{};

  // On the 640 x 480 virtual screen the edge of the plain copy lies at 480;
  // an enlargement e moves it to 480 + e / 2: 560 for the first enlarged copy
  // (160) and 616 for the second (1.7 times as much); 1.5 times would put it
  // at 600. Each probe lies several texels away from every one of these.
  const struct {
    float virtualX;
    int layers;
  } probes[] = {{440, 3}, {520, 2}, {607.5f, 1}, {630, 0}};
  for (const auto& p : probes) {
    const int x = int(p.virtualX * Side / 640);
    EXPECT_NEAR(greyAt(x, Side / 2), p.layers * 20, 3) << "at " << p.virtualX << " of 640";
  }
}
