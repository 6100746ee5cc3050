// Screen overlays and the fade: flat pictures over the 3D view in screen
// fractions (loading screen, logos, picture strip), gliding towards a target,
// and the tint that the frame multiplies into its finished picture.
#include "demo/demo.h"
#include "assets/assets.h"
#include "render/render.h"
#include "platform/gl_api.h"

OverlayEntry OverlayTable[OverlayCount];
FadeTintRecord FadeTint = {{1, 1, 1}, {1, 1, 1}};
unsigned overlayIdsInUse = 0;

namespace {
constexpr float GlideThreshold = 0.002f;   // speeds up to this mean "stay put"
constexpr double FadeRate = 0.2;           // per channel and second: a full fade takes 5 s

// Ids past the table would write outside it; they are ignored.
bool validOverlay(unsigned id) { return id < unsigned(OverlayCount); }
}  // namespace

uint32_t defineOverlay(unsigned id, float x, float y, float width, float height, const char* name,
                       float red, float green, float blue, float alpha) {
  if (!validOverlay(id)) return 0;
  OverlayEntry& entry = OverlayTable[id];
  OverlaySprite& s = entry.sprite;
  s.x = x, s.y = y;
  s.targetX = x, s.targetY = y;
  s.speed = 0;
  s.red = red, s.green = green, s.blue = blue, s.alpha = alpha;
  s.width = width, s.height = height;
  entry.visible = 1;
  if (id >= overlayIdsInUse) overlayIdsInUse = id + 1;
  // The registry finds a picture it already holds by name, so redefining is cheap.
  uint32_t texture = textureId(name);
  entry.textureId = int32_t(texture);
  return texture;
}

void moveOverlay(unsigned id, float targetX, float targetY, float speed) {
  if (!validOverlay(id)) return;
  OverlaySprite& s = OverlayTable[id].sprite;
  s.targetX = targetX, s.targetY = targetY, s.speed = speed;
}

void hideOverlay(unsigned id) {
  if (!validOverlay(id)) return;
  OverlayTable[id].visible = 0;
}

void glideOverlay(OverlaySprite& sprite, double rate) {
  if (!(sprite.speed > GlideThreshold)) return;
  // Both axes move at the same speed, so the longer way arrives later; at the
  // target the coordinate settles within one step of it.
  const double step = sprite.speed / rate;
  if (sprite.x > sprite.targetX) sprite.x = float(sprite.x - step);
  if (sprite.targetX > sprite.x) sprite.x = float(sprite.x + step);
  if (sprite.targetY > sprite.y) sprite.y = float(sprite.y + step);
  if (sprite.y > sprite.targetY) sprite.y = float(sprite.y - step);
}

void drawOverlays() {
  const double m = FrameClock.measuredRate;
  if (!frameDrawing) {
    // The sprites glide on, unseen.
    for (unsigned id = 0; id < overlayIdsInUse; ++id)
      if (OverlayTable[id].visible == 1) glideOverlay(OverlayTable[id].sprite, m);
    return;
  }
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  // Screen fractions: x 0..1 left to right, y 0..1 top to bottom.
  begin2DPass(1, 1);

  for (unsigned id = 0; id < overlayIdsInUse; ++id) {
    OverlayEntry& entry = OverlayTable[id];
    if (entry.visible != 1) continue;
    OverlaySprite& s = entry.sprite;
    glideOverlay(s, m);
    bindLinear(TextureNames[uint32_t(entry.textureId)]);
    glColor4f(s.red, s.green, s.blue, s.alpha);
    drawQuad({s.x, s.y, s.x + s.width, s.y + s.height});
  }

  // Depth testing stays off: the frame switches it on again itself.
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  end2DPass();
}

void stepFade() {
  const double step = FadeRate / FrameClock.clampedRate;
  for (int c = 0; c < 3; ++c) {
    float& current = FadeTint.current[c];
    const float target = FadeTint.target[c];
    if (current == target) continue;
    if (target > current) current = float(current + step);
    if (current > target) current = float(current - step);
  }
}
