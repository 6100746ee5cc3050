// The renderer's OpenGL test scenes: world state made once per process, the
// globals each test changes saved and restored, and the state snapshots.
#include "render_scene.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Set by the first prepare of the process and never cleared, so the lookup tables, render state
// and the three solid textures are made only once and every later test reuses them.
bool worldPrepared = false;
// OpenGL names of the solid textures, kept across tests; prepare puts them back into TextureNames
// each time, because TearDown restores whatever those registry entries held before.
GLuint whiteTexture = 0, grayTexture = 0, detailTexture = 0;

// A single static snapshot: SetUp fills it and TearDown copies it back, so each SetUp must be
// followed by its own TearDown before the next SetUp overwrites it.
struct Saved {
  BlockBoundsBox blockBounds[BlockCount];
  FrameView view;
  ModelDrawStateRecord drawState;
  FrameClockRecord clock;
  FramePostState post;
  ShadeRefreshScheduleRecord schedule;
  ModelSlot slot;
  MeshPart parts[4];
  PartBuffers buffers[4];
  uint32_t textureNames[3];
  int32_t multitexture;
  uint8_t vertexBuffers;
  ScreenSizeRecord screen;
  float screenCopy;
  uint32_t boundTexture;
} saved;
}  // namespace

GLuint makeSolidTexture(float grey) {
  // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, 0.8 gives 204, and 1.0 gives 255.
  const unsigned char level = (unsigned char)(grey * 255.0f + 0.5f);
  // Two by two RGB texels, 12 bytes, all with the same level; the data has no alpha channel.
  unsigned char texels[2 * 2 * 3];
  std::memset(texels, level, sizeof texels);
  return makeRgbTexture(2, 2, texels);
}

void RenderScene::SetUp() {
  std::memcpy(saved.blockBounds, BlockBounds, sizeof saved.blockBounds);
  saved.view = RenderView;
  saved.drawState = ModelDrawState;
  saved.clock = FrameClock;
  saved.post = FramePost;
  saved.schedule = ShadeRefreshSchedule;
  saved.slot = ModelStore.slots[SceneSlot];
  // The copy length comes from the Saved arrays, so exactly four part entries and four buffer
  // entries of SceneSlot are saved and restored.
  std::memcpy(saved.parts, ModelStore.parts[SceneSlot], sizeof saved.parts);
  std::memcpy(saved.buffers, ModelStore.partBuffers[SceneSlot], sizeof saved.buffers);
  saved.textureNames[0] = TextureNames[WhiteTextureId];
  saved.textureNames[1] = TextureNames[GrayTextureId];
  saved.textureNames[2] = TextureNames[DetailTextureId];
  saved.multitexture = multitextureAvailable;
  saved.vertexBuffers = vertexBuffersAvailable;
  saved.screen = ScreenSize;
  saved.screenCopy = ScreenCopySize;
  saved.boundTexture = boundTextureId;
}

void RenderScene::TearDown() {
  std::memcpy(BlockBounds, saved.blockBounds, sizeof saved.blockBounds);
  RenderView = saved.view;
  ModelDrawState = saved.drawState;
  FrameClock = saved.clock;
  FramePost = saved.post;
  ShadeRefreshSchedule = saved.schedule;
  ModelStore.slots[SceneSlot] = saved.slot;
  std::memcpy(ModelStore.parts[SceneSlot], saved.parts, sizeof saved.parts);
  std::memcpy(ModelStore.partBuffers[SceneSlot], saved.buffers, sizeof saved.buffers);
  TextureNames[WhiteTextureId] = saved.textureNames[0];
  TextureNames[GrayTextureId] = saved.textureNames[1];
  TextureNames[DetailTextureId] = saved.textureNames[2];
  multitextureAvailable = saved.multitexture;
  vertexBuffersAvailable = saved.vertexBuffers;
  ScreenSize = saved.screen;
  ScreenCopySize = saved.screenCopy;
  boundTextureId = saved.boundTexture;
  // The rebuild queue is not in the snapshot; its count is zeroed instead, dropping any entries a
  // test left behind.
  ShadeRebuildQueue.count = 0;
}

