// The contact sheet's own small world: model, picture and terrain readers that
// follow the demo's file rules, and an immediate-mode renderer that imitates
// the demo's look (cel ramp, black outlines, added light, detail textures,
// landscape with grass, and the frame's threefold additive composition).
#pragma once
#include <GL/glew.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// ---- Files ------------------------------------------------------------------------
struct SheetPart {
  float alpha = 0;          // 0.02 or less: opaque
  std::string base, detail; // texture file names ("" = none)
  bool mirror = false;      // the screen-copy texture
  std::vector<float> pos, nrm, uv;   // 3, 3 and 2 floats per vertex
};
struct SheetModel {
  bool noCel = false;
  std::vector<SheetPart> parts;
  float lo[3], hi[3];
};
bool readModel(const std::string& path, SheetModel& model);

struct SheetImage {
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> pixels;   // rows in file order (bottom first), RGB(A)
};
// Reads a TGA, or a 24-bit bitmap when the name says ".bmp" or `bitmap` is set.
bool readImage(const std::string& path, SheetImage& image, bool bitmap = false);

struct SheetTerrain {
  int side = 0;
  std::vector<uint8_t> elevation, red, green, blue;   // [row * 2048 + column]
  uint8_t e(int r, int c) const { return elevation[size_t(r) * 2048 + c]; }
};
bool readTerrain(const std::string& dir, SheetTerrain& terrain);

// ---- Drawing ------------------------------------------------------------------------
struct SheetCamera {
  double position[3];   // the demo's form: (-x, -y, z) of the scene eye
  float pitch, yaw;
};
// Eye and look point in scene coordinates (x, y, z) -> world (x, y, -z).
SheetCamera cameraLookingAt(const float eye[3], const float look[3]);

struct SheetSlot {
  const SheetModel* model;
  float position[3];   // world coordinates
  float rotation[3];   // degrees about x, y, z
  bool isSky;
};

struct SheetScene {
  SheetCamera camera;
  std::vector<SheetSlot> slots;
  const SheetTerrain* terrain = nullptr;
  const SheetModel* grassFar = nullptr;
  const SheetModel* grassNear = nullptr;
  std::string skyPicture;   // replaces part 1 of the sky models when not empty
  bool particles = false;
  struct Overlay {
    float x, y, w, h;
    std::string picture;
    float alpha;
  };
  std::vector<Overlay> overlays;
};

void sheetSetDataRoot(const std::string& root);
GLuint sheetTexture(const std::string& name);   // from DATA/tex, cached; 0 if missing
GLuint sheetTextureAt(const std::string& path);
void sheetInitState();
// Draws one model filling a tile: turned three quarters, from inside (sky
// domes), or as a grass tuft is drawn (plain, tinted).
enum class TileStyle { Object, SkyInside, Grass };
void drawModelTile(const SheetModel& model, int width, int height, TileStyle style);
// Draws a scene as the demo would frame it (before the composition).
void drawScene(const SheetScene& scene, int width, int height);
// Reads the viewport back as RGB floats, top row first.
std::vector<float> readBack(int width, int height);
// The frame's composition: the picture added onto itself three times plus the
// glow of its blurred red channel.
void composeLikeDemo(std::vector<float>& rgb, int width, int height, bool glow);

// ---- Stills from the program's own engine ------------------------------------------------
struct EngineStill {
  std::string title;
  std::vector<float> rgba;   // width x height, top row first
};
// Loads the world and scene models with the engine's loaders (the tree must
// be a folder named DATA; a "bin" folder beside it becomes the working
// directory) and renders whole frames of a few scenes at width x height.
bool renderEngineStills(const std::string& dataRoot, int width, int height, std::vector<EngineStill>& stills);
