// Immediate-mode drawing for the contact sheet, after the demo's rules: the
// cel ramp addressed by the eye-space normal, black outlines over the far
// side's edges, added light for blended parts, two textures for detail parts,
// the landscape with its light factor and grass tufts, particle streaks, and
// the frame's threefold additive composition with its glow.
#include "sheet.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

std::string dataRoot;
// Caches textures by path. A failed read is stored as 0, so a missing file is tried only once, and
// bindUnit then draws without that texture.
std::map<std::string, GLuint> textures;
// Holds the 1D cel ramp built by sheetInitState. It is 0 until that call.
GLuint ramp = 0;
GLuint mirrorStandIn = 0;
constexpr float DemoPi = 3.14f;   // the demo converts degrees with 3.14

// Applies pitch, then yaw, then the position. The position holds negated eye coordinates, the form
// cameraLookingAt returns.
void setCamera(const SheetCamera& cam) {
  glRotatef(cam.pitch, 1, 0, 0);
  glRotatef(cam.yaw, 0, 1, 0);
  glTranslatef(float(cam.position[0]), float(cam.position[1]), float(cam.position[2]));
}

// Near plane 0.1, far plane 5000. The modelview is reset to identity, so the camera has to be
// applied after this call.
void projection(int width, int height, float fov) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(fov, double(width) / height, 0.1, 5000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// A name of 0 disables the target on that unit. The unit stays active afterwards, so later binds
// and texture coordinates go to it.
void bindUnit(GLenum unit, GLenum target, GLuint name) {
  glActiveTexture(unit);
  if (name) {
    glEnable(target);
    glBindTexture(target, name);
  } else {
    glDisable(target);
  }
}

struct PartLook {
  bool cel, blend, detail;
  GLuint base, second;
};

// One part in the demo's three looks, then its outline.
void drawPart(const SheetPart& p, bool slotCel, bool outline, float outlineWidth, const std::string& skyPicture,
              bool isSky, bool firstPart) {
  PartLook look{};
  look.blend = p.alpha > 0.02f;
  look.detail = !p.detail.empty();
  look.cel = slotCel && !look.detail;
  std::string baseName = (isSky && firstPart && !skyPicture.empty()) ? skyPicture : p.base;
  look.base = p.mirror ? mirrorStandIn : sheetTexture(baseName);
  look.second = look.detail ? sheetTexture(p.detail) : 0;

  // Reads the modelview before drawing. Entries 2, 6 and 10 turn a normal into its eye-space z,
  // which becomes the 1D ramp coordinate. With the ramp from sheetInitState, a z of 0 gives 0 and
  // z near 1 gives 0.9 to 1, so only normals facing the eye come out bright.
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  if (look.blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(1, 1, 1, p.alpha > 0.98f ? 0.99f : p.alpha);
  } else {
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
  }
  if (look.detail) {
    // For detail parts, unit 0 takes the detail picture and unit 1 the base picture. Further down,
    // the base picture's v coordinate is divided by 1.2.
    bindUnit(GL_TEXTURE0, GL_TEXTURE_2D, look.second);
    bindUnit(GL_TEXTURE1, GL_TEXTURE_2D, look.base);
    glColor4f(1, 1, 1, 1);
  } else {
    bindUnit(GL_TEXTURE0, GL_TEXTURE_2D, look.base);
    if (look.cel) {
      bindUnit(GL_TEXTURE1, GL_TEXTURE_1D, ramp);
    }
  }
  size_t n = p.pos.size() / 3;
  glBegin(GL_TRIANGLES);
  for (size_t i = 0; i < n; i++) {
    // A vertex without texture coordinates gets (0, 0).
    float u = i * 2 + 1 < p.uv.size() ? p.uv[i * 2] : 0, v = i * 2 + 1 < p.uv.size() ? p.uv[i * 2 + 1] : 0;
    glMultiTexCoord2f(GL_TEXTURE0, u, v);
    if (look.detail) glMultiTexCoord2f(GL_TEXTURE1, u, v / 1.2f);
    if (look.cel && i * 3 + 2 < p.nrm.size()) {
      const float* nn = &p.nrm[i * 3];
      glMultiTexCoord1f(GL_TEXTURE1, m[2] * nn[0] + m[6] * nn[1] + m[10] * nn[2]);
    }
    glVertex3fv(&p.pos[i * 3]);
  }
  glEnd();
  // Both targets of unit 1 are disabled, because either one may have been enabled. Unit 0 goes
  // last, so it is the active unit on return, which the binds in sheetTextureAt and drawGrass rely
  // on.
  bindUnit(GL_TEXTURE1, GL_TEXTURE_1D, 0);
  bindUnit(GL_TEXTURE1, GL_TEXTURE_2D, 0);
  bindUnit(GL_TEXTURE0, GL_TEXTURE_2D, 0);
  // Only cel parts get an outline. Their triangles are drawn again as black lines with back faces
  // culled. The depth test is LEQUAL so the lines pass at the depths the fill pass wrote, and the
  // depth function goes back to LESS afterwards.
  if (outline && look.cel) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(outlineWidth);
    glDepthFunc(GL_LEQUAL);
    glColor3f(0, 0, 0);
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i < n; i++) glVertex3fv(&p.pos[i * 3]);
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
  }
  glDisable(GL_BLEND);
}

