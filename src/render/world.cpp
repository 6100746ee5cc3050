// World initialisation: the lookup tables, the fixed OpenGL state, the screen
// copy textures, the cel-shading ramp, the terrain and water textures and the
// five models every scene has (two grass models, three sky domes). The
// renderer's own state; the models and pictures go through the assets' loaders.
#include "render/render.h"
#include "assets/assets.h"
#include "base/base.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "platform/window.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

float SinTable[361];
float CosTable[361];
uint8_t blockVisible[8192];
uint32_t blockVisibleCounter = 0;
uint32_t ToonRamp = 0;
float ToonRampValues[32];
float LightDirection[3];
uint32_t RenderTextures[RenderTextureCount];

namespace {
// A cut's glow capture takes the whole scene square.
constexpr int GlowTextureSide = ScreenCopyEdge;
const char* const ScreenCopyLabel = "KÉPERNYŐNMEGJELENÍTETT";

void loadAt(const char* slashPath, uint32_t id) {
  char path[256];
  platformPath(slashPath, path, sizeof path);
  loadImageTexture(path, id);
}

void loadModelAt(const char* slashPath, int slot) {
  char path[256];
  platformPath(slashPath, path, sizeof path);
  loadModel(path, slot);
}

GLuint makeScreenTexture(int side) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, 4, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return name;
}
}  // namespace

void createScreenCopyTextures() {
  for (int i = 0; i < GlowRingSize; ++i) RenderTextures[i] = makeScreenTexture(GlowTextureSide);
  RenderTextures[ScreenCopyEntry] = makeScreenTexture(int(ScreenCopySize));
  TextureNames[TextureIdScreenCopy] = RenderTextures[ScreenCopyEntry];
  snprintf(textureNamesById[TextureIdScreenCopy], sizeof textureNamesById[TextureIdScreenCopy], "%s",
           ScreenCopyLabel);
}

void prepareLookupTables() {
  for (int d = 0; d <= 360; ++d) {
    SinTable[d] = float(sin(engineRadians(d)));
    CosTable[d] = float(cos(engineRadians(d)));
  }
  memset(blockVisible, 1, sizeof blockVisible);
  // At start-up every record is still zero; only what the store wrote is cleared.
  clearWrittenPartBuffers();
  for (int i = 0; i < 29; ++i) ToonRampValues[i] = float(i) / 80.0f;
  ToonRampValues[29] = 0.9f;
  ToonRampValues[30] = 1.0f;
  ToonRampValues[31] = 1.0f;
}

void prepareRenderState() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  bindExtensions();  // decides vertexBuffersAvailable before any model is loaded
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  createScreenCopyTextures();

  float ramp[32][3];
  for (int i = 0; i < 32; ++i) ramp[i][0] = ramp[i][1] = ramp[i][2] = ToonRampValues[i];
  GLuint name = 0;
  glGenTextures(1, &name);
  ToonRamp = name;
  glBindTexture(GL_TEXTURE_1D, ToonRamp);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, 32, 0, GL_RGB, GL_FLOAT, ramp);

  LightDirection[0] = 0;
  LightDirection[1] = 0;
  LightDirection[2] = 1;
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glAlphaFunc(GL_GREATER, 0.1f);
  glEnable(GL_ALPHA_TEST);
}

const WorldModelFile WorldModelFiles[WorldModelCount] = {
    {"../DATA/glm/fu_m.glm", SlotGrass, true},
    {"../DATA/glm/fu_n.glm", SlotNearGrass, true},
    // The model loader turns the backslashes round where the target needs slashes.
    {"..\\DATA\\egbolt\\egbolt1.glm", SlotSkyFirst, false},
    {"..\\DATA\\egbolt\\egbolt2.glm", SlotSkyFirst + 1, false},
    {"..\\DATA\\egbolt\\egbolt3.glm", SlotSkyLast, false},
};

void loadWorldAssets() {
  // Straight under the reserved ids, not through the name lookup.
  loadAt("../DATA/map/map_t/0.tex", TextureIdGround);
  loadAt("../DATA/map/map_t/viz.tga", TextureIdWater);
  for (const WorldModelFile& model : WorldModelFiles) {
    if (model.targetSpelling) loadModelAt(model.path, model.slot);
    else loadModel(model.path, model.slot);
  }
  snprintf(textureNamesById[TextureIdGround], sizeof textureNamesById[TextureIdGround], "%s", "TEX_QOR_ZEPT_TALAJ");
  snprintf(textureNamesById[TextureIdWater], sizeof textureNamesById[TextureIdWater], "%s", "TEX_QOR_ZEPT_VIZ");
  // The grass is drawn by the grass placement only, never by the model pass.
  setSlotVisible(SlotGrass, 0);
  setSlotVisible(SlotNearGrass, 0);
}

void initWorld() {
  prepareLookupTables();
  char logPath[256];
  platformPath("../INFO/hibakezel.txt", logPath, sizeof logPath);
  openLogFile(logPath);
  windowHideCursor();
  srand(unsigned(time(nullptr)));
  prepareRenderState();
  loadWorldAssets();
}
