// Shade buffers on a real context: what a refresh stores, when drawing a part
// refreshes or queues, and the queued rebuild at the start of the next frame,
// which the dual build runs in a vfork child sharing our memory and context.
#include "render_scene.h"
#include "platform/platform.h"
#include <cmath>
#include <cstring>

namespace {
constexpr int Side = 64;
constexpr uint32_t First = 1000, Triangles = 1000, Last = First + Triangles - 1;

class ShadeBuffers : public RenderScene {
 protected:
  void SetUp() override {
    RenderScene::SetUp();
    prepare(Side);
    // A part of 1000 triangles whose normals all differ, in front of the eye.
    for (uint32_t t = First; t <= Last; ++t) {
      float* v = triangleAt(t).v;
      for (int k = 0; k < 3; ++k, v += 8) {
        const float a = float(t - First) * 0.01f + float(k);
        v[0] = 0.5f;
        v[1] = 0.5f;
        v[2] = std::cos(a);
        v[3] = std::sin(a) * 0.5f;
        v[4] = std::sin(a * 0.7f);
        v[5] = float(k == 1) * 0.01f;
        v[6] = float(k == 2) * 0.01f;
        v[7] = -3.0f;
      }
    }
    setBlockBox(1, -1, -1, -4, 1, 1, -2);
    ModelStore.slots[SceneSlot].buffersReady = 1;
    buildPartBuffers(SceneSlot, 1, First, Last);
    ASSERT_EQ(ModelStore.partBuffers[SceneSlot][1].vertexCount, 3 * Triangles);
  }
  void TearDown() override {
    PartBuffers& b = ModelStore.partBuffers[SceneSlot][1];
    if (b.shadeBufferReady) glDeleteBuffersARB(1, &b.shadeBuffer);
    RenderScene::TearDown();
  }
};

// A modelview matrix turned by `degrees` about an axis, as OpenGL makes it.
void turnedModelview(float degrees, float x, float y, float z, GLfloat out[16]) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.3f, -0.2f, 0.1f);
  glRotatef(degrees, x, y, z);
  glGetFloatv(GL_MODELVIEW_MATRIX, out);
}

// Checks that the part's shade buffer holds, for every vertex in pool order,
// the eye-space z of its normal (the light shines along +z).
void expectShadeFor(const GLfloat m[16], const char* context) {
  const PartBuffers& b = ModelStore.partBuffers[SceneSlot][1];
  ASSERT_EQ(b.shadeBufferReady, 1u) << context;
  ASSERT_TRUE(glIsBufferARB(b.shadeBuffer)) << context;
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.shadeBuffer);
  GLint size = 0;
  glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
  EXPECT_EQ(size, GLint(12 * Triangles)) << context << ": one float per vertex";
  std::vector<float> values(3 * Triangles);
  glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, GLsizeiptrARB(values.size() * sizeof(float)), values.data());
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  int wrong = 0;
  for (uint32_t t = First; t <= Last; ++t) {
    const float* v = triangleAt(t).v;
    for (int k = 0; k < 3; ++k) {
      const float* n = v + 8 * k + 2;
      const double eyeZ = double(m[2]) * n[0] + double(m[6]) * n[1] + double(m[10]) * n[2];
      if (std::fabs(values[(t - First) * 3 + k] - eyeZ) > 1e-5) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << context;
}

void queuePart() {
  uint32_t* entry = ShadeRebuildQueue.entries[ShadeRebuildQueue.count++];
  entry[0] = SceneSlot;
  entry[1] = 1;
  entry[2] = First;
  entry[3] = Last;
}
}  // namespace

TEST_F(ShadeBuffers, RefreshStoresTheShadingOfTheGivenMatrix) {
  GLfloat m[16];
  turnedModelview(35, 0.2f, 1, 0.3f, m);
  ASSERT_TRUE(refreshShadeBuffer(SceneSlot, 1, First, Last, m));
  expectShadeFor(m, "first refresh");
  GLint bound = -1;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
  EXPECT_EQ(bound, 0);
  // A later refresh replaces the values: they are a snapshot of that moment.
  turnedModelview(-120, 1, 0, 0, m);
  ASSERT_TRUE(refreshShadeBuffer(SceneSlot, 1, First, Last, m));
  expectShadeFor(m, "second refresh");
}

