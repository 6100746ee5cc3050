// One frame: the clock, cut detection, the 3D scene drawn into a square of at
// most 512 x 512 pixels (landscape, sky, particles, models, overlays), the
// screen copy, the glow capture and its ring, the composite and the fade.
#include "render/render.h"
#include "assets/assets.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "base/base.h"
#include <cmath>

FrameClockRecord FrameClock = {60, 0, 0, 40, 40, 0};
FramePostState FramePost = {0, 0, 0, 0.0f, 8.0f, 0, {0, 0, 0}, double(1.9f)};
uint64_t framesComposed;
CameraRecord Camera;
FadeTintRecord FadeTint = {{1, 1, 1}, {1, 1, 1}};
bool frameDrawing = true;

namespace {
constexpr float DrawDistance = 260;
constexpr float OutlineDistance = 30;
constexpr float OutlineWidth = 2.15f;
constexpr float BlendThreshold = 0.02f;
constexpr double CutDistance = 300;
constexpr int GlowRingSize = 5;   // RenderTextures entries 0 to 4
constexpr int ScreenCopyEntry = 7;
constexpr double Pi = 3.14;       // the engine's degree conversions all use this value

double radians(double degrees) { return degrees / 180.0 * Pi; }

void drawQuad(const QuadRect& r) {
  // Texture t = 1 at the top: the copy's first row is the bottom of the frame.
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(r.left, r.top);
  glTexCoord2f(0, 0);
  glVertex2f(r.left, r.bottom);
  glTexCoord2f(1, 0);
  glVertex2f(r.right, r.bottom);
  glTexCoord2f(1, 1);
  glVertex2f(r.right, r.top);
  glEnd();
}

// A 2D pass over an orthographic space with y downward. Both matrices are
// pushed, so end2DPass puts the stacks back as deep as they were.
void begin2DPass(double width, double height) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void end2DPass() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void bindLinear(uint32_t texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void measureRate() {
  if (!frameClockCountFrame(FrameClock)) return;
  frameClockMeasure(FrameClock, platformFrameClockNow(), platformFrameClockUnitsPerSecond(),
                    platformFrameClockFirstOffset(), platformFrameClockIsUnset(FrameClock.lastMeasureTime));
}

void placeSky() {
  float a, b, c;
  skyPlacement(Camera.position, Camera.pitch, Camera.yaw, a, b, c);
  for (int slot = SlotSkyFirst; slot <= SlotSkyLast; ++slot) setSlotPositionMirrored(slot, a, b, c);
}

// Every loaded, visible slot within the draw distance, part by part, each with
// its own translation and rotation pushed on the modelview matrix.
void drawModels() {
  const float eyeX = -float(Camera.position[0]);
  const float eyeY = -float(Camera.position[1]);
  const float eyeZ = -float(Camera.position[2]);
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

void copyScreen() {
  const int edge = int(ScreenCopySize);
  glBindTexture(GL_TEXTURE_2D, RenderTextures[ScreenCopyEntry]);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, edge, edge, 0);
}

// Shrinks the screen copy into the lower-left B x B pixels and keeps them in
// the ring entry that receives the next capture.
void captureGlow(const FrameLook& look) {
  FramePost.glowFade = 0.75f;
  if (!frameDrawing) return;
  beginScenePass();
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  begin2DPass(ScreenCopySize, ScreenCopySize);
  bindLinear(RenderTextures[ScreenCopyEntry]);
  glColor4f(FadeTint.current[0], FadeTint.current[1], FadeTint.current[2], 1.0f);
  drawQuad(glowCaptureRect(FramePost.captureSize, ScreenSize.width, ScreenSize.height, ScreenCopySize));
  const int edge = int(FramePost.captureSize);
  glBindTexture(GL_TEXTURE_2D, RenderTextures[FramePost.glowRingIndex]);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, look.transition ? GL_RGB : GL_INTENSITY, 0, 0, edge, edge, 0);
  end2DPass();
}

// The final picture on a 640 x 480 virtual screen: the copy and two enlarged
// copies added together, then up to four glow layers from the ring, newest first.
void composite(const FrameLook& look, int squareEdge) {
  // The layer alphas move the glow's cross-fade on, drawn or not.
  float alphas[4];
  const int layers = glowLayerAlphas(FramePost, FrameClock.detailLevel, look.glowAlpha, alphas);
  if (!frameDrawing) return;

  beginScenePass();  // clears the window
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  begin2DPass(640, 480);
  bindLinear(RenderTextures[ScreenCopyEntry]);
  glColor4f(FadeTint.current[0], FadeTint.current[1], FadeTint.current[2], look.layerAlpha);
  drawQuad(compositeRect(squareEdge, ScreenCopySize, 0));
  drawQuad(compositeRect(squareEdge, ScreenCopySize, FramePost.zoomSpread));
  drawQuad(compositeRect(squareEdge, ScreenCopySize, 1.7 * FramePost.zoomSpread));

  int entry = FramePost.glowRingIndex;
  for (int layer = 0; layer < layers; ++layer) {
    bindLinear(RenderTextures[entry]);
    glColor4f(1.0f, 1.0f, 1.0f, alphas[layer]);
    drawQuad({0, 0, 640, 480});
    entry = entry == 0 ? GlowRingSize - 1 : entry - 1;
  }
}

// The state every frame leaves: depth test on, 2D texturing and blending off,
// texture 0 bound on unit 0, modelview the current matrix mode, and both
// matrix stacks as deep as they were when the frame began (the composite's
// 2D set-up is popped here; the modelview then holds the composite's camera
// transform, which the dual build's shade work reads at the next frame start).
void restoreAfterFrame() {
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, 0);
  end2DPass();
}
}  // namespace

