// The model renderer on a real context: the state each draw path leaves, the
// cel-shaded look with its outline, culling of blocks behind the viewer, the
// choice between pool and buffers, blending, and the data limits.
#include "render_scene.h"
#include "platform/platform.h"
#include <cstring>

namespace {
constexpr int Side = 128;

// Two quads side by side at depth -3, together about 80 x 67 pixels in the
// middle of the surface: the left one shaded dark (s = 0.3), the right one
// light (s = 0.96). Triangles 0..3; block 0's box around them.
void writeBandScene() {
  uint32_t next = writeQuad(0, -1.2f, -1.0f, 0.0f, 1.0f, -3.0f, 0.3f);
  writeQuad(next, 0.0f, -1.0f, 1.2f, 1.0f, -3.0f, 0.96f);
  setBlockBox(0, -1.2f, -1.0f, -3.0f, 1.2f, 1.0f, -3.0f);
}
// Pixels well inside each quad, away from every outlined edge.
constexpr int DarkX = 34, DarkY = 80, LightX = 94, LightY = 45;
// The left edge of the left quad lies at x = 23.8 on row 64.
constexpr int EdgeY = 64;

class ModelDrawing : public RenderScene {
 protected:
  void SetUp() override {
    RenderScene::SetUp();
    prepare(Side);
  }
};

// Builds the part's buffers from its pool range with the store's own builder.
void buildBuffers(uint32_t first, uint32_t last) {
  ModelStore.slots[SceneSlot].buffersReady = 1;
  buildPartBuffers(SceneSlot, 1, first, last);
  ASSERT_EQ(ModelStore.partBuffers[SceneSlot][1].vertexCount, 3 * (last - first + 1));
}

// Makes sure the part has shade values for the current modelview matrix,
// whether the build refreshes at once or at the start of the next frame.
void refreshShadeNow(uint32_t first, uint32_t last) {
  ASSERT_EQ(ModelDrawState.slotHasBuffers, 1) << "the part is drawn from its buffers";
  ShadeRefreshSchedule = {4, 4};
  drawPartRange(first, last);
  if (platformDefersShadeWork()) {
    EXPECT_EQ(ShadeRebuildQueue.count, 1u);
    startFrameWork();  // same modelview as the draw: the scene view
  }
  ShadeRefreshSchedule = {4, 0};
  ASSERT_EQ(ModelStore.partBuffers[SceneSlot][1].shadeBufferReady, 1u);
}
}  // namespace

TEST_F(ModelDrawing, EveryPathLeavesTheSameState) {
  writeBandScene();
  buildBuffers(0, 3);
  const struct {
    const char* name;
    bool buffers, cel, outline, detail, blend;
  } cases[] = {
      {"immediate plain", false, false, false, false, false},
      {"immediate cel with outline", false, true, true, false, false},
      {"immediate cel without outline", false, true, false, false, false},
      {"immediate detail with outline", false, false, true, true, false},
      {"immediate blended cel with outline", false, true, true, false, true},
      {"buffers plain", true, false, false, false, false},
      {"buffers cel with outline", true, true, true, false, false},
      {"buffers cel without outline", true, true, false, false, false},
      {"buffers detail with outline", true, false, true, true, false},
      {"buffers blended plain", true, false, false, false, true},
      {"buffers blended cel with outline", true, true, true, false, true},
  };
  for (const auto& c : cases) {
    describePart(c.cel, c.outline);
    ModelDrawState.slotHasBuffers = c.buffers ? 1 : 0;
    if (c.detail) {
      ModelDrawState.detailMode = 1;
      ModelDrawState.detailTextureId = DetailTextureId;
      ModelDrawState.detailOutline = 1;
    }
    ModelDrawState.blendEnabled = c.blend ? 1 : 0;
    ModelDrawState.blendAlpha = 0.5f;
    if (c.buffers && c.cel) refreshShadeNow(0, 3);
    disturbGlState();
    GLfloat before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    const uint64_t drawn = primitivesOf([] { drawPartRange(0, 3); });
    EXPECT_GT(drawn, 0u) << c.name;
    expectPartReturnState(c.name);
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << c.name;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
  }
}

