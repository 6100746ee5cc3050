// Stills drawn by the program's own engine: the world and scene models are
// loaded as the loading phase loads them, each still sets the slots, sky,
// landscape, overlays and camera as its scene does, and a few whole frames
// (fill, outline, screen copy, glow and composition) are rendered and read back.
#include "sheet.h"
#include "assets/assets.h"
#include "demo/demo.h"
#include "render/render.h"
#include "shell/shell.h"
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// Gets an empty stage for the next still. It hides every slot this file shows, clears all 300
// overlay entries and every particle emitter, turns the landscape off and resets the fade tint to
// white. Each still then shows only what its own block sets after this call.
void hideScene() {
  for (int s : {101, 102, 103, 104, 105, 110, 111, 112, 113, 114, 115, 116, 117, 118, 131}) setSlotVisible(s, 0);
  for (unsigned id = 0; id < 300; id++) OverlayTable[id].visible = 0;
  for (ParticleEmitter& e : ParticleEmitters) e.kind = 0;
  landscapeEnabled = 0;
  FadeTint = {{1, 1, 1}, {1, 1, 1}};
}

// Calls setPartTexture with 3, 4 and 5 in turn, each with 1 and the same picture. hideScene does
// not touch these, so a picture set here stays for every later still until the next call, as
// egbolt3 does from scene 3 through scene 4.
void sky(const char* picture) {
  for (int s = 3; s <= 5; s++) setPartTexture(s, 1, picture);
}

// The look point must be set before computeViewAngles, which derives the view angles from the
// placed eye and that point. The roll is zeroed so no earlier still's roll carries over.
void look(float ex, float ey, float ez, float lx, float ly, float lz) {
  placeCamera(ex, ey, ez);
  Camera.lookPoint[0] = lx;
  Camera.lookPoint[1] = ly;
  Camera.lookPoint[2] = lz;
  Camera.roll = 0;
  computeViewAngles();
}

// Shows slot 105 and slots 110 to 118 at (256, 0, -256), then lowers 105 by 0.45. The landscape is
// turned back on here because hideScene always turns it off.
void ringGroup(bool bobbing) {
  for (int s : {105, 110, 111, 112, 113, 114, 115, 116, 117, 118}) {
    setSlotVisible(s, 1);
    setSlotPosition(s, 256, 0, -256);
  }
  setSlotPosition(105, 256, -0.45f, -256);
  const float phases[7] = {70, 140, 210, 280, 350, 60, 130};
  // The phases go to std::sin as radians and index slots 112..118 as s - 112. For example, slot
  // 112 gets sin(76), about 0.57, as its height.
  if (bobbing)
    for (int s = 112; s <= 118; s++) setSlotPosition(s, 256, std::sin(phases[s - 112] + 6.0f), -256);
  landscapeEnabled = 1;
}

// Renders `frames` whole frames, the motion of each standing for `step`
// seconds (the frame clock is held there), and reads the window back.
std::vector<float> shoot(int width, int height, int frames, double rate) {
  // Every frame is rendered with the clock held at `rate`, and only the last frame is read back.
  // The clamped rate never drops below 15, so the 4 used for the fountains gives a measured rate
  // of 4 and a clamped rate of 15.
  for (int f = 0; f < frames; f++) {
    FrameClock.measuredRate = rate;
    FrameClock.clampedRate = std::max(15.0, rate);
    FrameClock.frameCounter = 0;   // no measurement: the rate stays as set
    renderFrame();
  }
  // Waits for every queued GL command, so readBack sees the finished frame.
  glFinish();
  return readBack(width, height);
}

}  // namespace