// ---- Frame clock --------------------------------------------------------------

bool frameClockCountFrame(FrameClockRecord& clock) {
  if (clock.measureInterval <= 3) clock.measureInterval = 4;
  // The counter is compared before it is incremented: a measurement comes
  // every measureInterval + 2 frames.
  if (clock.frameCounter++ > clock.measureInterval) {
    clock.frameCounter = 0;
    return true;
  }
  return false;
}

void frameClockMeasure(FrameClockRecord& clock, double now, double unitsPerSecond, double firstOffset,
                       bool lastTimeUnset) {
  if (lastTimeUnset) clock.lastMeasureTime = now - firstOffset;
  if (now != clock.lastMeasureTime) {
    // Counts measureInterval + 1 frames although measureInterval + 2 passed;
    // every per-second speed of the demo is tuned to this rate.
    clock.measuredRate = double(clock.measureInterval + 1) / ((now - clock.lastMeasureTime) / unitsPerSecond);
  }
  clock.lastMeasureTime = now;
}

void frameClockClamp(FrameClockRecord& clock) {
  clock.clampedRate = clock.measuredRate;
  if (clock.clampedRate < 15) clock.clampedRate = 15;
  if (clock.clampedRate > 2000) clock.clampedRate = 2000;
}

// ---- Post-processing plan -----------------------------------------------------------

FrameLook planFrameLook(FramePostState& post, FrameClockRecord& clock, const double camera[3]) {
  FrameLook look = {1.0f, 1.0f, false};
  post.captureSize = 8;
  clock.detailLevel = 0;
  if (clock.measuredRate > 50) clock.detailLevel = 1;
  if (clock.measuredRate > 80) clock.detailLevel = 2;

  bool cut = false;
  for (int axis = 0; axis < 3; ++axis) {
    const double previous = post.previousCamera[axis];
    if (camera[axis] - previous > CutDistance || previous - camera[axis] > CutDistance) cut = true;
  }
  if (cut) post.cutCountdown = 8;
  for (int axis = 0; axis < 3; ++axis) post.previousCamera[axis] = float(camera[axis]);

  // The frame that sees the cut and the six after it: dimmer copies, a
  // full-size colour capture and a weaker glow, so the old view fades out.
  --post.cutCountdown;
  if (post.cutCountdown > 0) {
    look.layerAlpha = post.cutCountdown > 4 ? 0.56f : 0.7f;
    look.glowAlpha = 0.6f;
    post.captureSize = 512;
    look.transition = true;
    clock.detailLevel = 0;
  } else {
    post.cutCountdown = 0;
  }
  return look;
}

bool glowCaptureDue(FramePostState& post, uint8_t detailLevel) {
  if (detailLevel == 0) return true;
  if (post.captureSkipCounter++ > detailLevel) {
    post.captureSkipCounter = 0;
    return true;
  }
  return false;
}

int glowLayerAlphas(FramePostState& post, uint8_t detailLevel, float glowAlpha, float alphas[4]) {
  int layers = 0;
  for (int layer = 0; layer < 4 && glowAlpha >= 0.0f; ++layer) {
    float alpha = glowAlpha;
    if (detailLevel > 0 && layer == 0) {
      // The newest capture is thinned out at higher levels: cross-fade it in.
      post.glowFade = post.glowFade + 1.0f / float(detailLevel);
      if (post.glowFade > 1.0f) post.glowFade = 1.0f;
      alpha = glowAlpha * (1.0f - post.glowFade);
    } else if (detailLevel > 0 && layer == 1) {
      alpha = glowAlpha * post.glowFade;
    }
    alphas[layers++] = alpha;
    glowAlpha -= 0.17f;
  }
  return layers;
}