void drawModel(const SheetModel& model, bool outline, float outlineWidth, const std::string& skyPicture, bool isSky) {
  for (size_t k = 0; k < model.parts.size(); k++)
    drawPart(model.parts[k], !model.noCel, outline, outlineWidth, skyPicture, isSky, k == 0);
}

// The landscape's running light factor: the step to the next cell along the column.
float lightFactor = 1;
// Divides the next cell's elevation in the column by this one's. A ratio below 1 is steepened to
// 21f - 20 and floored at 0.3. For example, 100 then 99 gives 0.99, which becomes 0.79; 100 then
// 95 gives 0.95, which falls to -0.05 and is floored to 0.3. Ratios above 1 pass through
// unchanged.
void updateLight(const SheetTerrain& t, int r, int c) {
  float e = t.e(r, c);
  if (e == 0) return;
  float f = t.e(r, c + 1) / e;
  if (f < 1) f = f + (f - 1) * 20;
  if (f < 0.3f) f = 0.3f;
  lightFactor = f;
}

void drawGrass(const SheetScene& s) {
  const SheetTerrain& t = *s.terrain;
  const SheetCamera& cam = s.camera;
  float px = float(cam.position[0]), pz = float(cam.position[2]);
  // Centres the window on a point 18 units ahead of the eye. A cell index is the negated position
  // divided by 4, so an x of -100 gives cell 25. Rows and columns run from centre - 6 (at least 1)
  // to centre + 5.
  float p = cam.pitch / 180 * DemoPi, y = cam.yaw / 180 * DemoPi;
  float fx = px - std::cos(p) * (std::sin(y) * 18), fz = pz + std::cos(p) * (std::cos(y) * 18);
  int fi = -(int(fx) / 4), fj = -(int(fz) / 4);
  int ei = -(int(cam.position[0]) / 4), ej = -(int(cam.position[2]) / 4);
  int r0 = fi - 6 <= 0 ? 1 : fi - 6, r1 = fi + 6, c0 = fj - 6 <= 0 ? 1 : fj - 6, c1 = fj + 6;
  if (t.side + 1 < r1) r1 = t.side - 1;
  if (t.side + 1 < c1) c1 = t.side - 1;
  const SheetModel& geometry = *s.grassFar;
  int last = int(geometry.parts.size()) - 2;   // parts 1 .. count - 2
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  for (int r = r0; r < r1; r++)
    for (int c = c0; c < c1; c++) {
      size_t cell = size_t(r) * 2048 + c;
      // Draws a tuft only on cells where green is greater than red plus blue. Cells from 1 below
      // to 3 above the eye's own cell, in rows and in columns, use the near grass picture. The
      // geometry always comes from the far grass model.
      if (t.green[cell] <= t.red[cell] + t.blue[cell]) continue;
      bool nearEye = ei - 2 < r && r < ei + 4 && ej - 2 < c && c < ej + 4;
      const SheetModel& tex = nearEye ? *s.grassNear : *s.grassFar;
      // With elevation 0 the colour is not set, so the tuft keeps the previous cell's colour.
      if (t.elevation[cell] != 0) {
        updateLight(t, r, c);
        glColor3f(lightFactor * t.red[cell] / 255.0f, lightFactor * t.green[cell] / 255.0f,
                  lightFactor * t.blue[cell] / 255.0f);
      }
      // Averages the four corner heights, each computed as (e - 128) / 2, the same formula the
      // terrain vertices use. Four corners at 140 give a height of 6.
      float h = ((t.e(r - 1, c) - 128) / 2.0f + (t.e(r, c - 1) - 128) / 2.0f + (t.e(r - 1, c - 1) - 128) / 2.0f +
                 (t.e(r, c) - 128) / 2.0f) / 4;
      float ax = std::atan((t.e(r, c - 1) - float(t.e(r, c))) / 2) * 57.29577f / 3.14f;
      float ay = std::atan((t.e(r - 1, c) - float(t.e(r, c))) / 2) * 57.29577f / 3.14f;
      glPushMatrix();
      // The grid spacing is 4, and the tuft sits half a cell back from the row and column corner.
      glTranslatef(4.0f * r - 2, h, 4.0f * c - 2);
      glRotatef(ax, 1, 0, 0);
      glRotatef(ay, 0, 1, 0);
      bindUnit(GL_TEXTURE0, GL_TEXTURE_2D, sheetTexture(tex.parts[0].base));
      glBegin(GL_TRIANGLES);
      for (int k = 0; k < last; k++) {
        const SheetPart& gp = geometry.parts[k];
        for (size_t i = 0; i < gp.pos.size() / 3; i++) {
          glTexCoord2f(gp.uv[i * 2], gp.uv[i * 2 + 1]);
          glVertex3fv(&gp.pos[i * 3]);
        }
      }
      glEnd();
      glPopMatrix();
    }
  bindUnit(GL_TEXTURE0, GL_TEXTURE_2D, 0);
}

