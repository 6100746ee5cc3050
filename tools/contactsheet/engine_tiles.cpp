// Model and picture tiles from the engine in this process: the models the
// loading script and the world load, each drawn alone through the frame; the
// pictures as the image reader decodes them; the height maps as the terrain
// loader fills the grid.
#include "sheet.h"
#include "assets/assets.h"
#include "base/base.h"
#include "demo/demo.h"
#include "render/render.h"
#include "platform/gl_api.h"
#include "targets/headless/headless_context.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
// Whole frames per model tile. The glow ring keeps five captures and moves on
// every second frame, so after ten frames no glow of the previous tile is left.
constexpr int FramesPerTile = 10;
// The frame rate the tile's frames stand for; below 50 the frame takes a glow
// capture every frame.
constexpr double TileRate = 25;
constexpr int ContextSide = 512;   // room for the whole screen copy
constexpr float MeadowColour[3] = {0.15f, 0.33f, 0.10f};   // a green cell of a lit meadow

// A file named by the loading script, below the DATA folder, with slashes.
std::string dataName(const char* path) {
  std::string name(path);
  std::replace(name.begin(), name.end(), '\\', '/');
  const size_t at = name.find("DATA/");
  return at == std::string::npos ? name : name.substr(at + 5);
}

bool isSky(int slot) { return slot >= SlotSkyFirst && slot <= SlotSkyLast; }

const char* worldRole(int slot) {
  if (slot == SlotGrass) return "GRASS";
  if (slot == SlotNearGrass) return "NEAR GRASS";
  if (isSky(slot)) return "SKY";
  return "";
}

uint64_t triangleCount(int slot) {
  uint64_t count = 0;
  for (int part = 1; part <= ModelStore.slots[slot].partCount && part < PartsPerSlot; ++part)
    count += ModelStore.parts[slot][part].lastTriangle - ModelStore.parts[slot][part].firstTriangle + 1;
  return count;
}

// Model-space box of a slot's vertices.
void slotBounds(int slot, float lo[3], float hi[3]) {
  for (int k = 0; k < 3; ++k) {
    lo[k] = 1e30f;
    hi[k] = -1e30f;
  }
  for (int part = 1; part <= ModelStore.slots[slot].partCount && part < PartsPerSlot; ++part) {
    const MeshPart& p = ModelStore.parts[slot][part];
    for (uint64_t t = p.firstTriangle; t <= p.lastTriangle; ++t)
      for (int vertex = 0; vertex < 3; ++vertex)
        for (int k = 0; k < 3; ++k) {
          const float v = triangleAt(uint32_t(t)).v[vertex * 8 + 5 + k];
          lo[k] = std::min(lo[k], v);
          hi[k] = std::max(hi[k], v);
        }
  }
}

// The camera of a tile. Sky domes: at the origin, looking 25 degrees above the
// horizon; the frame places the dome around the eye. Everything else: turned
// three quarters, far enough for the model to fill the frame's 65-degree view.
void aimCamera(int slot) {
  Camera.roll = 0;
  if (isSky(slot)) {
    placeCamera(0, 0, 0);
    Camera.pitch = -25;
    Camera.yaw = 0;
    return;
  }
  float lo[3], hi[3];
  slotBounds(slot, lo, hi);
  float centre[3], radius = 0;
  for (int k = 0; k < 3; ++k) {
    centre[k] = (lo[k] + hi[k]) / 2;
    radius = std::max(radius, (hi[k] - lo[k]) / 2);
  }
  const double Degree = 3.14159265 / 180;
  const double distance = radius * 1.1 / std::sin(32.5 * Degree);
  const double across = 35 * Degree, up = 18 * Degree;
  const float eye[3] = {float(centre[0] + distance * std::sin(across) * std::cos(up)),
                        float(centre[1] + distance * std::sin(up)),
                        float(centre[2] + distance * std::cos(across) * std::cos(up))};
  // World (x, y, z) is (x, y, -z) in the scene coordinates the camera takes.
  placeCamera(eye[0], eye[1], -eye[2]);
  Camera.lookPoint[0] = centre[0];
  Camera.lookPoint[1] = centre[1];
  Camera.lookPoint[2] = -centre[2];
  computeViewAngles();
}

