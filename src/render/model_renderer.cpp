// The model renderer: one run of pool triangles drawn with the engine's look
// (base texture, toon-ramp cel shading or a second texture, additive blending,
// black outline), culled per block of 1000 triangles behind the viewer, and
// drawn either vertex by vertex or from the part's vertex buffers.
#include "render/render.h"
#include "assets/assets.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "base/base.h"

ModelDrawStateRecord ModelDrawState;
uint32_t boundTextureId;

namespace {
constexpr uint64_t BlockSize = 1000;
// blockVisible holds 8192 entries; its counter starts at 1 and is incremented
// before each store, so one call can record results in entries 2..8191 only.
constexpr uint64_t MaxBlockResults = 8190;
constexpr float BlendAlphaCap = 0.99f;  // a full alpha would make the blended part opaque-looking

struct Box {
  float min[3], max[3];
};

Box offsetBox(const BlockBoundsBox& bounds) {
  const float* p = ModelDrawState.modelPosition;
  return {{bounds.min[0] + p[0], bounds.min[1] + p[1], bounds.min[2] + p[2]},
          {bounds.max[0] + p[0], bounds.max[1] + p[1], bounds.max[2] + p[2]}};
}

// The box of the block that starts at `blockStart` (blocks of a call need not
// align with the store's blocks; the box is that of the block's first triangle).
Box blockBox(uint64_t blockStart) { return offsetBox(BlockBounds[blockIndex(blockStart)]); }

int boxVisible(const Box& box) {
  // The eye is the view's position rounded to 32 bits, then negated.
  const FrameView& view = RenderView;
  return isBoxVisible(-float(view.eye[0]), -float(view.eye[1]), -float(view.eye[2]), view.pitch, view.yaw, view.roll,
                      box.min[0], box.min[1], box.min[2], box.max[0], box.max[1], box.max[2]);
}

// Buffer mode: the first visible block decides; a part whose only visible
// block starts at its last triangle is not drawn.
bool bufferedPartVisible(uint32_t first, uint32_t last) {
  for (uint64_t start = first; start <= last; start += BlockSize)
    if (boxVisible(blockBox(start))) return start < last;
  return false;
}

// Immediate mode: one test of the union of the call's block boxes. An empty
// range has no blocks; its all-zero box is the single point modelPosition.
bool immediateRangeVisible(uint32_t first, uint32_t last) {
  BlockBoundsBox bounds = {{0, 0, 0}, {0, 0, 0}};
  bool any = false;
  for (uint64_t start = first; start <= last; start += BlockSize) {
    const BlockBoundsBox& b = BlockBounds[blockIndex(start)];
    for (int axis = 0; axis < 3; ++axis) {
      if (!any || b.min[axis] < bounds.min[axis]) bounds.min[axis] = b.min[axis];
      if (!any || b.max[axis] > bounds.max[axis]) bounds.max[axis] = b.max[axis];
    }
    any = true;
  }
  return boxVisible(offsetBox(bounds));
}

bool partHasBufferRecord(int slot, int part) { return slot >= 0 && slot < SlotCount && part >= 1 && part < PartsPerSlot; }

bool useBufferMode(uint32_t first, uint32_t last) {
  const ModelDrawStateRecord& st = ModelDrawState;
  if (st.slotHasBuffers != 1 || vertexBuffersAvailable != 1) return false;
  // The screen copy and the ground texture as base of a two-texture part are
  // drawn from the pool (their coordinates differ per unit there).
  if (st.detailMode == 1 && (st.baseTextureId == TextureIdScreenCopy || st.baseTextureId == TextureIdGround))
    return false;
  if (!partHasBufferRecord(st.currentSlot, st.currentPart)) return false;
  const PartBuffers& buffers = ModelStore.partBuffers[st.currentSlot][st.currentPart];
  // A part whose buffers could not be built is drawn from the pool. Buffers
  // hold exactly the part's own range; a different range is drawn from the
  // pool too, or the draw would read past the shade buffer.
  if (buffers.vertexCount == 0) return false;
  if (first <= last && uint64_t(buffers.vertexCount) != 3 * (uint64_t(last) - first + 1)) return false;
  return true;
}

void bindBaseTexture(uint32_t id) {
  if (id == boundTextureId) return;
  glBindTexture(GL_TEXTURE_2D, TextureNames[id]);
  boundTextureId = id;
}

// ---- Vertices -------------------------------------------------------------
// Triangle records hold three vertices of u, v, nx, ny, nz, x, y, z.
inline void celVertex(const float* v, const float* m) {
  glMultiTexCoord2fARB(GL_TEXTURE0_ARB, v[0], v[1]);
  glMultiTexCoord1fARB(GL_TEXTURE1_ARB, shadeCoordinate(m, v[2], v[3], v[4]));
  glVertex3fv(v + 5);
}
inline void detailVertex(const float* v) {
  glMultiTexCoord2fARB(GL_TEXTURE0_ARB, v[0], v[1]);
  glMultiTexCoord2fARB(GL_TEXTURE1_ARB, v[0], v[1] / 1.2f);
  glVertex3fv(v + 5);
}
inline void plainVertex(const float* v) {
  glMultiTexCoord2fARB(GL_TEXTURE0_ARB, v[0], v[1]);
  glVertex3fv(v + 5);
}
inline void plainVertexNoMultitexture(const float* v) {
  glTexCoord2f(v[0], v[1]);
  glVertex3fv(v + 5);
}

enum class Fill { Cel, Detail, Plain };

inline void fillTriangle(Fill fill, const Triangle& t, const float* m) {
  switch (fill) {
    case Fill::Cel:
      celVertex(t.v, m), celVertex(t.v + 8, m), celVertex(t.v + 16, m);
      break;
    case Fill::Detail:
      detailVertex(t.v), detailVertex(t.v + 8), detailVertex(t.v + 16);
      break;
    case Fill::Plain:
      if (multitextureAvailable)
        plainVertex(t.v), plainVertex(t.v + 8), plainVertex(t.v + 16);
      else
        plainVertexNoMultitexture(t.v), plainVertexNoMultitexture(t.v + 8), plainVertexNoMultitexture(t.v + 16);
      break;
  }
}

// Issues triangles start..end of one block, two per step (one per step for
// the two-texture variant); every triangle exactly once.
void fillBlock(Fill fill, uint64_t start, uint64_t end, const float* m) {
  uint64_t t = start;
  if (fill != Fill::Detail) {
    for (; t + 1 <= end; t += 2) {
      fillTriangle(fill, triangleAt(uint32_t(t)), m);
      fillTriangle(fill, triangleAt(uint32_t(t + 1)), m);
    }
  }
  for (; t <= end; ++t) fillTriangle(fill, triangleAt(uint32_t(t)), m);
}

inline void outlineTriangle(const Triangle& t) {
  glVertex3fv(t.v + 5);
  glVertex3fv(t.v + 13);
  glVertex3fv(t.v + 21);
}

// Outlines a block from its highest triangle down, three per step.
void outlineBlock(uint64_t start, uint64_t end) {
  uint64_t t = end + 1;  // one past the next triangle to issue
  for (; t >= start + 3; t -= 3) {
    outlineTriangle(triangleAt(uint32_t(t - 1)));
    outlineTriangle(triangleAt(uint32_t(t - 2)));
    outlineTriangle(triangleAt(uint32_t(t - 3)));
  }
  for (; t > start; --t) outlineTriangle(triangleAt(uint32_t(t - 1)));
}

const GLfloat OutlineColour[3] = {0.0f, 0.0f, 0.0f};

// Fill pass, outline pass and restore of immediate mode.
void drawImmediate(uint32_t first, uint32_t last, const float* m) {
  const ModelDrawStateRecord& st = ModelDrawState;
  const Fill fill = st.celShadePart == 1 ? Fill::Cel : st.detailMode == 1 ? Fill::Detail : Fill::Plain;
  if (fill == Fill::Cel) {
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_1D);
    glBindTexture(GL_TEXTURE_1D, ToonRamp);
  } else if (fill == Fill::Detail) {
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, TextureNames[st.detailTextureId]);
    boundTextureId = st.detailTextureId;
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, TextureNames[st.baseTextureId]);
  }
  // Unit 1 stays active through the pass: every coordinate names its unit.

  uint64_t blocksTested = 0;
  glBegin(GL_TRIANGLES);
  for (uint64_t start = first; start <= last; start += BlockSize) {
    const uint64_t end = start + BlockSize - 1 < last ? start + BlockSize - 1 : last;
    const uint8_t visible = boxVisible(blockBox(start)) ? 1 : 0;
    blockVisible[++blockVisibleCounter] = visible;
    ++blocksTested;
    if (visible) fillBlock(fill, start, end, m);
  }
  glEnd();

  glEnable(GL_CULL_FACE);
  switchTexturesOff();

  if (blocksTested > 0 && partOutlined(st)) {
    beginOutlinePass(st.outlineWidth);
    glBegin(GL_TRIANGLES);
    for (uint64_t k = blocksTested; k-- > 0;) {
      const uint64_t start = first + k * BlockSize;
      const uint64_t end = start + BlockSize - 1 < last ? start + BlockSize - 1 : last;
      if (blockVisible[blockVisibleCounter--]) outlineBlock(start, end);
    }
    glEnd();
  }
  leavePartState();
}