TEST_F(ModelDrawing, CelShadingShowsDarkAndLightBandsAndABlackOutline) {
  writeBandScene();
  describePart(true, true);
  clearTo(0.5f);
  drawPartRange(0, 3);
  const int dark = greyAt(DarkX, DarkY), light = greyAt(LightX, LightY);
  // The ramp rises slowly to 0.35 and then jumps to 0.9 and 1.
  EXPECT_LT(dark, int(0.36 * 255)) << "s = 0.3 falls in the slow part of the ramp";
  EXPECT_GT(dark, 0) << "but is not the outline";
  EXPECT_GT(light, int(0.89 * 255)) << "s = 0.96 falls in the light band";
  // Across the left silhouette: background, then black outline, then the dark band.
  EXPECT_NEAR(greyAt(19, EdgeY), 128, 1);
  int darkest = 255;
  for (int x = 22; x <= 25; ++x) darkest = std::min(darkest, greyAt(x, EdgeY));
  EXPECT_LT(darkest, 8) << "outline at the silhouette";
  EXPECT_EQ(greyAt(30, EdgeY), dark);

  // Without the outline the silhouette shows the band itself.
  describePart(true, false);
  clearTo(0.5f);
  drawPartRange(0, 3);
  EXPECT_EQ(greyAt(25, EdgeY), dark);
  for (int x = 22; x <= 25; ++x) EXPECT_GT(greyAt(x, EdgeY), 8) << x;
}

TEST_F(ModelDrawing, ShadeCoordinateWrapsAroundTheRamp) {
  // A normal pointing straight at the light gives s = 1, the same wrapped
  // position as s = 0: the ramp's last and first texels blend there.
  writeQuad(0, -1.2f, -1.0f, 1.2f, 1.0f, -3.0f, 1.0f);
  setBlockBox(0, -1.2f, -1.0f, -3.0f, 1.2f, 1.0f, -3.0f);
  describePart(true, false);
  clearTo(0.0f);
  drawPartRange(0, 1);
  const int atOne = greyAt(Side / 2 + 20, Side / 2 - 20);
  writeQuad(0, -1.2f, -1.0f, 1.2f, 1.0f, -3.0f, 0.0f);
  clearTo(0.0f);
  drawPartRange(0, 1);
  const int atZero = greyAt(Side / 2 + 20, Side / 2 - 20);
  EXPECT_EQ(atOne, atZero);
  EXPECT_NEAR(atOne, 128, 3) << "half of texel 31 (1.0) and half of texel 0 (0.0)";
}

TEST_F(ModelDrawing, PartBehindTheViewerIssuesNothingAndChangesNoState) {
  writeBandScene();
  buildBuffers(0, 3);
  setBlockBox(0, -1.2f, -1.0f, 3.0f, 1.2f, 1.0f, 3.0f);  // the same box behind the eye
  for (int buffers = 0; buffers < 2; ++buffers) {
    describePart(true, true);
    ModelDrawState.slotHasBuffers = uint8_t(buffers);
    ModelDrawState.blendEnabled = 1;
    ModelDrawState.blendAlpha = 0.5f;
    ShadeRefreshSchedule = {4, 4};  // a refresh would be due
    boundTextureId = 0;
    clearTo(0.25f);
    disturbGlState();
    const GlState before = readGlState();
    const std::vector<unsigned char> picture = readPicture(Side);
    const uint64_t drawn = primitivesOf([] { drawPartRange(0, 3); });
    EXPECT_EQ(drawn, 0u) << "buffers " << buffers;
    const GlState after = readGlState();
    EXPECT_TRUE(before == after) << describe(before) << "\n" << describe(after);
    EXPECT_TRUE(readPicture(Side) == picture);
    EXPECT_EQ(boundTextureId, 0u) << "no texture bound either";
    EXPECT_EQ(ShadeRebuildQueue.count, 0u);
    EXPECT_EQ(ModelStore.partBuffers[SceneSlot][1].shadeBufferReady, 0u) << "no shade refresh";
  }
}

