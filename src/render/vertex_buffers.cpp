// Drawing a part from its vertex buffers: the per-vertex shade buffer that is
// rebuilt every few frames on a schedule (or, in the dual build, queued and
// rebuilt at the start of the next frame), and the buffered fill and outline.
#include "render/render.h"
#include "assets/assets.h"
#include "platform/gl_api.h"
#include "base/base.h"
#include <cstdlib>

ShadeRefreshScheduleRecord ShadeRefreshSchedule = {1, 0};
ShadeRebuildQueueRecord ShadeRebuildQueue;

namespace {
// One scratch array for the shade values, kept between refreshes so that a
// refresh allocates only when a larger part than any before comes along.
float* shadeScratch = nullptr;
uint64_t shadeScratchCapacity = 0;  // in floats

bool reserveShadeScratch(uint64_t floats) {
  if (floats <= shadeScratchCapacity) return true;
  if (floats > SIZE_MAX / sizeof(float)) return false;
  void* grown = std::realloc(shadeScratch, size_t(floats) * sizeof(float));
  if (!grown) return false;
  shadeScratch = static_cast<float*>(grown);
  shadeScratchCapacity = floats;
  return true;
}
}  // namespace

void advanceShadeSchedule(double rate) {
  ShadeRefreshScheduleRecord& schedule = ShadeRefreshSchedule;
  // Faster frames refresh less often, so the work per second stays bounded.
  schedule.refreshInterval = 3;
  if (rate > 50) schedule.refreshInterval = 4;
  if (rate > 90) schedule.refreshInterval = 5;
  if (rate > 125) schedule.refreshInterval = 6;
  if (rate > 150) schedule.refreshInterval = 7;
  schedule.refreshCounter = schedule.refreshCounter + 1;
  if (schedule.refreshCounter > schedule.refreshInterval) schedule.refreshCounter = 0;
}

bool shadeRefreshDue() { return ShadeRefreshSchedule.refreshCounter >= ShadeRefreshSchedule.refreshInterval; }

bool refreshShadeBuffer(int slot, int part, uint32_t first, uint32_t last, const float modelview[16]) {
  // Only storage that exists is read: the range is cut at the pool's end.
  if (first > last || first >= TrianglePool.capacity) return true;
  if (last >= TrianglePool.capacity) last = TrianglePool.capacity - 1;

  PartBuffers& buffers = ModelStore.partBuffers[slot][part];
  const uint64_t triangles = uint64_t(last) - first + 1;
  if (!reserveShadeScratch(triangles * 3)) {
    // The old values must not stay: the part is drawn plain until a refresh succeeds.
    if (buffers.shadeBufferReady == 1) glDeleteBuffersARB(1, &buffers.shadeBuffer);
    buffers.shadeBuffer = 0;
    buffers.shadeBufferReady = 0;
    return false;
  }
  float* out = shadeScratch;
  for (uint64_t t = first; t <= last; ++t) {
    const float* v = triangleAt(uint32_t(t)).v;
    *out++ = shadeCoordinate(modelview, v[2], v[3], v[4]);
    *out++ = shadeCoordinate(modelview, v[10], v[11], v[12]);
    *out++ = shadeCoordinate(modelview, v[18], v[19], v[20]);
  }
  // A refresh refills the part's own buffer: the same values under the same
  // name as a deleted and remade one, without giving its storage back and
  // asking for it again every few frames.
  if (buffers.shadeBufferReady != 1) glGenBuffersARB(1, &buffers.shadeBuffer);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers.shadeBuffer);
  buffers.shadeBufferReady = 1;
  glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(triangles * 3 * sizeof(float)), shadeScratch,
                  GL_STATIC_DRAW_ARB);
  // Client-side arrays of later passes must not be taken as buffer offsets.
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  return true;
}

void runShadeRebuildQueue() {
  ShadeRebuildQueueRecord& queue = ShadeRebuildQueue;
  if (queue.count == 0) return;
  // One matrix for every queued part: the one the previous frame left current.
  float modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  const uint32_t count = queue.count < ShadeRebuildQueueSize ? queue.count : ShadeRebuildQueueSize;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t* entry = queue.entries[i];
    if (int(entry[0]) < 0 || int(entry[0]) >= SlotCount || entry[1] < 1 || entry[1] >= uint32_t(PartsPerSlot))
      continue;
    if (!refreshShadeBuffer(int(entry[0]), int(entry[1]), entry[2], entry[3], modelview)) return;
  }
  queue.count = 0;
}

// Fill from the part's buffers in one of the renderer's three looks, then the
// outline, then the state every drawing call leaves (see leavePartState).
// The common set-up of drawPartRange came first: unit 0 active with the base
// texture bound and enabled, vertex colour and blending set.
void drawPartBuffers(int slot, int part) {
  const ModelDrawStateRecord& st = ModelDrawState;
  const PartBuffers& buffers = ModelStore.partBuffers[slot][part];
  const GLsizei vertices = GLsizei(buffers.vertexCount);

  // A cel-shaded part without a shade buffer yet is drawn plain.
  const bool cel = st.celShadePart == 1 && buffers.shadeBufferReady == 1;
  const bool detail = !cel && st.detailMode == 1;
  if (cel || detail) {
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    if (detail) {
      glBindTexture(GL_TEXTURE_2D, TextureNames[st.detailTextureId]);
      boundTextureId = st.detailTextureId;
    }
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers.texCoordBuffer);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);

    glActiveTextureARB(GL_TEXTURE1_ARB);
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    if (cel) {
      glEnable(GL_TEXTURE_1D);
      glBindTexture(GL_TEXTURE_1D, ToonRamp);
    } else {
      // The second unit shows the base texture with the same coordinates.
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, TextureNames[st.baseTextureId]);
    }
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, cel ? buffers.shadeBuffer : buffers.texCoordBuffer);
    glTexCoordPointer(cel ? 1 : 2, GL_FLOAT, 0, nullptr);
  } else {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers.texCoordBuffer);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers.positionBuffer);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glDrawArrays(GL_TRIANGLES, 0, vertices);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (cel || detail) {
    // Unit 0's coordinate array is switched off too, so that no array stays
    // pointing into this part's buffer.
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    switchTexturesOff();
  }

  if (partOutlined(st)) {
    glEnable(GL_CULL_FACE);
    switchTexturesOff();
    beginOutlinePass(st.outlineWidth);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers.positionBuffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers.texCoordBuffer);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, vertices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  leavePartState();
}