void RenderScene::prepare(int surfaceSide) {
  side = surfaceSide;
  // ASSERT_TRUE returns from prepare on failure, so none of the state below is set.
  ASSERT_TRUE(ensureGlContext(side, side));
  ScreenSize = {side, side};
  ScreenCopySize = ScreenCopyEdge;
  if (!worldPrepared) {
    // The world's own preparation: tables, fixed state, screen textures, ramp.
    prepareLookupTables();
    prepareRenderState();
    whiteTexture = makeSolidTexture(1.0f);
    grayTexture = makeSolidTexture(0.5f);
    detailTexture = makeSolidTexture(0.8f);
    worldPrepared = true;
  }
  // The capabilities are the context's: read them again, since an earlier
  // test in this process may have switched one off to try a path without it.
  bindExtensions();
  // A failed check leaves prepare early, with the textures and camera not set up.
  ASSERT_EQ(multitextureAvailable, 1) << "the test context lacks multitexturing";
  ASSERT_EQ(vertexBuffersAvailable, 1) << "the test context lacks vertex buffers";
  // A pool page of our own when no test before us reserved the real pool;
  // a page still in place (capacity reset by hand) is used again, not leaked.
  if (TrianglePool.capacity == 0) {
    // Neither the page nor the capacity is undone in TearDown, so later tests in the process find
    // the pool already reserved.
    if (!TrianglePool.pages[0]) TrianglePool.pages[0] = allocatePoolPage();
    TrianglePool.capacity = PoolPageSize;
  }
  TextureNames[WhiteTextureId] = whiteTexture;
  TextureNames[GrayTextureId] = grayTexture;
  TextureNames[DetailTextureId] = detailTexture;
  // The state world initialisation leaves, whatever earlier tests did.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glAlphaFunc(GL_GREATER, 0.1f);
  glEnable(GL_ALPHA_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // Unit 1 is cleared first, then unit 0 is made active for both server and client, so the active
  // units end at 0.
  glActiveTextureARB(GL_TEXTURE1_ARB);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  // With no array buffer bound, client-side vertex arrays read client memory.
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  glMatrixMode(GL_MODELVIEW);

  view = FrameView{};
  view.tint[0] = view.tint[1] = view.tint[2] = 1;
  view.particles = animateParticles;
  view.overlays = drawOverlays;
  RenderView = view;
  ModelDrawState = ModelDrawStateRecord{};
  boundTextureId = 0;
  // The tests treat {4, 4} as due and {4, 3} as not due.
  ShadeRefreshSchedule = {4, 0};  // not due unless a test says so
  ShadeRebuildQueue.count = 0;
  ModelStore.slots[SceneSlot] = ModelSlot{};
  // Zeroes the same four PartBuffers entries that SetUp saved.
  std::memset(ModelStore.partBuffers[SceneSlot], 0, sizeof(PartBuffers) * 4);
  // Called last, after RenderView holds the new view.
  sceneView();
}

// Each vertex is 8 floats: u and v, the normal (0, 0, nz), then the position x, y, z. For (-2, -2)
// to (2, 2), the first triangle gets uv (0,0), (1,0), (1,1). A quad from (0, 0) to (0, 0) has zero
// area and all its uv are 0.
uint32_t writeQuad(uint32_t first, float x0, float y0, float x1, float y1, float z, float nz) {
  const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  // The corners run anticlockwise seen from +z, so both triangles wind the same way and stay front
  // faces under back-face culling.
  const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int t = 0; t < 2; ++t) {
    float* v = triangleAt(first + t).v;
    for (int k = 0; k < 3; ++k, v += 8) {
      const float* c = corners[order[t][k]];
      v[0] = c[0] > x0 ? 1.0f : 0.0f;  // u, v across the quad
      v[1] = c[1] > y0 ? 1.0f : 0.0f;
      v[2] = 0;
      v[3] = 0;
      v[4] = nz;
      v[5] = c[0];
      v[6] = c[1];
      v[7] = z;
    }
  }
  // Returning first + 2 lets calls chain: the next quad starts after this one.
  return first + 2;
}

void setBlockBox(int block, float x0, float y0, float z0, float x1, float y1, float z1) {
  // The block index is not checked against BlockCount.
  BlockBounds[block] = {{x0, y0, z0}, {x1, y1, z1}};
}

void describePart(bool cel, bool outline, uint32_t baseTexture) {
  // Writes the global directly and resets every field listed, so detail or blend settings from an
  // earlier call do not carry over.
  ModelDrawStateRecord& st = ModelDrawState;
  st.modelPosition[0] = st.modelPosition[1] = st.modelPosition[2] = 0;
  st.currentSlot = SceneSlot;
  st.currentPart = 1;
  st.slotHasBuffers = 0;
  st.blendEnabled = 0;
  st.blendAlpha = 1.0f;
  st.tintEnabled = 0;
  st.baseTextureId = baseTexture;
  st.detailMode = 0;
  st.detailTextureId = 0;
  st.celShadePart = cel ? 1 : 0;
  st.celShadeSlot = cel ? 1 : 0;
  st.detailOutline = 0;
  st.outlineEnabled = outline ? 1 : 0;
  st.outlineWidth = 2.15f;
}

void sceneView() {
  // beginScenePass on the whole surface (the camera sits at the origin).
  beginScenePass();
}