Tile readBack(const std::string& label, int width, int height) {
  Tile tile{label, width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
  std::vector<uint8_t> rows(tile.rgb.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  const size_t stride = size_t(width) * 3;
  for (int y = 0; y < height; ++y)
    std::copy_n(rows.data() + size_t(height - 1 - y) * stride, stride, tile.rgb.data() + size_t(y) * stride);
  return tile;
}

Tile drawSlot(int slot, const std::string& label, int width, int height) {
  for (int other = 0; other < SlotCount; ++other)
    if (ModelStore.slots[other].loaded == 1) setSlotVisible(other, other == slot ? 1 : 0);
  aimCamera(slot);
  ScreenSize = {width, height};
  // The grass models are only ever drawn by the grass placement, plain and
  // tinted with their meadow's colour; the model pass draws them so here.
  const bool grass = slot == SlotGrass || slot == SlotNearGrass;
  const int32_t noCelShading = ModelStore.slots[slot].noCelShading;
  if (grass) {
    ModelStore.slots[slot].noCelShading = 1;
    ModelDrawState.tintEnabled = 1;
    for (int k = 0; k < 3; ++k) ModelDrawState.tintColour[k] = MeadowColour[k];
  }
  for (int frame = 0; frame < FramesPerTile; ++frame) {
    FrameClock.measuredRate = TileRate;
    FrameClock.frameCounter = 0;   // no measurement of its own: the rate stays as set
    renderFrame(demoView());
  }
  glFinish();
  ModelStore.slots[slot].noCelShading = noCelShading;
  ModelDrawState.tintEnabled = 0;
  return readBack(label, width, height);
}

// A picture as stored, scaled to fit the tile; transparent parts over a chequer.
// `texel` gives the RGBA of picture pixel (x, y), top row first.
template <class Texel>
Tile fitPicture(const std::string& label, int pictureWidth, int pictureHeight, Texel texel, int width, int height) {
  Tile tile{label, width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3, 31)};
  const float scale = std::min(float(width) / float(pictureWidth), float(height) / float(pictureHeight));
  const int shownWidth = std::max(1, int(float(pictureWidth) * scale));
  const int shownHeight = std::max(1, int(float(pictureHeight) * scale));
  const int left = (width - shownWidth) / 2, top = (height - shownHeight) / 2;
  for (int y = 0; y < shownHeight; ++y)
    for (int x = 0; x < shownWidth; ++x) {
      uint8_t rgba[4];
      texel(std::min(pictureWidth - 1, int(float(x) / scale)), std::min(pictureHeight - 1, int(float(y) / scale)), rgba);
      const int back = (x / 8 + y / 8) % 2 ? 89 : 64;
      uint8_t* out = &tile.rgb[(size_t(top + y) * size_t(width) + size_t(left + x)) * 3];
      for (int k = 0; k < 3; ++k) out[k] = uint8_t((rgba[k] * rgba[3] + back * (255 - rgba[3]) + 127) / 255);
    }
  return tile;
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }
}  // namespace

bool openEngine() {
  if (const char* why = headlessContextMakeCurrent(ContextSide, ContextSide)) {
    fprintf(stderr, "zept_contactsheet: %s\n", why);
    return false;
  }
  ScreenSize = {ContextSide, ContextSide};
  ScreenCopySize = ContextSide;
  reservePool();
  prepareLookupTables();
  prepareRenderState();
  loadWorldAssets();
  landscapeEnabled = 0;
  FadeTint = {{1, 1, 1}, {1, 1, 1}};
  return true;
}

