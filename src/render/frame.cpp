// One frame, in its order: the clock, the plan of the post-processing (detail
// level, cut), the 3D scene drawn into a square of at most 512 x 512 pixels
// from the view the caller hands in (landscape, sky, the caller's particles,
// the models, the caller's overlays), then the post-processing and the swap.
#include "render/render.h"
#include "assets/assets.h"
#include "base/base.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "platform/window.h"
#include <cmath>

uint64_t framesComposed;
FrameView RenderView;
bool frameDrawing = true;

namespace {
void measureRate() {
  if (!frameClockCountFrame(FrameClock)) return;
  frameClockMeasure(FrameClock, platformFrameClockNow(), platformFrameClockUnitsPerSecond(),
                    platformFrameClockFirstOffset(), platformFrameClockIsUnset(FrameClock.lastMeasureTime));
}

void placeSky() {
  float z, y, x;
  skyPlacement(RenderView.eye, RenderView.pitch, RenderView.yaw, z, y, x);
  for (int slot = SlotSkyFirst; slot <= SlotSkyLast; ++slot) setSlotPositionMirrored(slot, z, y, x);
}
}  // namespace

void skyPlacement(const double cameraPosition[3], float pitch, float yaw, float& z, float& y, float& x) {
  const double p = engineRadians(pitch), w = engineRadians(yaw);
  x = float(cameraPosition[0] + 0.2 * std::cos(p) * std::sin(w));
  y = float(-cameraPosition[1]);
  z = float(cameraPosition[2] - std::cos(p) * std::cos(w));
}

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
  glRotatef(RenderView.pitch, 1, 0, 0);
  glRotatef(RenderView.yaw, 0, 1, 0);
  glRotatef(RenderView.roll, 0, 1, 1);
  glTranslatef(float(RenderView.eye[0]), float(RenderView.eye[1]), float(RenderView.eye[2]));
}

void startFrameWork() {
  platformFrameStart(runShadeRebuildQueue);
  // Where no child process could take the queued shade work (or the target
  // has none), it runs here, before anything is drawn, with the matrix the
  // previous frame left current.
  if (ShadeRebuildQueue.count > 0) runShadeRebuildQueue();
  ShadeRebuildQueue.count = 0;
}

void renderFrame(const FrameView& view) {
  RenderView = view;
  boundTextureId = 0;
  measureRate();
  frameClockClamp(FrameClock);
  const FrameLook look = planFrameLook(FramePost, FrameClock, RenderView.eye);
  const int squareEdge = renderSquareEdge();

  beginScenePass();
  // The scene goes into the lower-left S x S square with the full window's
  // projection; the composite stretches it back to the window's proportions.
  glViewport(0, 0, squareEdge, squareEdge);
  if (RenderView.landscape) drawLandscape();
  placeSky();
  advanceShadeSchedule(FrameClock.measuredRate);
  RenderView.particles();
  // Other passes bind textures without the renderer's cache.
  boundTextureId = 0;
  drawModels();
  boundTextureId = 0;
  RenderView.overlays();

  postProcessFrame(look, squareEdge, RenderView.tint);
  ++framesComposed;
}

void composeFrame(const FrameView& view) {
  frameDrawing = platformFrameDrawn();
  startFrameWork();
  renderFrame(view);
  windowSwapBuffers();
  // Events are dispatched while the demo plays, so Esc works; the pump never
  // draws a frame of its own.
  windowPumpEvents();
}