void drawTerrain(const SheetScene& s) {
  const SheetTerrain& t = *s.terrain;
  const SheetCamera& cam = s.camera;
  // Limits each axis to 100 cells either side of the eye's cell. The low end is raised to at least
  // 2 and the high end kept at most side - 2.
  auto window = [&](double p, int limit, int& lo, int& hi) {
    lo = int(-p / 4 - 100);
    hi = int(-p / 4 + 100);
    if (limit < hi + 2) hi = limit - 2;
    if (lo <= 1) lo = 2;
  };
  int r0, r1, c0, c1;
  window(cam.position[0], t.side, r0, r1);
  window(cam.position[2], t.side, c0, c1);
  float p = cam.pitch / 180 * DemoPi, y = cam.yaw / 180 * DemoPi;
  float ax = float(cam.position[0]) - 0.1f * std::cos(p) * std::sin(y);
  float az = float(cam.position[2]) + 0.1f * std::cos(p) * std::cos(y);
  glDisable(GL_CULL_FACE);
  bindUnit(GL_TEXTURE0, GL_TEXTURE_2D, sheetTextureAt(dataRoot + "/map/map_t/0.tex"));
  glBegin(GL_QUADS);
  for (int r = r0; r < r1; r++)
    for (int c = c0; c < c1; c++) {
      double dE = std::sqrt((4.0 * r + cam.position[0]) * (4.0 * r + cam.position[0]) +
                            (4.0 * c + cam.position[2]) * (4.0 * c + cam.position[2]));
      double dA = std::sqrt((4.0 * r + ax) * (4.0 * r + ax) + (4.0 * c + az) * (4.0 * c + az));
      // The point 0.1 ahead makes dE - dA about 0.1 cos θ for distant cells, where θ is the angle
      // from the view direction. The 0.065 slack therefore keeps cells out to roughly 130 degrees
      // at zero pitch and drops those behind.
      if (!(dE + 0.065 > dA)) continue;
      const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      // Each corner gets its own light factor and colour. The texture coordinates run 0 to 1
      // across every cell, so the one picture repeats cell by cell.
      for (const auto& k : corner) {
        int rr = r + k[0], cc = c + k[1];
        updateLight(t, rr, cc);
        size_t cell = size_t(rr) * 2048 + cc;
        glColor3f(lightFactor * t.red[cell] / 255.0f, lightFactor * t.green[cell] / 255.0f,
                  lightFactor * t.blue[cell] / 255.0f);
        glTexCoord2f(float(k[0]), float(k[1]));
        glVertex3f(4.0f * rr, (t.e(rr, cc) - 128) / 2.0f, 4.0f * cc);
      }
    }
  glEnd();
  bindUnit(GL_TEXTURE0, GL_TEXTURE_2D, 0);
}