void advanceGlowRing(FramePostState& post, bool captured, bool transition) {
  ++post.ringAdvanceCounter;
  if (post.ringAdvanceCounter > 1 && captured) {
    post.glowRingIndex = uint8_t(post.glowRingIndex >= GlowRingSize - 1 ? 0 : post.glowRingIndex + 1);
    post.ringAdvanceCounter = transition ? 0 : 1;
  }
}

int renderSquareEdge() {
  const int edge = int(ScreenCopySize);
  return edge < ScreenSize.height ? edge : ScreenSize.height;
}

QuadRect compositeRect(int squareEdge, float screenCopySize, double enlarge) {
  // The S x S square fills the virtual screen; the rest of the copy lies
  // beyond it when S is smaller than the copy.
  const double right = double(screenCopySize) * 640.0 / squareEdge;
  const double top = 480.0 - double(screenCopySize) * 480.0 / squareEdge;
  return {float(0 - enlarge), float(top - enlarge), float(right + enlarge), float(480 + enlarge)};
}

QuadRect glowCaptureRect(float captureSize, int screenWidth, int screenHeight, float screenCopySize) {
  // The capture pass draws over the full window with a screen-copy-sized
  // orthographic space; these factors make the quad about B x B pixels.
  const float right = float(double(captureSize / 2.25f) * 1152.0 / screenWidth);
  const float top = float(screenCopySize - double(captureSize / 1.7f) * 864.0 / screenHeight);
  return {0.0f, top, right, screenCopySize};
}

void skyPlacement(const double position[3], float pitch, float yaw, float& a, float& b, float& c) {
  const double p = radians(pitch), y = radians(yaw);
  c = float(position[0] + 0.2 * std::cos(p) * std::sin(y));
  b = float(-position[1]);
  a = float(position[2] - std::cos(p) * std::cos(y));
}

// ---- Model pass state ----------------------------------------------------------------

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

void outlineForDistance(float d, ModelDrawStateRecord& st) {
  st.outlineEnabled = d <= OutlineDistance ? 1 : 0;
  if (d <= 15)
    st.outlineWidth = OutlineWidth;
  else if (d <= 18.75f)
    st.outlineWidth = OutlineWidth / 1.5f;
  else if (d <= 25)
    st.outlineWidth = OutlineWidth / 2.5f;
  else if (d <= OutlineDistance)
    st.outlineWidth = OutlineWidth / 4;
}

// ---- The frame ---------------------------------------------------------------------------

void beginScenePass() {
  glViewport(0, 0, ScreenSize.width, ScreenSize.height);
  // The matrices are set up in a frame that is not drawn as well: the shade
  // snapshots read them.
  if (frameDrawing) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(65.0, double(ScreenSize.width) / double(ScreenSize.height), 0.1, 5000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glShadeModel(GL_SMOOTH);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glLoadIdentity();
  glRotatef(Camera.pitch, 1, 0, 0);
  glRotatef(Camera.yaw, 0, 1, 0);
  glRotatef(Camera.roll, 0, 1, 1);
  glTranslatef(float(Camera.position[0]), float(Camera.position[1]), float(Camera.position[2]));
}

void startFrameWork() {
  platformFrameStart(runShadeRebuildQueue);
  // Where no child process could take the queued shade work (or the target
  // has none), it runs here, before anything is drawn, with the matrix the
  // previous frame left current.
  if (ShadeRebuildQueue.count > 0) runShadeRebuildQueue();
  ShadeRebuildQueue.count = 0;
}

void renderFrame() {
  FramePasses.stepFade();
  boundTextureId = 0;
  measureRate();
  frameClockClamp(FrameClock);
  const FrameLook look = planFrameLook(FramePost, FrameClock, Camera.position);
  const int squareEdge = renderSquareEdge();

  beginScenePass();
  // The scene goes into the lower-left S x S square with the full window's
  // projection; the composite stretches it back to the window's proportions.
  glViewport(0, 0, squareEdge, squareEdge);
  if (landscapeEnabled == 1) drawLandscape();
  placeSky();
  advanceShadeSchedule(FrameClock.measuredRate);
  FramePasses.particles();
  // Other passes bind textures without the renderer's cache.
  boundTextureId = 0;
  drawModels();
  boundTextureId = 0;
  FramePasses.overlays();

  if (frameDrawing) copyScreen();
  const bool captured = glowCaptureDue(FramePost, FrameClock.detailLevel);
  if (captured) captureGlow(look);
  composite(look, squareEdge);
  advanceGlowRing(FramePost, captured, look.transition);
  if (frameDrawing) restoreAfterFrame();
  ++framesComposed;
}

void composeFrame() {
  frameDrawing = platformFrameDrawn();
  startFrameWork();
  renderFrame();
  windowSwapBuffers();
  // Events are dispatched while the demo plays, so Esc works; the pump never
  // draws a frame of its own.
  windowPumpEvents();
}

