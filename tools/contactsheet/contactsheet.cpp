// zept_contactsheet DATA OUT.ppm: renders every model and picture of a DATA
// tree, plus a few scenes framed as the demo frames them, into one labelled
// picture on a headless Mesa context (EGL, surfaceless, a pbuffer).
#include "sheet.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

bool openContext(int width, int height) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return false;
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                               EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
                               EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config;
  EGLint found = 0;
  if (!eglChooseConfig(display, attributes, &config, 1, &found) || found < 1) return false;
  if (!eglBindAPI(EGL_OPENGL_API)) return false;
  const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                      EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) return false;
  const EGLint pbuffer[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, pbuffer);
  if (surface == EGL_NO_SURFACE || !eglMakeCurrent(display, surface, surface, context)) return false;
  // GLEW built for GLX reports "no GLX display" under EGL after loading the
  // entry points; that one error is expected.
  GLenum status = glewInit();
  return status == GLEW_OK || status == GLEW_ERROR_NO_GLX_DISPLAY;
}

// ---- The sheet picture, with a tiny label font ------------------------------------------
struct Sheet {
  int width, height;
  std::vector<uint8_t> rgb;
};

void paste(Sheet& sheet, const std::vector<float>& px, int w, int h, int x0, int y0) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int sx = x0 + x, sy = y0 + y;
      if (sx < 0 || sy < 0 || sx >= sheet.width || sy >= sheet.height) continue;
      for (int k = 0; k < 3; k++)
        sheet.rgb[(size_t(sy) * sheet.width + sx) * 3 + k] =
            uint8_t(std::lround(std::clamp(px[(size_t(y) * w + x) * 4 + k], 0.0f, 1.0f) * 255));
    }
}

const char* glyph(char c) {
  // 3 x 5 digits and capitals, row-major bits.
  static const struct {
    char c;
    const char* bits;
  } font[] = {{'A', "010101111101101"}, {'B', "110101110101110"}, {'C', "011100100100011"}, {'D', "110101101101110"},
              {'E', "111100110100111"}, {'F', "111100110100100"}, {'G', "011100101101011"}, {'H', "101101111101101"},
              {'I', "111010010010111"}, {'J', "001001001101010"}, {'K', "101101110101101"}, {'L', "100100100100111"},
              {'M', "101111111101101"}, {'N', "110101101101101"}, {'O', "010101101101010"}, {'P', "110101110100100"},
              {'Q', "010101101110011"}, {'R', "110101110101101"}, {'S', "011100010001110"}, {'T', "111010010010010"},
              {'U', "101101101101111"}, {'V', "101101101101010"}, {'W', "101101111111101"}, {'X', "101101010101101"},
              {'Y', "101101010010010"}, {'Z', "111001010100111"}, {'0', "111101101101111"}, {'1', "010110010010111"},
              {'2', "110001010100111"}, {'3', "110001010001110"}, {'4', "101101111001001"}, {'5', "111100110001110"},
              {'6', "011100111101111"}, {'7', "111001010010010"}, {'8', "111101111101111"}, {'9', "111101111001110"},
              {'.', "000000000000010"}, {'_', "000000000000111"}, {'-', "000000111000000"}, {'(', "001010010010001"},
              {')', "100010010010100"}, {',', "000000000010100"}, {':', "000010000010000"},
              {'/', "001001010100100"}};
  c = char(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& g : font)
    if (g.c == c) return g.bits;
  return nullptr;
}

void label(Sheet& sheet, int x, int y, const std::string& text) {
  const int s = 2;
  for (size_t i = 0; i < text.size(); i++) {
    const char* bits = glyph(text[i]);
    if (!bits) continue;
    for (int r = 0; r < 5; r++)
      for (int c = 0; c < 3; c++)
        if (bits[r * 3 + c] == '1')
          for (int dy = 0; dy < s; dy++)
            for (int dx = 0; dx < s; dx++) {
              int px = x + int(i) * 4 * s + c * s + dx, py = y + r * s + dy;
              if (px >= 0 && py >= 0 && px < sheet.width && py < sheet.height) {
                uint8_t* p = &sheet.rgb[(size_t(py) * sheet.width + px) * 3];
                p[0] = 255;
                p[1] = 240;
                p[2] = 120;
              }
            }
  }
}