TEST_F(ModelDrawing, BlocksBehindTheViewerAreSkippedByFillAndOutline) {
  // Triangles 1..2997: blocks of the call start at 1, 1001 and 2001 and take
  // the store boxes 0, 1 and 2; the middle one lies behind the eye.
  setBlockBox(0, -1, -1, -5, 1, 1, -4);
  setBlockBox(1, -1, -1, 4, 1, 1, 5);
  setBlockBox(2, -1, -1, -5, 1, 1, -4);
  for (uint32_t t = 1; t <= 2997; ++t) std::memset(triangleAt(t).v, 0, sizeof(Triangle));
  const struct {
    bool outline;
    uint64_t expected;
  } cases[] = {
      {false, 1000 + 997},
      {true, 2 * (1000 + 997)},
  };
  for (const auto& c : cases) {
    describePart(true, c.outline);
    EXPECT_EQ(primitivesOf([] { drawPartRange(1, 2997); }), c.expected) << "outline " << c.outline;
    expectPartReturnState("three blocks");
  }
  // With the middle block in front as well, every triangle is issued once per pass.
  setBlockBox(1, -1, -1, -5, 1, 1, -4);
  describePart(true, true);
  EXPECT_EQ(primitivesOf([] { drawPartRange(1, 2997); }), 2u * 2997u);
}

TEST_F(ModelDrawing, BufferAndImmediateModesDrawTheSamePicture) {
  writeBandScene();
  buildBuffers(0, 3);
  const struct {
    const char* name;
    bool cel, outline;
  } cases[] = {{"cel with outline", true, true}, {"cel", true, false}, {"plain", false, false}};
  for (const auto& c : cases) {
    describePart(c.cel, c.outline, GrayTextureId);
    ModelDrawState.slotHasBuffers = 1;
    if (c.cel) refreshShadeNow(0, 3);
    clearTo(0.25f);
    drawPartRange(0, 3);
    const std::vector<unsigned char> buffered = readPicture(Side);

    describePart(c.cel, c.outline, GrayTextureId);
    ModelDrawState.slotHasBuffers = 0;
    clearTo(0.25f);
    drawPartRange(0, 3);
    const std::vector<unsigned char> immediate = readPicture(Side);

    size_t differing = 0, largest = 0;
    for (size_t i = 0; i < immediate.size(); ++i) {
      const size_t d = size_t(std::abs(int(immediate[i]) - int(buffered[i])));
      if (d > 0) ++differing;
      largest = std::max(largest, d);
    }
    EXPECT_LE(largest, 1u) << c.name;
    EXPECT_EQ(differing, 0u) << c.name;
    if (c.cel) EXPECT_NE(immediate[(DarkY * Side + DarkX) * 3], immediate[(LightY * Side + LightX) * 3]) << c.name;
  }
}