std::vector<Tile> modelTiles(int width, int height) {
  // The scene models, loaded as the loading phase loads them; a file loaded
  // into several slots gets one tile, drawn from its first slot.
  struct Model {
    int slot;
    std::string label;
  };
  std::vector<Model> models;
  std::vector<bool> named(SlotCount, false);
  for (int i = 0; i < LoadingStepCount; ++i) {
    const LoadingStep& step = LoadingScript[i];
    if (step.op != LoadHiddenModel) continue;
    performLoadingStep(step);
    named[size_t(step.slot)] = true;
    // The slot, and the load's scale where it is not 1 ("131x3").
    char slotText[32];
    snprintf(slotText, sizeof slotText, step.v[0] != 1 ? "%dx%g" : "%d", step.slot, double(step.v[0]));
    const std::string name = dataName(step.name);
    auto same = std::find_if(models.begin(), models.end(), [&](const Model& m) { return m.label.rfind(name + " ", 0) == 0; });
    if (same != models.end())
      same->label += std::string(" ") + slotText;
    else
      models.push_back({step.slot, name + " " + slotText});
  }
  // The world's own models, by slot.
  for (int slot = 0; slot < SlotCount; ++slot)
    if (ModelStore.slots[slot].loaded == 1 && !named[size_t(slot)])
      models.push_back({slot, "world slot " + std::to_string(slot) + " " + worldRole(slot)});

  std::vector<Tile> tiles;
  for (const Model& m : models) {
    const std::string label = m.label + " " + std::to_string(ModelStore.slots[m.slot].partCount) + "P " +
                              std::to_string(triangleCount(m.slot)) + "T";
    tiles.push_back(drawSlot(m.slot, label, width, height));
  }
  return tiles;
}

std::vector<Tile> pictureTiles(const std::string& dataRoot, int width, int height) {
  std::vector<Tile> tiles;
  // The height maps, from the folder the loading script gives the terrain loader.
  std::string heightMaps;
  for (int i = 0; i < LoadingStepCount; ++i)
    if (LoadingScript[i].op == LoadHeightMaps) {
      heightMaps = LoadingScript[i].name;
      performLoadingStep(LoadingScript[i]);
    }
  if (!heightMaps.empty()) {
    // Shown as the files lie (first row at the bottom, columns mirrored back).
    const int side = mapHeight;
    auto cell = [side](int x, int y) -> const TerrainCell& { return TerrainGrid.cells[side - 1 - y][side - x]; };
    if (side > 0) {
      tiles.push_back(fitPicture(
          heightMaps + " elevation " + sizeText(side, side), side, side,
          [&](int x, int y, uint8_t* p) {
            p[0] = p[1] = p[2] = cell(x, y).elevation;
            p[3] = 255;
          },
          width, height));
      tiles.push_back(fitPicture(
          heightMaps + " colours " + sizeText(side, side), side, side,
          [&](int x, int y, uint8_t* p) {
            p[0] = cell(x, y).red;
            p[1] = cell(x, y).green;
            p[2] = cell(x, y).blue;
            p[3] = 255;
          },
          width, height));
    } else {
      tiles.push_back({heightMaps + " height maps refused", 0, 0, {}});
    }
  }

  // Every other file of the map and texture folders, through the image reader.
  std::vector<std::string> files;
  std::error_code error;
  for (const char* folder : {"map", "tex"}) {
    const fs::path top = fs::path(dataRoot) / folder;
    for (auto it = fs::recursive_directory_iterator(top, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
      if (!it->is_regular_file()) continue;
      const std::string name = fs::relative(it->path(), dataRoot).generic_string();
      if (!heightMaps.empty() && name.rfind("map/" + heightMaps + "/", 0) == 0) continue;
      files.push_back(name);
    }
  }
  std::sort(files.begin(), files.end());
  for (const std::string& name : files) {
    const std::string shortName = name.substr(name.rfind('/') + 1);
    DecodedImage image;
    if (!decodeImageFile((fs::path(dataRoot) / name).c_str(), &image)) {
      tiles.push_back({shortName + " refused", 0, 0, {}});
      continue;
    }
    // The reader's rows are in file order: the bottom row first.
    const int c = image.components;
    tiles.push_back(fitPicture(
        shortName + " " + sizeText(image.width, image.height) + (c == 4 ? " A" : ""), image.width, image.height,
        [&](int x, int y, uint8_t* p) {
          const uint8_t* s = image.pixels + (size_t(image.height - 1 - y) * size_t(image.width) + size_t(x)) * size_t(c);
          p[0] = s[0];
          p[1] = s[1];
          p[2] = s[2];
          p[3] = c == 4 ? s[3] : 255;
        },
        width, height));
    releaseDecodedImage(&image);
  }
  return tiles;
}