// Buffer mode refreshes a cel-shaded part's shade values on the schedule's
// due frames.
bool shadeSnapshotDue() { return shadeRefreshDue() && ModelDrawState.celShadePart == 1; }

// The refresh itself: at once with the current matrix, or in the dual build
// queued for the start of the next frame (until then the part keeps its
// current shading; a full queue drops the refresh the same way). False when
// the part cannot be drawn now.
bool takeShadeSnapshot(uint32_t first, uint32_t last) {
  const ModelDrawStateRecord& st = ModelDrawState;
  if (!platformDefersShadeWork()) {
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    return refreshShadeBuffer(st.currentSlot, st.currentPart, first, last, modelview);
  }
  ShadeRebuildQueueRecord& queue = ShadeRebuildQueue;
  if (queue.count < ShadeRebuildQueueSize) {
    uint32_t* entry = queue.entries[queue.count++];
    entry[0] = uint32_t(st.currentSlot);
    entry[1] = uint32_t(st.currentPart);
    entry[2] = first;
    entry[3] = last;
  }
  return true;
}
}  // namespace

float shadeCoordinate(const float m[16], float nx, float ny, float nz) {
  // The eye-space normal's projection on the light direction, unclamped: the
  // ramp texture's repeat wrap takes care of values outside 0..1.
  const float* l = LightDirection;
  return l[0] * (m[0] * nx + m[4] * ny + m[8] * nz) + l[1] * (m[1] * nx + m[5] * ny + m[9] * nz) +
         l[2] * (m[2] * nx + m[6] * ny + m[10] * nz);
}

