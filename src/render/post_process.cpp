// What the frame does after the scene: the screen copy, the glow capture into
// a ring of five small textures, the composite of the copy, two enlarged
// copies and the glow layers with the fade's tint, and the seven-frame
// transition after a camera cut. The plan of each frame (detail level, cut,
// alphas) is arithmetic apart from the drawing, so tests check it alone. The
// 2D pass and its textured quad are the demo's overlays' too.
#include "render/render.h"
#include "assets/assets.h"
#include "base/base.h"
#include "platform/gl_api.h"

FramePostState FramePost = {0, 0, 0, 0.0f, 8.0f, 0, {0, 0, 0}, double(1.9f)};

void drawQuad(const QuadRect& r) {
  // Texture t = 1 at the top: the copy's first row is the bottom of the frame,
  // as a picture's first row is its bottom.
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

namespace {
constexpr double CutDistance = 300;

void copyScreen() {
  const int edge = int(ScreenCopySize);
  glBindTexture(GL_TEXTURE_2D, RenderTextures[ScreenCopyEntry]);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, edge, edge, 0);
}

// Shrinks the screen copy into the lower-left B x B pixels and keeps them in
// the ring entry that receives the next capture.
void captureGlow(const FrameLook& look, const float tint[3]) {
  FramePost.glowFade = 0.75f;
  if (!frameDrawing) return;
  beginScenePass();
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  begin2DPass(ScreenCopySize, ScreenCopySize);
  bindLinear(RenderTextures[ScreenCopyEntry]);
  glColor4f(tint[0], tint[1], tint[2], 1.0f);
  drawQuad(glowCaptureRect(FramePost.captureSize, ScreenSize.width, ScreenSize.height, ScreenCopySize));
  const int edge = int(FramePost.captureSize);
  glBindTexture(GL_TEXTURE_2D, RenderTextures[FramePost.glowRingIndex]);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, look.transition ? GL_RGB : GL_INTENSITY, 0, 0, edge, edge, 0);
  end2DPass();
}

// The final picture on a 640 x 480 virtual screen: the copy and two enlarged
// copies added together, then up to four glow layers from the ring, newest first.
void composite(const FrameLook& look, int squareEdge, const float tint[3]) {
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
  glColor4f(tint[0], tint[1], tint[2], look.layerAlpha);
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

void postProcessFrame(const FrameLook& look, int squareEdge, const float tint[3]) {
  if (frameDrawing) copyScreen();
  const bool captured = glowCaptureDue(FramePost, FrameClock.detailLevel);
  if (captured) captureGlow(look, tint);
  composite(look, squareEdge, tint);
  advanceGlowRing(FramePost, captured, look.transition);
  if (frameDrawing) restoreAfterFrame();
}

FrameLook planFrameLook(FramePostState& post, FrameClockRecord& clock, const double cameraPosition[3]) {
  FrameLook look = {1.0f, 1.0f, false};
  post.captureSize = 8;
  clock.detailLevel = 0;
  if (clock.measuredRate > 50) clock.detailLevel = 1;
  if (clock.measuredRate > 80) clock.detailLevel = 2;

  bool cut = false;
  for (int axis = 0; axis < 3; ++axis) {
    const double previous = post.previousCamera[axis];
    if (cameraPosition[axis] - previous > CutDistance || previous - cameraPosition[axis] > CutDistance) cut = true;
  }
  if (cut) post.cutCountdown = 8;
  for (int axis = 0; axis < 3; ++axis) post.previousCamera[axis] = float(cameraPosition[axis]);

  // The frame that sees the cut and the six after it: dimmer copies, a
  // full-size colour capture and a weaker glow, so the old view fades out.
  --post.cutCountdown;
  if (post.cutCountdown > 0) {
    look.layerAlpha = post.cutCountdown > 4 ? 0.56f : 0.7f;
    look.glowAlpha = 0.6f;
    post.captureSize = ScreenCopyEdge;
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