// Returns false when the data root cannot be canonicalised, when the bin folder cannot be entered,
// or when ../DATA seen from bin is not the data root. Only that last case restores the previous
// working directory before returning.
bool renderEngineStills(const std::string& dataRoot, int width, int height, std::vector<EngineStill>& stills) {
  // The engine reads "../DATA/": work from a folder beside the tree.
  std::string previous = std::filesystem::current_path().string();
  std::error_code error;
  std::filesystem::path data = std::filesystem::canonical(dataRoot, error);
  if (error) return false;
  std::filesystem::path bin = data.parent_path() / "bin";
  std::filesystem::create_directories(bin, error);
  std::filesystem::current_path(bin, error);
  if (error) return false;
  if (std::filesystem::canonical("../DATA", error) != data) {
    fprintf(stderr, "zept_contactsheet: engine stills need the tree to be called DATA\n");
    std::filesystem::current_path(previous);
    return false;
  }
  // Prepares the engine in the same order as openEngine: the screen size, a 512 screen copy, the
  // pool, the tables and the render state, then the world's assets.
  ScreenSize = {width, height};
  ScreenCopySize = 512;
  reservePool();
  prepareLookupTables();
  prepareRenderState();
  glAlphaFunc(GL_GREATER, 0.1f);
  glEnable(GL_ALPHA_TEST);
  loadWorldAssets();
  struct Load {
    const char* path;
    int slot;
    double scale;
  };
  const Load loads[] = {{"glm/szobor.glm", 101, 1}, {"glm/szobor.glm", 131, 3},    {"glm/szivarvany.glm", 102, 1},
                        {"glm/nyalab.glm", 103, 1}, {"glm/harmadik.glm", 104, 1}, {"glm/korengeteg.glm", 105, 1},
                        {"glm/gyuruk.glm", 110, 1}, {"glm/gyuru1.glm", 111, 1},   {"glm/gyuru2.glm", 112, 1},
                        {"glm/gyuru3.glm", 113, 1}, {"glm/gyuru4.glm", 114, 1},   {"glm/gyuru5.glm", 115, 1},
                        {"glm/gyuru6.glm", 116, 1}, {"glm/gyuru7.glm", 117, 1},   {"glm/gyuru8.glm", 118, 1}};
  for (const Load& l : loads) {
    // Resets the scale after each load, so only the szobor load into 131 is scaled by 3.
    LoadScale = l.scale;
    loadModel(("../DATA/" + std::string(l.path)).c_str(), l.slot);
    LoadScale = 1.0;
  }
  loadTerrain("2map");

  hideScene();
  setSlotVisible(101, 1);
  look(0.4f, 1.8f, -1.7f, 0.4f, 1.8f, 0);
  stills.push_back({"ENGINE: SCENE 1 SHOT 1", shoot(width, height, 6, 25)});

  hideScene();
  setSlotVisible(101, 1);
  look(-3, 2, -6, -3, 2, 0);
  defineOverlay(110, -0.1f, -0.1f, 1, 1, "elogo.tga", 1, 1, 1, 1);
  stills.push_back({"ENGINE: SCENE 2 LOGO", shoot(width, height, 6, 25)});

  hideScene();
  sky("egbolt3.tga");
  ringGroup(false);
  look(260, 2, -260, 256, 3, -256);
  stills.push_back({"ENGINE: SCENE 3 SHOT 2", shoot(width, height, 6, 25)});

  hideScene();
  ringGroup(false);
  look(260, 2, -262, 264, 2, -280);
  stills.push_back({"ENGINE: SCENE 3 SHOT 1", shoot(width, height, 6, 25)});

  hideScene();
  ringGroup(false);
  look(264, 0.18f, -256, 264, 0.5f, -256);
  stills.push_back({"ENGINE: SCENE 3 SHOT 13", shoot(width, height, 6, 25)});

  hideScene();
  ringGroup(false);
  look(256.8f, 0.18f, -262.8f, 256, 0.5f, -256);
  stills.push_back({"ENGINE: SCENE 3 SHOT 11 LOW", shoot(width, height, 6, 25)});

  hideScene();
  ringGroup(true);
  for (int s : {102, 103}) setSlotVisible(s, 1);
  setSlotPosition(102, 240, 0, -258);
  setSlotRotation(102, 0, 270, 0);
  setSlotPosition(103, 256, 0, -256);
  setSlotRotation(103, 0, 40, 0);
  // Defines nine overlays, 201 to 209, with x stepping by 0.28 from -0.8. Odd k sits at 0.82 and
  // even k at 0.72, so k = 1 lands at (-0.8, 0.82) and k = 2 at (-0.52, 0.72).
  for (int k = 1; k <= 9; k++)
    defineOverlay(200 + k, 0.1f + 0.28f * (k - 1) - 0.9f, k % 2 ? 0.82f : 0.72f, 0.24f, 0.18f,
                  ("ef_" + std::to_string(k) + ".tga").c_str(), 1, 1, 1, 1);
  look(263.2f, 1.4f, -261.2f, 256, 1.8f, -256);
  stills.push_back({"ENGINE: SCENE 4 SHOT 4", shoot(width, height, 6, 25)});

  hideScene();
  sky("egbolt2.tga");
  setSlotVisible(131, 1);
  setSlotPosition(131, 0, 43.8f, 0);
  setSlotRotation(131, 345, 0, 0);
  setSlotVisible(104, 1);
  const float origins[7][2] = {{-32, 5.3f}, {30, 5.3f}, {-0.789f, -24.73f}, {18.5f, -15.5f},
                               {-22.8f, -15.4f}, {20.5f, 27.9f}, {-23.5f, 27.9f}};
  // Builds 14 emitters, ids 1 to 14, at height 42, two per origin through i / 2.
  for (int i = 0; i < 14; i++)
    defineEmitter(unsigned(i + 1), origins[i / 2][0], 42, origins[i / 2][1], 4, 6.7f, 4, 0, 1, 0, 0, 15);
  float angle = 40;
  // Places the eye on a circle of radius 43 around the origin, 36 high, and sets the angles
  // directly rather than through look. At 40 degrees the eye sits near (27.6, 36, 32.9), and the
  // yaw of 220 faces back toward the middle.
  placeCamera(43 * sinDeg(angle), 36, 43 * cosDeg(angle));
  Camera.yaw = angle + 180;
  Camera.pitch = 2;
  Camera.roll = 0;
  // The fountains need a few seconds to grow: coarse steps of a quarter second.
  shoot(width, height, 24, 4);
  stills.push_back({"ENGINE: SCENE 5 ORBIT", shoot(width, height, 4, 25)});

  hideScene();
  sky("egbolt.tga");
  look(20, 26, 30, 0, 0, 0);
  defineOverlay(111, 0, 0, 1, 1, "vlogo.tga", 1, 1, 1, 0.5f);
  stills.push_back({"ENGINE: SCENE 6 CLOSING", shoot(width, height, 6, 25)});

  // Restores the caller's working directory once every still is taken.
  std::filesystem::current_path(previous);
  return true;
}