TEST_F(ModelDrawing, ModeFollowsBuffersCapabilityAndTexture) {
  // The buffers hold the geometry on the left; the pool is then rewritten to
  // put the same triangles on the right, so the picture tells which was drawn.
  writeQuad(0, -1.2f, -1.0f, -0.2f, 1.0f, -3.0f, 0.5f);
  buildBuffers(0, 1);
  writeQuad(0, 0.2f, -1.0f, 1.2f, 1.0f, -3.0f, 0.5f);
  setBlockBox(0, -1.2f, -1.0f, -3.0f, 1.2f, 1.0f, -3.0f);
  const uint32_t savedScreenCopy = TextureNames[1], savedGround = TextureNames[2];
  TextureNames[1] = TextureNames[WhiteTextureId];
  TextureNames[2] = TextureNames[WhiteTextureId];
  const PartBuffers built = ModelStore.partBuffers[SceneSlot][1];

  const struct {
    const char* name;
    bool slotHasBuffers;
    bool detail;
    uint32_t baseTexture;
    bool multitexture;
    uint32_t vertexCount;  // 0: the part's buffers could not be built
    bool fromBuffers;
  } cases[] = {
      {"slot with buffers", true, false, WhiteTextureId, true, 6, true},
      {"slot without buffers", false, false, WhiteTextureId, true, 6, false},
      {"detail part on an ordinary texture", true, true, WhiteTextureId, true, 6, true},
      {"detail part on the screen copy", true, true, 1, true, 6, false},
      {"detail part on the ground texture", true, true, 2, true, 6, false},
      {"part whose buffers failed", true, false, WhiteTextureId, true, 0, false},
      {"no multitexturing", true, false, WhiteTextureId, false, 6, false},
  };
  for (const auto& c : cases) {
    describePart(false, false, c.baseTexture);
    ModelDrawState.slotHasBuffers = c.slotHasBuffers ? 1 : 0;
    if (c.detail) {
      ModelDrawState.detailMode = 1;
      ModelDrawState.detailTextureId = WhiteTextureId;
    }
    multitextureAvailable = c.multitexture ? 1 : 0;
    vertexBuffersAvailable = 1;
    ModelStore.partBuffers[SceneSlot][1] = built;
    ModelStore.partBuffers[SceneSlot][1].vertexCount = c.vertexCount;
    clearTo(0.0f);
    drawPartRange(0, 1);
    const bool left = greyAt(Side / 2 - 25, Side / 2) > 100, right = greyAt(Side / 2 + 25, Side / 2) > 100;
    EXPECT_EQ(left, c.fromBuffers) << c.name;
    EXPECT_EQ(right, !c.fromBuffers) << c.name;
    if (!c.multitexture) {
      EXPECT_EQ(vertexBuffersAvailable, 0) << "switched off for the rest of the run";
      EXPECT_EQ(ModelDrawState.detailMode, 0);
    }
  }
  ModelStore.partBuffers[SceneSlot][1] = built;
  TextureNames[1] = savedScreenCopy;
  TextureNames[2] = savedGround;
}

TEST_F(ModelDrawing, SingleTriangleAndEmptyRanges) {
  writeQuad(0, -1.2f, -1.0f, 1.2f, 1.0f, -3.0f, 0.5f);
  setBlockBox(0, -1.2f, -1.0f, -3.0f, 1.2f, 1.0f, -3.0f);
  // One triangle: the first visible block starts at the last triangle, so
  // the buffers draw nothing; the pool draws it.
  ModelStore.slots[SceneSlot].buffersReady = 1;
  buildPartBuffers(SceneSlot, 1, 0, 0);
  describePart(false, false);
  ModelDrawState.slotHasBuffers = 1;
  EXPECT_EQ(primitivesOf([] { drawPartRange(0, 0); }), 0u);
  ModelDrawState.slotHasBuffers = 0;
  EXPECT_EQ(primitivesOf([] { drawPartRange(0, 0); }), 1u);

  // An empty range is a point at modelPosition: visible, so the set-up and
  // the restore run, but no vertex and no outline.
  describePart(true, true);
  ModelDrawState.modelPosition[2] = 50;  // even behind the eye
  disturbGlState();
  EXPECT_EQ(primitivesOf([] { drawPartRange(5, 4); }), 0u);
  expectPartReturnState("empty range");
}