// A few seconds of the orbit scene's fountains, with the demo's rules and a
// fixed-seed generator, drawn as the demo's thin streaks.
void drawParticles() {
  static const float origins[7][2] = {{-32, 5.3f}, {30, 5.3f}, {-0.789f, -24.73f}, {18.5f, -15.5f},
                                      {-22.8f, -15.4f}, {20.5f, 27.9f}, {-23.5f, 27.9f}};
  // The simulation is replayed from the same seed on every call, so every scene gets the same
  // fountains.
  uint32_t seed = 12345;
  auto draw = [&]() {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) & 0x7fff);
  };
  const float m = 40;
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_TRIANGLES);
  for (int e = 0; e < 14; e++) {
    const float* o = origins[e / 2];
    // Each of the 14 emitters runs 2048 particles, each stepped 200 to 399 times. A step takes
    // 0.18 from vy, moves by velocity / 80 and adds 0.05 to the age. The starting age of 9999999
    // forces a spawn on the first step. A spawned age lies below 5, so a particle respawns after
    // 200 to 300 steps.
    for (int i = 0; i < 2048; i++) {
      float colour[3] = {0.8f, draw() % 2 == 1 ? 0.6f : 0.3f, 0.1f};
      float x = o[0], y = 42, z = o[1], vx = 0, vy = 0, vz = 0, age = 9999999;
      int steps = 200 + draw() % 200;
      for (int k = 0; k < steps; k++) {
        if (age > 15) {
          age = float(draw() % 500) / 1500 * 15;
          vx = float(draw() % 4000) / 1000;
          vy = float(draw() % 6699) / 1000;
          vz = float(draw() % 4000) / 1000;
          if (draw() % 2 == 1) vx = -vx;
          if (draw() % 3 == 1) vz = -vz;
          x = o[0];
          y = 42;
          z = o[1];
        }
        vy -= 0.3f * 24 / m;
        x += vx * 0.5f / m;
        y += vy * 0.5f / m;
        z += vz * 0.5f / m;
        age += 2 / m;
      }
      // Draws each particle as two thin triangles stretched along its velocity.
      glColor4f(colour[0], colour[1], colour[2], 1);
      glVertex3f(x, y, z);
      glVertex3f(x, y + 0.01f + vx * 0.02f, z);
      glVertex3f(x + vx * 0.2f, y + vy * 0.2f, z + vz * 0.4f);
      glVertex3f(x, y, z);
      glVertex3f(x + 0.06f, y + 0.01f + vx * 0.02f, z);
      glVertex3f(x + vx * 0.2f, y + vy * 0.2f, z + vz * 0.4f);
    }
  }
  glEnd();
}

// Uses an orthographic box 0 to 1 across with y pointing down and no depth test, and adds each
// picture with GL_ONE, GL_ONE. The overlay's alpha therefore does not weight the added colour; it
// only feeds the alpha test set in sheetInitState. This resets both matrices, so it must be the
// last drawing of a frame.
void drawOverlays(const SheetScene& s) {
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 1, 1, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (const SheetScene::Overlay& o : s.overlays) {
    bindUnit(GL_TEXTURE0, GL_TEXTURE_2D, sheetTexture(o.picture));
    glColor4f(1, 1, 1, o.alpha);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(o.x, o.y);
    glTexCoord2f(0, 0);
    glVertex2f(o.x, o.y + o.h);
    glTexCoord2f(1, 0);
    glVertex2f(o.x + o.w, o.y + o.h);
    glTexCoord2f(1, 1);
    glVertex2f(o.x + o.w, o.y);
    glEnd();
  }
  bindUnit(GL_TEXTURE0, GL_TEXTURE_2D, 0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace

void sheetSetDataRoot(const std::string& root) { dataRoot = root; }

// Needs a current GL context, and leaves a newly made texture bound on the active unit. Alignment
// 1 allows rows of 3-byte pixels at any width. The min filter is set to GL_LINEAR because no
// mipmaps are built, and the default filter would expect them.
GLuint sheetTextureAt(const std::string& path) {
  auto found = textures.find(path);
  if (found != textures.end()) return found->second;
  SheetImage img;
  GLuint name = 0;
  if (readImage(path, img)) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum format = img.components == 4 ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, format, img.width, img.height, 0, format, GL_UNSIGNED_BYTE, img.pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  textures[path] = name;
  return name;
}

GLuint sheetTexture(const std::string& name) { return name.empty() ? 0 : sheetTextureAt(dataRoot + "/tex/" + name); }

void sheetInitState() {
  float values[32 * 3];
  for (int i = 0; i < 32; i++) {
    float v = i <= 28 ? i / 80.0f : (i == 29 ? 0.9f : 1.0f);
    values[i * 3] = values[i * 3 + 1] = values[i * 3 + 2] = v;
  }
  glGenTextures(1, &ramp);
  glBindTexture(GL_TEXTURE_1D, ramp);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, 32, 0, GL_RGB, GL_FLOAT, values);
  // The mirror parts show the previous frame; a sky picture stands in for it.
  mirrorStandIn = sheetTexture("egbolt3.tga");
  glAlphaFunc(GL_GREATER, 0.1f);
  glEnable(GL_ALPHA_TEST);
  glShadeModel(GL_SMOOTH);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_LINE_SMOOTH);
}