// A picture shown as stored (alpha over a chequer), scaled to fit the tile.
std::vector<float> pictureTile(const SheetImage& img, int w, int h) {
  std::vector<float> px(size_t(w) * h * 4, 0.12f);
  float scale = std::min(float(w) / img.width, float(h) / img.height);
  int dw = std::max(1, int(img.width * scale)), dh = std::max(1, int(img.height * scale));
  int ox = (w - dw) / 2, oy = (h - dh) / 2;
  for (int y = 0; y < dh; y++)
    for (int x = 0; x < dw; x++) {
      int sx = std::min(img.width - 1, int(x / scale)), sy = std::min(img.height - 1, int(y / scale));
      const uint8_t* s = &img.pixels[(size_t(img.height - 1 - sy) * img.width + sx) * img.components];
      float a = img.components == 4 ? s[3] / 255.0f : 1.0f;
      float back = ((x / 8 + y / 8) % 2) ? 0.35f : 0.25f;
      float* d = &px[(size_t(oy + y) * w + ox + x) * 4];
      for (int k = 0; k < 3; k++) d[k] = s[k] / 255.0f * a + back * (1 - a);
      d[3] = 1;
    }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: zept_contactsheet DATA_DIR OUT.ppm\n");
    return 2;
  }
  const std::string root = argv[1];
  const int TileW = 320, TileH = 240, SceneW = 480, SceneH = 360, PicW = 240, PicH = 180;
  const int StillW = 640, StillH = 480;
  if (!openContext(StillW, StillH)) {
    fprintf(stderr, "zept_contactsheet: no EGL context\n");
    return 1;
  }
  sheetSetDataRoot(root);
  sheetInitState();

  // Models, in the order of the demo's loading, then the world's own.
  const char* modelFiles[] = {"glm/szobor.glm", "glm/harmadik.glm", "glm/gyuruk.glm", "glm/gyuru1.glm",
                              "glm/gyuru2.glm", "glm/gyuru3.glm", "glm/gyuru4.glm", "glm/gyuru5.glm",
                              "glm/gyuru6.glm", "glm/gyuru7.glm", "glm/gyuru8.glm", "glm/nyalab.glm",
                              "glm/korengeteg.glm", "glm/szivarvany.glm", "glm/fu_m.glm", "glm/fu_n.glm",
                              "egbolt/egbolt1.glm", "egbolt/egbolt2.glm", "egbolt/egbolt3.glm"};
  std::map<std::string, SheetModel> models;
  for (const char* f : modelFiles) {
    if (!readModel(root + "/" + f, models[f])) {
      fprintf(stderr, "zept_contactsheet: cannot read %s\n", f);
      return 1;
    }
  }
  SheetTerrain terrain;
  bool haveTerrain = readTerrain(root + "/map/2map", terrain);

  std::vector<std::string> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/tex")) pictures.push_back("tex/" + entry.path().filename().string());
  pictures.push_back("map/map_t/0.tex");
  pictures.push_back("map/map_t/viz.tga");
  pictures.push_back("map/2map/hma1.dat");
  pictures.push_back("map/2map/hma2.dat");
  std::sort(pictures.begin(), pictures.end());

  const int SheetW = 1920;
  int stillRows = 3;
  int sceneRows = 2, modelRows = int((std::size(modelFiles) + 5) / 6), picRows = int((pictures.size() + 7) / 8);
  Sheet sheet{SheetW, stillRows * (StillH + 20) + sceneRows * (SceneH + 20) + modelRows * (TileH + 20) + picRows * (PicH + 20), {}};
  sheet.rgb.assign(size_t(sheet.width) * sheet.height * 3, 20);

  // ---- Scenes, framed as the script frames them -------------------------------------------
  auto world = [](float x, float y, float z) { return std::array<float, 3>{x, y, -z}; };
  auto sky = [&](SheetScene& s) {
    for (int i = 1; i <= 3; i++)
      s.slots.push_back({&models["egbolt/egbolt" + std::to_string(i) + ".glm"], {0, 0, 0}, {0, 0, 0}, true});
  };
  auto place = [&](SheetScene& s, const char* file, std::array<float, 3> p, std::array<float, 3> rot) {
    s.slots.push_back({&models[file], {p[0], p[1], p[2]}, {rot[0], rot[1], rot[2]}, false});
  };
  auto ringGroup = [&](SheetScene& s, bool bobbing) {
    place(s, "glm/korengeteg.glm", world(256, -0.45f, -256), {0, 0, 0});
    place(s, "glm/gyuruk.glm", world(256, 0, -256), {0, 0, 0});
    place(s, "glm/gyuru1.glm", world(256, 0, -256), {0, 0, 0});
    const float phases[7] = {70, 140, 210, 280, 350, 60, 130};
    for (int i = 2; i <= 8; i++)
      place(s, ("glm/gyuru" + std::to_string(i) + ".glm").c_str(),
            world(256, bobbing ? std::sin(phases[i - 2] + 9.0f) : 0, -256), {0, 0, 0});
  };
  auto shot = [](float ex, float ey, float ez, float lx, float ly, float lz) {
    float e[3] = {ex, ey, ez}, l[3] = {lx, ly, lz};
    return cameraLookingAt(e, l);
  };
  struct Preview {
    std::string title;
    SheetScene scene;
  };
  std::vector<Preview> previews;
  {
    Preview p{"LOADING STEP 6", {}};
    p.scene.camera = SheetCamera{{0, 0, 0}, 0, 0};
    sky(p.scene);
    p.scene.overlays = {{-1, 0, 3, 1, "betoltk.tga", 1}, {0, 0.89f, 0.5f, 0.04f, "betoltcsik.tga", 1}};
    previews.push_back(p);
  }
  {
    Preview p{"SCENE 1 SHOT 1", {}};
    p.scene.camera = shot(0.4f, 1.8f, -1.7f, 0.4f, 1.8f, 0);
    sky(p.scene);
    place(p.scene, "glm/szobor.glm", {0, 0, 0}, {0, 0, 0});
    previews.push_back(p);
  }
  {
    Preview p{"SCENE 2 LOGO", {}};
    p.scene.camera = shot(-3, 2, -6, -3, 2, 0);
    sky(p.scene);
    place(p.scene, "glm/szobor.glm", {0, 0, 0}, {0, 0, 0});
    p.scene.overlays = {{-0.1f, -0.1f, 1, 1, "elogo.tga", 1}};
    previews.push_back(p);
  }
  {
    Preview p{"SCENE 3 SHOT 2", {}};
    p.scene.camera = shot(260, 2, -260, 256, 3, -256);
    sky(p.scene);
    p.scene.skyPicture = "egbolt3.tga";
    ringGroup(p.scene, false);
    previews.push_back(p);
  }
  {
    Preview p{"SCENE 3 SHOT 12 LOW", {}};
    p.scene.camera = shot(260, 0.18f, -263.6f, 256, 0.5f, -256);
    sky(p.scene);
    p.scene.skyPicture = "egbolt3.tga";
    ringGroup(p.scene, false);
    previews.push_back(p);
  }
  {
    Preview p{"SCENE 4 SHOT 4", {}};
    p.scene.camera = shot(263.2f, 1.4f, -261.2f, 256, 1.8f, -256);
    sky(p.scene);
    p.scene.skyPicture = "egbolt3.tga";
    ringGroup(p.scene, true);
    place(p.scene, "glm/nyalab.glm", world(256, 0, -256), {0, 360 - 40.0f, 0});
    place(p.scene, "glm/szivarvany.glm", world(240, 0, -258), {360, 90, 360});
    for (int k = 0; k < 9; k++)
      p.scene.overlays.push_back({0.1f + 0.28f * k - 0.9f, (k % 2 == 0) ? 0.82f : 0.72f, 0.24f, 0.18f,
                                  "ef_" + std::to_string(k + 1) + ".tga", 1});
    previews.push_back(p);
  }
  {
    Preview p{"SCENE 5 ORBIT", {}};
    float a = 40;
    float eye[3] = {43 * std::sin(a * 3.14f / 180), 36, 43 * std::cos(a * 3.14f / 180)};
    p.scene.camera = SheetCamera{{-eye[0], -eye[1], eye[2]}, 2, a + 180};
    sky(p.scene);
    p.scene.skyPicture = "egbolt2.tga";
    place(p.scene, "glm/harmadik.glm", {0, 0, 0}, {0, 0, 0});
    place(p.scene, "glm/szobor.glm", world(0, 43.8f, 0), {15, 360, 360});
    p.scene.particles = true;
    previews.push_back(p);
  }
  {
    Preview p{"SCENE 6 CLOSING", {}};
    p.scene.camera = shot(20, 26, 30, 0, 0, 0);
    sky(p.scene);
    p.scene.overlays = {{0, 0, 1, 1, "vlogo.tga", 0.5f}};
    previews.push_back(p);
  }
  // The real statue of the orbit scene is three times larger: scale its copy.
  SheetModel bigStatue = models["glm/szobor.glm"];
  for (SheetPart& part : bigStatue.parts)
    for (float& v : part.pos) v *= 3;
  for (Preview& p : previews)
    for (SheetSlot& s : p.scene.slots)
      if (s.position[1] > 40 && s.model == &models["glm/szobor.glm"]) s.model = &bigStatue;
  for (size_t i = 0; i < previews.size(); i++) {
    SheetScene& s = previews[i].scene;
    bool landscape = previews[i].title.rfind("SCENE 3", 0) == 0 || previews[i].title.rfind("SCENE 4", 0) == 0;
    if (landscape && haveTerrain) {
      s.terrain = &terrain;
      s.grassFar = &models["glm/fu_m.glm"];
      s.grassNear = &models["glm/fu_n.glm"];
    }
    drawScene(s, SceneW, SceneH);
    std::vector<float> px = readBack(SceneW, SceneH);
    composeLikeDemo(px, SceneW, SceneH, true);
    int x = int(i % 4) * SceneW, y = stillRows * (StillH + 20) + int(i / 4) * (SceneH + 20);
    paste(sheet, px, SceneW, SceneH, x, y + 16);
    label(sheet, x + 4, y + 2, previews[i].title);
  }

  // ---- Every model, turned three quarters --------------------------------------------------
  int top = stillRows * (StillH + 20) + sceneRows * (SceneH + 20);
  for (size_t i = 0; i < std::size(modelFiles); i++) {
    const SheetModel& m = models[modelFiles[i]];
    TileStyle style = std::strncmp(modelFiles[i], "egbolt", 6) == 0 ? TileStyle::SkyInside
                      : std::strstr(modelFiles[i], "/fu_") ? TileStyle::Grass
                                                           : TileStyle::Object;
    drawModelTile(m, TileW, TileH, style);
    std::vector<float> px = readBack(TileW, TileH);
    composeLikeDemo(px, TileW, TileH, false);
    int x = int(i % 6) * TileW, y = top + int(i / 6) * (TileH + 20);
    paste(sheet, px, TileW, TileH, x, y + 16);
    size_t tris = 0;
    for (const SheetPart& part : m.parts) tris += part.pos.size() / 9;
    label(sheet, x + 4, y + 2,
          std::string(modelFiles[i]) + " " + std::to_string(m.parts.size()) + "P " + std::to_string(tris) + "T");
  }

  // ---- Every picture, as stored -----------------------------------------------------------
  top += modelRows * (TileH + 20);
  for (size_t i = 0; i < pictures.size(); i++) {
    SheetImage img;
    // Height maps are bitmaps under another extension.
    bool ok = readImage(root + "/" + pictures[i], img, pictures[i].find(".dat") != std::string::npos);
    int x = int(i % 8) * PicW, y = top + int(i / 8) * (PicH + 20);
    if (ok) paste(sheet, pictureTile(img, PicW, PicH), PicW, PicH, x, y + 16);
    label(sheet, x + 4, y + 2,
          pictures[i].substr(pictures[i].rfind('/') + 1) + " " + std::to_string(img.width) + "x" +
              std::to_string(img.height) + (img.components == 4 ? " A" : ""));
  }

  // ---- Whole frames from the engine itself, at the top of the sheet ----------------------
  std::vector<EngineStill> stills;
  if (!renderEngineStills(root, StillW, StillH, stills)) fprintf(stderr, "zept_contactsheet: no engine stills\n");
  for (size_t i = 0; i < stills.size(); i++) {
    int x = int(i % 3) * StillW, y = int(i / 3) * (StillH + 20);
    paste(sheet, stills[i].rgba, StillW, StillH, x, y + 16);
    label(sheet, x + 4, y + 2, stills[i].title);
  }

  FILE* out = fopen(argv[2], "wb");
  if (!out) return 1;
  fprintf(out, "P6\n%d %d\n255\n", sheet.width, sheet.height);
  fwrite(sheet.rgb.data(), 1, sheet.rgb.size(), out);
  fclose(out);
  printf("zept_contactsheet: %zu scenes, %zu models, %zu pictures -> %s\n", previews.size(), std::size(modelFiles),
         pictures.size(), argv[2]);
  return 0;
}