// The one place that fixes what every drawing call leaves behind, in either
// mode; later passes rely on it:
//   GL_CULL_FACE on with glCullFace(GL_BACK), glDepthFunc(GL_LESS), both
//   polygon faces GL_FILL, GL_BLEND off, GL_TEXTURE_1D and GL_TEXTURE_2D off
//   on texture units 1 and 0, unit 0 active, GL_DEPTH_TEST and GL_LINE_SMOOTH
//   on with the line-smooth hint GL_NICEST (both set on the way in). Buffer
//   mode also leaves client unit 0 current, no client array enabled and no
//   array buffer bound (drawPartBuffers). The current colour and the line
//   width are whatever the call last set.
void leavePartState() {
  glEnable(GL_CULL_FACE);
  glDepthFunc(GL_LESS);
  glCullFace(GL_BACK);
  glPolygonMode(GL_BACK, GL_FILL);
  glPolygonMode(GL_FRONT, GL_FILL);
  glDisable(GL_BLEND);
  switchTexturesOff();
}

void switchTexturesOff() {
  if (multitextureAvailable) {
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
}

bool partOutlined(const ModelDrawStateRecord& state) {
  return state.outlineEnabled == 1 &&
         ((state.celShadeSlot == 1 && state.celShadePart == 1) || state.detailOutline == 1);
}

void beginOutlinePass(float width) {
  // Lines over the edges of front faces only (culling is on); LEQUAL lets
  // them pass over the fill's own depth values. A blended part keeps its
  // additive blending, so its black outline adds nothing.
  glPolygonMode(GL_FRONT, GL_LINE);
  glPolygonMode(GL_BACK, GL_LINE);
  glLineWidth(width);
  glCullFace(GL_BACK);
  glDepthFunc(GL_LEQUAL);
  glColor3fv(OutlineColour);
}

void drawPartRange(uint32_t first, uint32_t last) {
  ModelDrawStateRecord& st = ModelDrawState;
  if (!multitextureAvailable) {
    st.detailMode = 0;
    vertexBuffersAvailable = 0;  // for the rest of the run
  }

  // Triangles at or beyond the pool's capacity have no storage: a range that
  // lies wholly outside draws nothing, one that reaches past the end is cut.
  if (first <= last) {
    if (first >= TrianglePool.capacity) return;
    if (last >= TrianglePool.capacity) last = TrianglePool.capacity - 1;
  }

  const bool bufferMode = useBufferMode(first, last);
  if (!bufferMode && first <= last && uint64_t(last) - first >= MaxBlockResults * BlockSize) {
    // blockVisible cannot record more blocks than this for the outline's
    // replay; the blocks past the limit are not drawn.
    last = uint32_t(first + MaxBlockResults * BlockSize - 1);
  }
  if (bufferMode ? !bufferedPartVisible(first, last) : !immediateRangeVisible(first, last)) return;
  if (!frameDrawing) {
    // Nothing is drawn, but the shading is snapshotted when a drawn frame
    // would, so the part looks the same once frames are drawn again.
    if (bufferMode && shadeSnapshotDue()) takeShadeSnapshot(first, last);
    return;
  }

  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glDisable(GL_CULL_FACE);  // the fill pass draws both faces
  glEnable(GL_LINE_SMOOTH);
  blockVisibleCounter = 1;
  if (multitextureAvailable) glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_TEXTURE_2D);
  bindBaseTexture(st.baseTextureId);
  glEnable(GL_DEPTH_TEST);

  if (st.blendEnabled) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);  // additive; the alpha only meets the alpha test
    glColor4f(1.0f, 1.0f, 1.0f, st.blendAlpha > 0.98f ? BlendAlphaCap : st.blendAlpha);
  } else if (st.tintEnabled) {
    glColor3f(st.tintColour[0], st.tintColour[1], st.tintColour[2]);
  } else {
    glColor3f(1.0f, 1.0f, 1.0f);
  }

  if (!bufferMode) {
    // The matrix turns normals into shade values; only the cel fill reads it.
    float modelview[16];
    if (st.celShadePart == 1) glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    drawImmediate(first, last, modelview);
    return;
  }
  if (shadeSnapshotDue() && !takeShadeSnapshot(first, last)) {
    // Not drawn in this call; the state still returns as every call leaves it.
    leavePartState();
    return;
  }
  drawPartBuffers(st.currentSlot, st.currentPart);
}