SheetCamera cameraLookingAt(const float e[3], const float l[3]) {
  // The demo's view angles for an eye looking at a point (scene coordinates).
  const float k = 180.0f / 3.14f;
  float dx = l[0] - e[0], dz = l[2] - e[2];
  float r = std::fabs(dz) > 0 ? std::atan(std::fabs(dx) / std::fabs(dz)) * k : 0;
  float yaw = dz > 0 ? (dx >= 0 ? r : 360 - r) : dz == 0 ? (dx >= 0 ? 90.0f : 270.0f) : (dx < 0 ? 180 + r : 180 - r);
  float h = std::sqrt(dx * dx + dz * dz);
  float q = h > 0 ? std::atan(std::fabs(l[1] - e[1]) / h) * k : 0;
  float pitch = l[1] < e[1] ? q : (l[1] == e[1] ? 0 : 360 - q);
  return SheetCamera{{-e[0], -e[1], e[2]}, pitch, yaw};
}

void drawModelTile(const SheetModel& model, int width, int height, TileStyle style) {
  glViewport(0, 0, width, height);
  glClearColor(0.10f, 0.11f, 0.13f, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // A sky dome is drawn from its middle with a 100-degree view, tilted 25 degrees, without
  // outlines.
  if (style == TileStyle::SkyInside) {
    // From the middle, looking at the horizon and up, as the viewer sees it.
    projection(width, height, 100);
    glRotatef(-25, 1, 0, 0);
    drawModel(model, false, 1, "", true);
    return;
  }
  float c[3], radius = 0;
  for (int k = 0; k < 3; k++) {
    c[k] = (model.lo[k] + model.hi[k]) * 0.5f;
    radius = std::max(radius, (model.hi[k] - model.lo[k]) * 0.5f);
  }
  // Backs off far enough for the bounding radius to fill a 40-degree view with room to spare. For
  // example, a radius of 1 gives 1.25 / 0.342, about 3.65, with near and far planes at 1% and 4
  // times that distance.
  float dist = radius * 1.25f / std::sin(20.0f * 3.14159f / 180);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(40, double(width) / height, dist * 0.01, dist * 4);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -dist);
  glRotatef(style == TileStyle::Grass ? 12.0f : 18.0f, 1, 0, 0);
  glRotatef(35, 0, 1, 0);
  glTranslatef(-c[0], -c[1], -c[2]);
  if (style == TileStyle::Grass) {
    // Drawn as the landscape draws a tuft: plain, tinted by a meadow cell.
    glColor3f(0.15f, 0.33f, 0.10f);
    bindUnit(GL_TEXTURE0, GL_TEXTURE_2D, sheetTexture(model.parts[0].base));
    glBegin(GL_TRIANGLES);
    // Skips the grass model's last two parts. Every vertex needs two texture coordinates here.
    for (size_t k = 0; k + 2 < model.parts.size(); k++)
      for (size_t i = 0; i < model.parts[k].pos.size() / 3; i++) {
        glTexCoord2f(model.parts[k].uv[i * 2], model.parts[k].uv[i * 2 + 1]);
        glVertex3fv(&model.parts[k].pos[i * 3]);
      }
    glEnd();
    bindUnit(GL_TEXTURE0, GL_TEXTURE_2D, 0);
    return;
  }
  // Outlines as the demo draws them up close, scaled to the tile.
  drawModel(model, true, 2.15f * height / 512.0f + 0.5f, "", false);
}