void clearTo(float grey) {
  glClearColor(grey, grey, grey, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Resets the clear colour to black, so a later glClear elsewhere does not reuse this grey.
  glClearColor(0, 0, 0, 0);
}

std::vector<unsigned char> readPicture(int surfaceSide) {
  // Multiplying in size_t keeps side * side * 3 from overflowing int.
  std::vector<unsigned char> rgb(size_t(surfaceSide) * surfaceSide * 3);
  // With alignment 1, rows are not padded: side 63 gives 189-byte rows, whereas alignment 4 would
  // make them 192 and overrun the vector. The setting is left in place.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, surfaceSide, surfaceSide, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

int greyAt(int x, int y) {
  unsigned char rgba[4];
  readPixel(x, y, rgba);
  // Only the red channel is read; the solid greys have equal channels.
  return rgba[0];
}

GlState readGlState() {
  GlState s;
  std::memset(&s, 0, sizeof s);
  s.cullFace = glIsEnabled(GL_CULL_FACE);
  glGetIntegerv(GL_CULL_FACE_MODE, &s.cullMode);
  s.depthTest = glIsEnabled(GL_DEPTH_TEST);
  glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
  glGetIntegerv(GL_POLYGON_MODE, s.polygonModes);
  s.blend = glIsEnabled(GL_BLEND);
  s.lineSmooth = glIsEnabled(GL_LINE_SMOOTH);
  glGetIntegerv(GL_LINE_SMOOTH_HINT, &s.lineSmoothHint);
  glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &s.activeUnit);
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &s.clientUnit);
  // Each unit is selected in turn to read its enables; the units read above are then selected
  // again, so reading does not change the active units.
  for (int unit = 0; unit < 2; ++unit) {
    glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
    s.texture1D[unit] = glIsEnabled(GL_TEXTURE_1D);
    s.texture2D[unit] = glIsEnabled(GL_TEXTURE_2D);
    s.texCoordArray[unit] = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
  }
  glActiveTextureARB(GLenum(s.activeUnit));
  glClientActiveTextureARB(GLenum(s.clientUnit));
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &s.arrayBuffer);
  s.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
  glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
  glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
  return s;
}

// Equality compares describe strings. Only the printed fields count, the modelview only through
// elements 0, 5, 10 and 14, each rounded by %g to six significant digits.
bool GlState::operator==(const GlState& o) const { return describe(*this) == describe(o); }

std::string describe(const GlState& s) {
  // snprintf truncates anything beyond 1023 characters.
  char text[1024];
  snprintf(text, sizeof text,
           "cull %d mode 0x%x depth %d func 0x%x polygon 0x%x/0x%x blend %d lineSmooth %d hint 0x%x "
           "tex1D %d/%d tex2D %d/%d unit 0x%x client 0x%x buffer %d vertexArray %d texCoordArray %d/%d "
           "stacks %d/%d mode 0x%x matrix %g %g %g %g",
           s.cullFace, s.cullMode, s.depthTest, s.depthFunc, s.polygonModes[0], s.polygonModes[1], s.blend,
           s.lineSmooth, s.lineSmoothHint, s.texture1D[0], s.texture1D[1], s.texture2D[0], s.texture2D[1],
           s.activeUnit, s.clientUnit, s.arrayBuffer, s.vertexArray, s.texCoordArray[0], s.texCoordArray[1],
           s.modelviewDepth, s.projectionDepth, s.matrixMode, s.modelview[0], s.modelview[5], s.modelview[10],
           s.modelview[14]);
  return text;
}

void disturbGlState() {
  // Each setting differs from what expectPartReturnState requires: culling off and front, depth
  // test off with ALWAYS, POINT fill, blend on, line smoothing off with FASTEST, and textures on
  // for both units.
  glDisable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  glEnable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
  glActiveTextureARB(GL_TEXTURE1_ARB);
  glEnable(GL_TEXTURE_1D);
  glEnable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_TEXTURE_1D);
  glEnable(GL_TEXTURE_2D);
}

void expectPartReturnState(const char* context) {
  // Fixed values are checked against one fresh read, with context added to each failure message;
  // the matrix and stack depths are not checked.
  const GlState s = readGlState();
  EXPECT_EQ(s.cullFace, GL_TRUE) << context;
  EXPECT_EQ(s.cullMode, GL_BACK) << context;
  EXPECT_EQ(s.depthFunc, GL_LESS) << context;
  EXPECT_EQ(s.polygonModes[0], GL_FILL) << context;
  EXPECT_EQ(s.polygonModes[1], GL_FILL) << context;
  EXPECT_EQ(s.blend, GL_FALSE) << context;
  EXPECT_EQ(s.texture1D[0], GL_FALSE) << context;
  EXPECT_EQ(s.texture1D[1], GL_FALSE) << context;
  EXPECT_EQ(s.texture2D[0], GL_FALSE) << context;
  EXPECT_EQ(s.texture2D[1], GL_FALSE) << context;
  EXPECT_EQ(s.activeUnit, GL_TEXTURE0_ARB) << context;
  EXPECT_EQ(s.depthTest, GL_TRUE) << context;
  EXPECT_EQ(s.lineSmooth, GL_TRUE) << context;
  EXPECT_EQ(s.lineSmoothHint, GL_NICEST) << context;
  // Nothing left that would make a later client-side array read a buffer.
  EXPECT_EQ(s.clientUnit, GL_TEXTURE0_ARB) << context;
  EXPECT_EQ(s.arrayBuffer, 0) << context;
  EXPECT_EQ(s.vertexArray, GL_FALSE) << context;
  EXPECT_EQ(s.texCoordArray[0], GL_FALSE) << context;
  EXPECT_EQ(s.texCoordArray[1], GL_FALSE) << context;
}