TEST_F(ShadeBuffers, DrawingADueCelPartRefreshesOrQueuesIt) {
  describePart(true, false);
  ModelDrawState.slotHasBuffers = 1;
  GLfloat m[16];
  turnedModelview(50, 0, 1, 0, m);
  ShadeRefreshSchedule = {4, 4};
  drawPartRange(First, Last);
  if (!platformDefersShadeWork()) {
    expectShadeFor(m, "refreshed while drawing");
    EXPECT_EQ(ShadeRebuildQueue.count, 0u);
    return;
  }
  // Dual build: queued with the part's whole range, drawn plain meanwhile.
  ASSERT_EQ(ShadeRebuildQueue.count, 1u);
  const uint32_t* entry = ShadeRebuildQueue.entries[0];
  EXPECT_EQ(entry[0], uint32_t(SceneSlot));
  EXPECT_EQ(entry[1], 1u);
  EXPECT_EQ(entry[2], First);
  EXPECT_EQ(entry[3], Last);
  EXPECT_EQ(ModelStore.partBuffers[SceneSlot][1].shadeBufferReady, 0u);
  // A full queue drops further refreshes instead of writing past its end.
  ShadeRebuildQueue.count = ShadeRebuildQueueSize;
  drawPartRange(First, Last);
  EXPECT_EQ(ShadeRebuildQueue.count, ShadeRebuildQueueSize);
  ShadeRebuildQueue.count = 0;
}

TEST_F(ShadeBuffers, NoRefreshWhenNotDueOrNotCelShaded) {
  const struct {
    const char* name;
    bool cel;
    ShadeRefreshScheduleRecord schedule;
  } cases[] = {{"not due", true, {4, 3}}, {"not cel-shaded", false, {4, 4}}};
  for (const auto& c : cases) {
    describePart(c.cel, false);
    ModelDrawState.slotHasBuffers = 1;
    ShadeRefreshSchedule = c.schedule;
    drawPartRange(First, Last);
    EXPECT_EQ(ModelStore.partBuffers[SceneSlot][1].shadeBufferReady, 0u) << c.name;
    EXPECT_EQ(ShadeRebuildQueue.count, 0u) << c.name;
  }
}

TEST_F(ShadeBuffers, QueuedPartIsRebuiltAtTheNextFrameStart) {
  // Whatever the build: the child process where there is one, otherwise the
  // frame itself, before anything is drawn, with the matrix left current.
  GLfloat m[16];
  turnedModelview(-70, 1, 1, 0, m);
  queuePart();
  startFrameWork();
  EXPECT_EQ(ShadeRebuildQueue.count, 0u);
  expectShadeFor(m, "after the frame start");
}

TEST_F(ShadeBuffers, ChildProcessRebuildsTheQueueFrameAfterFrame) {
  if (!platformDefersShadeWork()) GTEST_SKIP() << "only the dual build starts a child per frame";
  // The platform's frame start alone (without the in-process fallback): the
  // vfork child must do the work in our memory and our OpenGL context.
  const float angles[] = {10, 80, -45, 170};
  for (float angle : angles) {
    GLfloat m[16];
    turnedModelview(angle, 0.3f, 1, -0.4f, m);
    queuePart();
    platformFrameStart(runShadeRebuildQueue);
    EXPECT_EQ(ShadeRebuildQueue.count, 0u) << "the child emptied the queue, angle " << angle;
    expectShadeFor(m, "child");
  }
}

TEST_F(ShadeBuffers, CelPartWithoutShadeValuesIsDrawnPlain) {
  std::vector<unsigned char> pictures[2];
  // A big quad in front, from buffers.
  writeQuad(First, -2, -2, 2, 2, -3, 0.3f);
  writeQuad(First + 2, 0, 0, 0, 0, -3, 0.3f);
  buildPartBuffers(SceneSlot, 1, First, First + 3);
  for (int cel = 0; cel < 2; ++cel) {
    describePart(cel == 1, false, GrayTextureId);
    ModelDrawState.slotHasBuffers = 1;
    clearTo(0.0f);
    drawPartRange(First, First + 3);
    pictures[cel] = readPicture(Side);
  }
  EXPECT_TRUE(pictures[0] == pictures[1]);
  EXPECT_NEAR(pictures[0][(Side / 2 * Side + Side / 2) * 3], 128, 1);
}

TEST_F(ShadeBuffers, DetailPartFromBuffersMultipliesBothTextures) {
  writeQuad(First, -2, -2, 2, 2, -3, 0.3f);
  writeQuad(First + 2, 0, 0, 0, 0, -3, 0.3f);
  buildPartBuffers(SceneSlot, 1, First, First + 3);
  describePart(false, false, GrayTextureId);
  ModelDrawState.slotHasBuffers = 1;
  ModelDrawState.detailMode = 1;
  ModelDrawState.detailTextureId = DetailTextureId;
  clearTo(0.0f);
  drawPartRange(First, First + 3);
  EXPECT_NEAR(greyAt(Side / 2, Side / 2), int(0.8 * 0.5 * 255), 2) << "detail 0.8 times base 0.5";
  EXPECT_EQ(boundTextureId, DetailTextureId);
  expectPartReturnState("detail from buffers");
}