// Draws in a fixed order: clear, 65-degree projection, camera, grass, terrain, particles, slots,
// then overlays. The overlays replace the projection, so they have to come last.
void drawScene(const SheetScene& s, int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  projection(width, height, 65);
  setCamera(s.camera);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  lightFactor = 1;
  if (s.terrain) {
    drawGrass(s);
    drawTerrain(s);
  }
  // Negates the camera position to get the eye in world coordinates. Slots 260 or more from the
  // eye are skipped. A sky slot keeps d = 0, so it always gets the closest outline width and
  // passes the d <= 30 outline test.
  float eye[3] = {-float(s.camera.position[0]), -float(s.camera.position[1]), -float(s.camera.position[2])};
  if (s.particles) drawParticles();
  glEnable(GL_TEXTURE_2D);
  for (const SheetSlot& slot : s.slots) {
    float d = 0;
    if (!slot.isSky) {
      float dd[3] = {eye[0] - slot.position[0], eye[1] - slot.position[1], eye[2] - slot.position[2]};
      d = std::sqrt(dd[0] * dd[0] + dd[1] * dd[1] + dd[2] * dd[2]);
      if (!(d < 260)) continue;
    }
    // For example, d = 20 gives 2.15 / 2.5 = 0.86, which the height / 512 scale then adjusts.
    float widthPx = d <= 15 ? 2.15f : d <= 18.75f ? 2.15f / 1.5f : d <= 25 ? 2.15f / 2.5f : 2.15f / 4;
    glPushMatrix();
    if (slot.isSky) {
      // The sky domes follow the eye.
      float p = s.camera.pitch / 180 * DemoPi, y = s.camera.yaw / 180 * DemoPi;
      float cx = float(s.camera.position[0]), cy = float(s.camera.position[1]), cz = float(s.camera.position[2]);
      // Keeps the dome centred near the eye, shifted 0.2 along x and 1 along z by the view
      // direction.
      float cc = cx + 0.2f * std::cos(p) * std::sin(y), a = cz - std::cos(p) * std::cos(y);
      glTranslatef(-cc, -cy, -a);
    } else {
      glTranslatef(slot.position[0], slot.position[1], slot.position[2]);
    }
    glRotatef(slot.rotation[0], 1, 0, 0);
    glRotatef(slot.rotation[1], 0, 1, 0);
    glRotatef(slot.rotation[2], 0, 0, 1);
    drawModel(*slot.model, d <= 30, widthPx * height / 512.0f, s.skyPicture, slot.isSky);
    glPopMatrix();
  }
  drawOverlays(s);
}

// Returns four floats per pixel (RGBA from 0 to 1), with rows flipped so the top row comes first.
std::vector<float> readBack(int width, int height) {
  std::vector<uint8_t> bytes(size_t(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  std::vector<float> rgb(size_t(width) * height * 4);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      for (int k = 0; k < 4; k++)
        rgb[(size_t(y) * width + x) * 4 + k] = bytes[(size_t(height - 1 - y) * width + x) * 4 + k] / 255.0f;
  return rgb;
}

void composeLikeDemo(std::vector<float>& px, int width, int height, bool glow) {
  // Glow: the red channel shrunk to 8 x 8, stretched back, and added four
  // times with falling weights (1, 0.83, 0.66, 0.49) as intensity x alpha.
  float small[8][8] = {};
  // Sums red into an 8 x 8 grid and divides by the pixels per cell, which is 4096 for a 512 x 512
  // frame.
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) small[y * 8 / height][x * 8 / width] += px[(size_t(y) * width + x) * 4];
  for (auto& row : small)
    for (float& v : row) v /= float(width / 8) * float(height / 8);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      // Samples the grid at cell centres, clamped to 0..7. x0 and y0 are capped at 6, so the +1
      // neighbours stay inside the grid.
      float fx = std::clamp((x + 0.5f) * 8 / width - 0.5f, 0.0f, 7.0f), fy = std::clamp((y + 0.5f) * 8 / height - 0.5f, 0.0f, 7.0f);
      int x0 = std::min(int(fx), 6), y0 = std::min(int(fy), 6);
      float tx = fx - x0, ty = fy - y0;
      float i = (small[y0][x0] * (1 - tx) + small[y0][x0 + 1] * tx) * (1 - ty) +
                (small[y0 + 1][x0] * (1 - tx) + small[y0 + 1][x0 + 1] * tx) * ty;
      // 2.98 is the sum of the four weights. For example, a grid intensity of 0.5 adds 0.745.
      float g = glow ? 2.98f * i * i : 0;
      // The demo's window has no alpha channel of its own (its display mode
      // asks for none), so the copy's alpha reads as 1 everywhere.
      float* p = &px[(size_t(y) * width + x) * 4];
      // Triples each channel and clamps it to 1, then adds the glow and clamps again. A red of 0.2
      // with that 0.745 glow reaches 1.
      for (int k = 0; k < 3; k++) p[k] = std::min(1.0f, std::min(1.0f, 3 * p[k]) + g);
    }
}
