// The frame's model pass: every loaded, visible slot within the draw distance,
// part by part, with the part's description written into ModelDrawState and
// its outline chosen by distance, then drawn by the model renderer.
#include "render/render.h"
#include "assets/assets.h"
#include "platform/gl_api.h"

namespace {
constexpr float DrawDistance = 260;
constexpr float OutlineDistance = 30;
constexpr float OutlineWidth = 2.15f;
constexpr float BlendThreshold = 0.02f;
}  // namespace

// Every loaded, visible slot within the draw distance, part by part, each with
// its own translation and rotation pushed on the modelview matrix.
void drawModels() {
  const float eyeX = -float(RenderView.eye[0]);
  const float eyeY = -float(RenderView.eye[1]);
  const float eyeZ = -float(RenderView.eye[2]);
  for (int slot = 0; slot < SlotCount; ++slot) {
    const ModelSlot& s = ModelStore.slots[slot];
    if (s.loaded != 1 || s.visible != 1) continue;
    // The sky domes stand around the eye: always drawn, always fully outlined.
    const float d = (slot >= SlotSkyFirst && slot <= SlotSkyLast)
                        ? 0.0f
                        : distance3(eyeX, eyeY, eyeZ, s.position[0], s.position[1], s.position[2]);
    if (!(d < DrawDistance)) continue;
    ModelDrawState.detailOutline = 0;
    // Parts beyond the part table cannot exist; the store keeps to it too.
    for (int part = 1; part <= s.partCount && part < PartsPerSlot; ++part) {
      writePartDrawState(slot, part);
      glPushMatrix();
      glTranslatef(s.position[0], s.position[1], s.position[2]);
      glRotatef(s.rotation[0], 1, 0, 0);
      glRotatef(s.rotation[1], 0, 1, 0);
      glRotatef(s.rotation[2], 0, 0, 1);
      outlineForDistance(d, ModelDrawState);
      const MeshPart& p = ModelStore.parts[slot][part];
      drawPartRange(uint32_t(p.firstTriangle), uint32_t(p.lastTriangle));
      ModelDrawState.slotHasBuffers = 0;
      ModelDrawState.detailMode = 0;
      glPopMatrix();
    }
  }
}

void writePartDrawState(int slot, int part) {
  ModelDrawStateRecord& st = ModelDrawState;
  const ModelSlot& s = ModelStore.slots[slot];
  const MeshPart& p = ModelStore.parts[slot][part];
  st.modelPosition[0] = s.position[0];
  st.modelPosition[1] = s.position[1];
  st.modelPosition[2] = s.position[2];
  st.currentSlot = slot;
  st.currentPart = part;
  st.slotHasBuffers = uint8_t(s.buffersReady & 0xff);
  if (p.alpha > BlendThreshold) {
    st.blendEnabled = 1;
    st.blendAlpha = p.alpha;
  } else {
    st.blendEnabled = 0;
    st.blendAlpha = 1.0f;
  }
  st.celShadeSlot = s.noCelShading == 0 ? 1 : 0;
  st.celShadePart = (s.noCelShading == 0 && p.detailTexture == 0) ? 1 : 0;
  st.baseTextureId = uint32_t(p.baseTexture);
  if (p.detailTexture != 0) {
    st.detailMode = 1;
    st.detailTextureId = uint32_t(p.detailTexture);
    // Once a part of a cel-shaded slot has a second texture, the rest of the
    // slot is outlined as well.
    if (s.noCelShading == 0) st.detailOutline = 1;
  }
}

void outlineForDistance(float distance, ModelDrawStateRecord& state) {
  state.outlineEnabled = distance <= OutlineDistance ? 1 : 0;
  if (distance <= 15)
    state.outlineWidth = OutlineWidth;
  else if (distance <= 18.75f)
    state.outlineWidth = OutlineWidth / 1.5f;
  else if (distance <= 25)
    state.outlineWidth = OutlineWidth / 2.5f;
  else if (distance <= OutlineDistance)
    state.outlineWidth = OutlineWidth / 4;
}
