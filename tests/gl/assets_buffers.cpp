// Per-part vertex buffers on a real context: what a load puts in them, what a
// reload deletes, and which records the start-up clear forgets.
#include <gtest/gtest.h>
#include "gl_context.h"
#include "../unit/assets_fixtures.h"
#include "render/render.h"

using namespace assets_test;

namespace {
constexpr int Slot = 150;

// GL_BUFFER_SIZE is in bytes, so a 36-byte buffer gives nine floats. The binding is put back to 0
// so that the binding checks below see only what the loader left.
std::vector<float> bufferContents(GLuint buffer) {
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
  GLint bytes = 0;
  glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &bytes);
  std::vector<float> values(size_t(bytes) / sizeof(float));
  glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, bytes, values.data());
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  return values;
}

struct AssetsVertexBuffers : testing::Test {
  DataSandbox sandbox{"assets_buffers"};
  // The capability is the context's, found once per process: later tests in
  // the same process draw with it, so each test leaves it as it found it.
  uint8_t capabilityBefore = 0;
  // The capability is forced on, so the loader makes buffers even where the context's own check
  // found none.
  void SetUp() override {
    ASSERT_TRUE(ensureGlContext());
    resetStore(1000, {Slot, Slot + 1});
    capabilityBefore = vertexBuffersAvailable;
    vertexBuffersAvailable = 1;
  }
  void TearDown() override {
    vertexBuffersAvailable = capabilityBefore;
    releasePool();
  }
  // Every load rewrites the same file, so a second load into a slot replaces what the first put
  // there.
  void load(const std::string& text, int slot = Slot) {
    writeFile(sandbox.data("glm/m.glm"), text);
    loadModel("../DATA/glm/m.glm", slot);
  }
};
}  // namespace

TEST_F(AssetsVertexBuffers, EachPartGetsPositionsTextureCoordinatesAndNormalsInPoolOrder) {
  load(glmPart({}, 6, 1) + glmPart({}, 3, 100));
  EXPECT_EQ(ModelStore.slots[Slot].buffersReady, 1);
  const struct {
    int part, triangles, start;
  } parts[] = {{1, 2, 1}, {2, 1, 100}};
  for (const auto& p : parts) {
    const PartBuffers& buffers = ModelStore.partBuffers[Slot][p.part];
    EXPECT_EQ(buffers.vertexCount, uint32_t(3 * p.triangles)) << p.part;
    const std::vector<float> positions = bufferContents(buffers.positionBuffer);
    const std::vector<float> texCoords = bufferContents(buffers.texCoordBuffer);
    const std::vector<float> normals = bufferContents(buffers.normalBuffer);
    ASSERT_EQ(positions.size(), size_t(9 * p.triangles)) << p.part;  // 36 bytes a triangle
    ASSERT_EQ(texCoords.size(), size_t(6 * p.triangles)) << p.part;  // 24 bytes a triangle
    ASSERT_EQ(normals.size(), size_t(9 * p.triangles)) << p.part;
    // Vertex k of the part came from value line k of each of its blocks.
    for (int k = 0; k < 3 * p.triangles; ++k) {
      const float line = float(p.start + 3 * k);
      EXPECT_EQ(positions[3 * k], line) << p.part << " vertex " << k;
      EXPECT_EQ(positions[3 * k + 2], line + 2) << p.part << " vertex " << k;
      EXPECT_EQ(normals[3 * k + 1], line + 1001) << p.part << " vertex " << k;
      EXPECT_EQ(texCoords[2 * k], line + 2000) << p.part << " vertex " << k;
      EXPECT_EQ(texCoords[2 * k + 1], line + 2001) << p.part << " vertex " << k;
    }
  }
  // The loader must leave no array buffer bound, or later client-side arrays would read from it.
  GLint bound = -1;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
  EXPECT_EQ(bound, 0);
}

TEST_F(AssetsVertexBuffers, ReloadingDeletesTheOldBuffersWithTheShadeBuffer) {
  load(glmPart({}, 3) + glmPart({}, 3, 50));
  PartBuffers& first = ModelStore.partBuffers[Slot][1];
  // The renderer's shade buffer of part 1, as it would make it.
  glGenBuffersARB(1, &first.shadeBuffer);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, first.shadeBuffer);
  glBufferDataARB(GL_ARRAY_BUFFER_ARB, 12, nullptr, GL_STATIC_DRAW_ARB);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  first.shadeBufferReady = 1;
  // Part 2's buffer is listed too, since the new model has one part and part 2's buffers must
  // still go.
  const std::vector<GLuint> old = {first.positionBuffer, first.texCoordBuffer, first.normalBuffer, first.shadeBuffer,
                                   ModelStore.partBuffers[Slot][2].positionBuffer};
  for (GLuint name : old) ASSERT_TRUE(glIsBufferARB(name)) << name;

  load(glmPart({}, 6, 7));
  for (GLuint name : old) EXPECT_FALSE(glIsBufferARB(name)) << name;
  EXPECT_EQ(ModelStore.slots[Slot].partCount, 1);
  EXPECT_EQ(ModelStore.partBuffers[Slot][1].vertexCount, 6u);
  EXPECT_EQ(ModelStore.partBuffers[Slot][1].shadeBufferReady, 0u);
  EXPECT_EQ(ModelStore.partBuffers[Slot][2].vertexCount, 0u);
  // The new part's first value line starts at 7, so the buffer holds the new data, not the old.
  EXPECT_EQ(bufferContents(ModelStore.partBuffers[Slot][1].positionBuffer)[0], 7.0f);
}

TEST_F(AssetsVertexBuffers, WithoutTheCapabilityNoBuffersAreMade) {
  vertexBuffersAvailable = 0;
  load(glmPart({}, 3));
  EXPECT_EQ(ModelStore.slots[Slot].buffersReady, 0);
  EXPECT_EQ(ModelStore.partBuffers[Slot][1].vertexCount, 0u);
  EXPECT_EQ(ModelStore.partBuffers[Slot][1].positionBuffer, 0u);
}

TEST_F(AssetsVertexBuffers, TheStartUpClearForgetsTheRecordsTheStoreWrote) {
  load(glmPart({}, 3) + glmPart({}, 3, 50), Slot);
  load(glmPart({}, 3), Slot + 1);
  // Makes sure part 2 has a record before the clear, so the zeros after it are the clear's doing.
  ASSERT_NE(ModelStore.partBuffers[Slot][2].vertexCount, 0u);
  // Only the records are checked: counts and buffer names are zero afterwards. Whether the buffers
  // still exist on the context is not checked.
  prepareLookupTables();
  for (int slot : {Slot, Slot + 1})
    for (int part = 0; part <= 2; ++part) {
      const PartBuffers& buffers = ModelStore.partBuffers[slot][part];
      EXPECT_EQ(buffers.vertexCount, 0u) << slot << "/" << part;
      EXPECT_EQ(buffers.positionBuffer, 0u) << slot << "/" << part;
    }
}
