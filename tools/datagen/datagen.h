// The data generator's shared vocabulary: small vector maths, pictures, meshes,
// noise, the bitmap font, and one entry point per group of output files.
// Everything is deterministic: no clocks, no global random state.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr float Pi = 3.14159265358979f;

// ---- Vectors ----------------------------------------------------------------
struct Vec3 {
  float x, y, z;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalize(Vec3 a) {
  float l = length(a);
  return l > 1e-12f ? a * (1.0f / l) : Vec3{0, 1, 0};
}
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float mixf(float a, float b, float t) { return a + (b - a) * t; }
inline float smoothstepf(float e0, float e1, float x) {
  float t = clampf((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// ---- Deterministic randomness and noise (noise.cpp) ---------------------------
uint32_t hash32(uint32_t x);
uint32_t hash3i(int x, int y, int z, uint32_t seed);
struct Rng {
  uint64_t state;
};
Rng makeRng(uint64_t seed);
uint32_t nextU32(Rng& rng);
float nextFloat(Rng& rng);                  // 0 <= f < 1
float nextRange(Rng& rng, float lo, float hi);
// Value noise in -1..1. A period of 0 means no wrapping; otherwise the noise
// repeats every `period` units along that axis (for tiling textures).
float valueNoise2(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);
float fbm2(float x, float y, uint32_t seed, int octaves, int periodX = 0, int periodY = 0);
float valueNoise3(Vec3 p, uint32_t seed);
float fbm3(Vec3 p, uint32_t seed, int octaves);
// Distance to the nearest of a tiling set of feature points (cells of 1 unit),
// and to the second nearest: the stuff of cracks, tiles and veins.
void cellular2(float x, float y, uint32_t seed, int periodX, int periodY, float& f1, float& f2);

// ---- Pictures (image.cpp) -------------------------------------------------------
struct Rgba {
  float r, g, b, a;
};
inline Rgba rgb(float r, float g, float b) { return {r, g, b, 1}; }
inline Rgba mixc(Rgba a, Rgba b, float t) {
  return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t), mixf(a.a, b.a, t)};
}
inline Rgba scalec(Rgba c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }
// Float RGBA picture, row 0 at the top; the writers flip to the files' bottom-up order.
struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> px;
};
Image makeImage(int width, int height, Rgba fill);
inline Rgba& pixel(Image& img, int x, int y) { return img.px[size_t(y) * img.width + x]; }
inline const Rgba& pixel(const Image& img, int x, int y) { return img.px[size_t(y) * img.width + x]; }
// Bilinear sample with wrap-around, in pixel units.
Rgba sampleWrap(const Image& img, float x, float y);
// Coverage-weighted drawing: shape(x, y) returns a signed distance in pixels
// (negative inside); the bounding box limits the work.
void paintShape(Image& img, int x0, int y0, int x1, int y1, const std::function<float(float, float)>& shape,
                Rgba colour, bool additive);
void fillDisc(Image& img, float cx, float cy, float radius, Rgba colour, bool additive);
void strokeLine(Image& img, float x0, float y0, float x1, float y1, float width, Rgba colour, bool additive);
void addGlow(Image& img, float cx, float cy, float radius, Rgba colour);   // soft additive blob
// Box blur of the colour channels (and alpha), `passes` times, wrapping or clamping at the edges.
void blur(Image& img, int radius, int passes, bool wrap);
void clampImage(Image& img);

bool writeTga(const std::string& path, const Image& img, int bitsPerPixel, bool runLength);
bool writeBmp(const std::string& path, const Image& img);
// Bytes of a TGA or BMP file, for writers that need them in memory.
std::vector<uint8_t> encodeTga(const Image& img, int bitsPerPixel, bool runLength);
std::vector<uint8_t> encodeBmp(const Image& img);
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// ---- Bitmap font (font.cpp) ---------------------------------------------------
// Draws UTF-8 text with the generator's own 5 x 7 pixel font (capitals, digits,
// a little punctuation and the Hungarian accented capitals). `cell` is the size
// of one font pixel in picture pixels; returns the width drawn.
float drawText(Image& img, float x, float y, float cell, const std::string& text, Rgba colour, bool additive,
               float aspect = 1.0f);
float textWidth(const std::string& text, float cell, float aspect = 1.0f);

// ---- Meshes and model files (mesh.cpp) --------------------------------------------
struct Vertex {
  Vec3 p, n;
  float u, v;
};
// One material group of a model: its material lines (keywords and texture
// names, written before the arrays) and a triangle list, three vertices each,
// wound counter-clockwise seen from the side the normals point to.
struct Part {
  std::vector<std::string> material;
  std::vector<Vertex> tris;
};
struct Model {
  std::string name;      // file name without extension; also names the arrays
  bool noCelShading = false;
  std::vector<Part> parts;
};
inline size_t triangleCount(const Part& p) { return p.tris.size() / 3; }
size_t triangleCount(const Model& m);

// Parametric surface: pos(s, t) for s, t in 0..1 on an (ns x nt) grid; normals
// from the surface's own derivatives, flipped when `flip` is set; texture
// coordinates (s * uScale, t * vScale).
void addSurface(Part& part, int ns, int nt, const std::function<Vec3(float, float)>& pos, float uScale,
                float vScale, bool flip = false);
// Surface of revolution about the y axis: profile points (radius, height) from
// bottom to top; `segments` around; v follows the profile's arc length.
void addLathe(Part& part, const std::vector<std::pair<float, float>>& profile, int segments, float uRepeat,
              float vScale, bool smooth = true);
void addTorus(Part& part, float major, float minor, int segments, int sides, float uRepeat, float vRepeat);
void addSphere(Part& part, Vec3 centre, Vec3 radii, int segments, int rings, float uRepeat, float vRepeat);
void addBox(Part& part, Vec3 lo, Vec3 hi, float uvScale);
// Tube along a polyline (closed or open ends capped flat).
void addTube(Part& part, const std::vector<Vec3>& path, float radius, int sides, float uvScale);
void addQuad(Part& part, Vec3 a, Vec3 b, Vec3 c, Vec3 d, float u0, float v0, float u1, float v1);
// Signed-distance surface: polygonised on a grid of `cell` units inside the box
// (surface nets, vertices pulled onto the surface); normals from the gradient;
// texture coordinates from `mapUv`.
void addSdfSurface(Part& part, const std::function<float(Vec3)>& sdf, Vec3 lo, Vec3 hi, float cell,
                   const std::function<void(Vec3, Vec3, float&, float&)>& mapUv);
// Transforms of the triangles from index `from` (a vertex index) to the end.
// transformPart serves them all: `point` moves each position, `normal` gives
// each normal as it is to be stored (unit length).
void transformPart(Part& part, size_t from, const std::function<Vec3(Vec3)>& point, const std::function<Vec3(Vec3)>& normal);
void translatePart(Part& part, size_t from, Vec3 offset);
// A right-handed turn about an axis through the origin.
enum Axis { AxisX, AxisY, AxisZ };
void rotatePart(Part& part, size_t from, Axis axis, float degrees);
void scalePart(Part& part, size_t from, Vec3 factors);
// Keeps texture coordinates of each triangle on one side of a wrap seam.
void fixSeams(Part& part, size_t from);
// Makes every triangle's winding agree with its vertex normals.
void orientByNormals(Part& part);
void bounds(const Model& m, Vec3& lo, Vec3& hi);
bool writeGlm(const std::string& path, const Model& m);

// ---- Output groups -------------------------------------------------------------------
// Each writes its files below `root` (the DATA folder) and returns false on an I/O error.
bool writeModels(const std::string& root, std::vector<std::string>& log);
bool writeTextures(const std::string& root, std::vector<std::string>& log);
bool writePictures(const std::string& root, std::vector<std::string>& log);
bool writeTerrain(const std::string& root, std::vector<std::string>& log);
bool writeSoundTrack(const std::string& root, std::vector<std::string>& log);

// Terrain facts the models share (terrain.cpp): elevation and colour of a cell.
struct TerrainSample {
  int elevation;
  int red, green, blue;
};
TerrainSample terrainCell(int row, int column);
constexpr int MapSide = 256;

// ---- Signed distances (sdf.cpp) ---------------------------------------------------
float sdSphere(Vec3 p, Vec3 c, float r);
float sdEllipsoid(Vec3 p, Vec3 c, Vec3 radii);
float sdCapsule(Vec3 p, Vec3 a, Vec3 b, float r);
float sdRoundCone(Vec3 p, Vec3 a, Vec3 b, float ra, float rb);   // radius ra at a, rb at b
float smoothUnion(float a, float b, float k);
float smoothSubtract(float a, float b, float k);                 // a minus b

// ---- The models (models_*.cpp) -------------------------------------------------------
Model buildStatue();                       // szobor
Model buildTemple();                       // harmadik
Model buildRingStand();                    // gyuruk
Model buildGroundRing();                   // gyuru1
Model buildFloatingRing(int index);        // gyuru2 .. gyuru8, index 2 .. 8
Model buildLightSheaf();                   // nyalab
Model buildStoneCircle();                  // korengeteg
Model buildRainbow();                      // szivarvany
Model buildGrass(bool nearVariant);        // fu_n (near) and fu_m
Model buildSkyDome(int index);             // egbolt1 .. egbolt3
// Shape facts shared between models: the cage profile the floating rings must clear.
float cageRadius(float height);
float floatingRingHeight(int index);
float floatingRingRadius(int index);
float floatingRingTube(int index);
// The particle origins of the orbit scene (world x, z; all at height 42).
constexpr int FireBowlCount = 7;
extern const float FireBowlPositions[FireBowlCount][2];

// ---- Painting helpers (textures.cpp) ------------------------------------------------
// Paints in texture space: u left to right, v from the bottom row (v = 0) up.
Image paintTexture(int w, int h, const std::function<Rgba(float, float)>& f);
// Tiling fractal noise in -1..1, `cellsU` x `cellsV` lattice cells over the texture.
float tileNoise(float u, float v, int cellsU, int cellsV, uint32_t seed, int octaves);
bool writeSkyTextures(const std::string& dir, std::vector<std::string>& log);