TEST_F(ModelDrawing, BlendedPartAddsLightAndItsOutlineAddsNothing) {
  writeBandScene();
  const struct {
    const char* name;
    bool buffers;
  } modes[] = {{"immediate", false}, {"buffers", true}};
  buildBuffers(0, 3);
  for (const auto& m : modes) {
    std::vector<unsigned char> pictures[2];
    for (int outline = 0; outline < 2; ++outline) {
      describePart(true, outline == 1);
      ModelDrawState.slotHasBuffers = m.buffers ? 1 : 0;
      if (m.buffers) refreshShadeNow(0, 3);
      ModelDrawState.blendEnabled = 1;
      ModelDrawState.blendAlpha = 0.5f;
      clearTo(0.25f);
      drawPartRange(0, 3);
      pictures[outline] = readPicture(Side);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << m.name << ": the black outline adds nothing";
    const int background = pictures[1][(5 * Side + 5) * 3];
    const int dark = pictures[1][(DarkY * Side + DarkX) * 3];
    const int light = pictures[1][(LightY * Side + LightX) * 3];
    EXPECT_GT(dark, background) << m.name;
    EXPECT_EQ(light, 255) << m.name << ": the light band saturates on top of the background";
  }
}

TEST_F(ModelDrawing, BlendAlphaIsCappedAndFaintPartsAreDropped) {
  writeBandScene();
  const struct {
    float blendAlpha;
    float currentAlpha;
    bool visible;
  } cases[] = {{0.985f, 0.99f, true}, {0.98f, 0.98f, true}, {1.0f, 0.99f, true}, {0.1f, 0.1f, false},
               {0.05f, 0.05f, false}, {0.11f, 0.11f, true}};
  for (const auto& c : cases) {
    describePart(false, false);
    ModelDrawState.blendEnabled = 1;
    ModelDrawState.blendAlpha = c.blendAlpha;
    clearTo(0.25f);
    drawPartRange(0, 3);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[3], c.currentAlpha) << c.blendAlpha;
    // The alpha test keeps only fragments whose alpha exceeds 0.1.
    EXPECT_EQ(greyAt(DarkX, DarkY) > 64, c.visible) << c.blendAlpha;
  }
}

TEST_F(ModelDrawing, TintColoursAnUnblendedPart) {
  writeBandScene();
  describePart(false, false);
  ModelDrawState.tintEnabled = 1;
  ModelDrawState.tintColour[0] = 0.2f;
  ModelDrawState.tintColour[1] = 0.6f;
  ModelDrawState.tintColour[2] = 1.0f;
  clearTo(0.0f);
  drawPartRange(0, 3);
  unsigned char rgba[4];
  readPixel(DarkX, DarkY, rgba);
  EXPECT_NEAR(rgba[0], 51, 1);
  EXPECT_NEAR(rgba[1], 153, 1);
  EXPECT_NEAR(rgba[2], 255, 1);
}

TEST_F(ModelDrawing, TextureBindsAreSkippedOnlyWhenTheCacheHoldsTheId) {
  writeBandScene();
  describePart(false, false, GrayTextureId);
  boundTextureId = 0;
  clearTo(0.0f);
  drawPartRange(0, 3);
  EXPECT_EQ(boundTextureId, GrayTextureId);
  EXPECT_NEAR(greyAt(DarkX, DarkY), 128, 1);
  // Someone else binds white without telling the cache: the next draw of the
  // grey part trusts the cache, which is why the frame clears it between passes.
  glBindTexture(GL_TEXTURE_2D, TextureNames[WhiteTextureId]);
  clearTo(0.0f);
  drawPartRange(0, 3);
  EXPECT_EQ(greyAt(DarkX, DarkY), 255);
  boundTextureId = 0;
  clearTo(0.0f);
  drawPartRange(0, 3);
  EXPECT_NEAR(greyAt(DarkX, DarkY), 128, 1);
}

// ---- Data beyond the callers' limits ------------------------------------------------

TEST_F(ModelDrawing, RangesBeyondThePoolDrawOnlyWhatExists) {
  const uint32_t capacity = TrianglePool.capacity;
  for (int b = 0; b < BlockCount; ++b) setBlockBox(b, -1, -1, -5, 1, 1, -4);
  describePart(false, false);
  // Wholly outside: nothing drawn, nothing changed.
  disturbGlState();
  const GlState before = readGlState();
  EXPECT_EQ(primitivesOf([capacity] { drawPartRange(capacity, capacity + 10); }), 0u);
  EXPECT_TRUE(readGlState() == before);
  // Reaching past the end: the part up to the last triangle that exists.
  EXPECT_EQ(primitivesOf([capacity] { drawPartRange(capacity - 20, capacity + 5000); }), 20u);
  EXPECT_EQ(primitivesOf([capacity] { drawPartRange(capacity - 20, 0xffffffffu); }), 20u);
  expectPartReturnState("range cut at the pool's end");
}

TEST_F(ModelDrawing, MoreBlocksThanTheReplayTableHoldsAreNotDrawn) {
  // 8200 blocks of pool: every page of the table points at one page, which is
  // enough for a pool that is read and never written here.
  const uint32_t blocks = 8200;
  const uint32_t pagesNeeded = (blocks * 1000 + PoolPageSize - 1) / PoolPageSize;
  ASSERT_LE(pagesNeeded, PoolMaxPages);
  std::vector<Triangle*> savedPages(TrianglePool.pages, TrianglePool.pages + pagesNeeded);
  const uint32_t savedCapacity = TrianglePool.capacity;
  for (uint32_t p = 0; p < pagesNeeded; ++p) TrianglePool.pages[p] = savedPages[0];
  TrianglePool.capacity = pagesNeeded * PoolPageSize;
  const uint8_t guardBefore = blockVisible[8191];

  const struct {
    const char* name;
    bool blocksVisible;
    uint64_t drawn;
  } cases[] = {
      // Only the first 8190 blocks can be recorded for the outline's replay;
      // the ten after them are left out.
      {"every block in front", true, 8190u * 1000u},
      // Each block lies just behind the eye, left or right of it, but their
      // union holds the eye: the call goes on to test block after block.
      {"every block behind", false, 0},
  };
  for (const auto& c : cases) {
    for (int b = 0; b < BlockCount; ++b) {
      const float x0 = b % 2 ? 0.5f : -10.0f, x1 = b % 2 ? 10.0f : -0.5f;
      if (c.blocksVisible)
        setBlockBox(b, -1, -1, -5, 1, 1, -4);
      else
        setBlockBox(b, x0, -10, -0.01f, x1, 10, 10);
    }
    describePart(false, false);
    blockVisible[8191] = 7;
    EXPECT_EQ(primitivesOf([blocks] { drawPartRange(0, blocks * 1000 - 1); }), c.drawn) << c.name;
    EXPECT_EQ(blockVisibleCounter, 8191u) << c.name << ": 8190 results in entries 2..8191, none beyond";
    EXPECT_EQ(blockVisible[8191], c.blocksVisible ? 1 : 0) << c.name << ": the last entry holds the last result";
  }
  // With the outline the replay walks the same 8190 blocks back.
  setBlockBox(0, -1, -1, -5, 1, 1, -4);
  describePart(true, true);
  const uint32_t span = 70 * 1000;  // store blocks 0..65 then 0..3 again
  for (int b = 1; b < BlockCount; ++b) setBlockBox(b, -1, -1, 4, 1, 1, 5);
  EXPECT_EQ(primitivesOf([span] { drawPartRange(0, span - 1); }), 2u * 2u * 1000u) << "block 0 twice, both passes";
  EXPECT_EQ(blockVisibleCounter, 1u);

  blockVisible[8191] = guardBefore;
  for (uint32_t p = 0; p < pagesNeeded; ++p) TrianglePool.pages[p] = savedPages[p];
  TrianglePool.capacity = savedCapacity;
}
