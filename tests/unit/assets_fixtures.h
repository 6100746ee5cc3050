// Fixture builders and state resets shared by the assets tests (unit and
// OpenGL): byte images of BMP, TGA and height-map files, model text, a small
// triangle pool, and a clean store, registry and terrain between tests.
#pragma once
#include "assets/assets.h"
#include "shell/shell.h"
#include "fixtures.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace assets_test {

// The texture folder as the registry stores names: each target's own spelling.
#if defined(_WIN32)
inline const std::string TextureFolder = "..\\DATA\\tex\\";
#else
inline const std::string TextureFolder = "../DATA/tex/";
#endif

inline void putLe16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(uint8_t(value));
  bytes.push_back(uint8_t(value >> 8));
}
inline void putLe32(std::vector<uint8_t>& bytes, uint32_t value) {
  putLe16(bytes, value & 0xFFFF);
  putLe16(bytes, value >> 16);
}

// A 24-bit bitmap header (54 bytes, data right behind it unless told) and the
// pixel bytes exactly as given: blue, green, red, bottom row first.
inline std::vector<uint8_t> bitmapBytes(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                                        uint32_t dataOffset = 54) {
  std::vector<uint8_t> bytes = {'B', 'M'};
  putLe32(bytes, uint32_t(dataOffset + pixels.size()));
  putLe32(bytes, 0);
  putLe32(bytes, dataOffset);
  putLe32(bytes, 40);
  putLe32(bytes, uint32_t(width));
  putLe32(bytes, uint32_t(height));
  putLe16(bytes, 1);
  putLe16(bytes, 24);
  while (bytes.size() < dataOffset) bytes.push_back(0);
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  return bytes;
}

// A TGA file: image type (2 raw, 10 run-length), size, depth, then the data
// bytes as given (already packed into packets for type 10).
inline std::vector<uint8_t> targaBytes(uint8_t imageType, int width, int height, int depth,
                                       const std::vector<uint8_t>& data, uint8_t idLength = 0,
                                       uint8_t colourMapType = 0) {
  std::vector<uint8_t> bytes = {idLength, colourMapType, imageType, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  putLe16(bytes, uint32_t(width));
  putLe16(bytes, uint32_t(height));
  bytes.push_back(uint8_t(depth));
  bytes.push_back(depth == 32 ? 8 : 0);
  for (int i = 0; i < idLength; ++i) bytes.push_back('x');
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// A pool of the given capacity on one zero-filled page, so a test can reach
// the pool's end with a handful of triangles. Replaces any earlier pool.
inline void useSmallPool(uint32_t capacity) {
  releasePool();
  for (uint32_t page = 0; uint64_t(page) * PoolPageSize < capacity; ++page)
    TrianglePool.pages[page] = allocatePoolPage();
  TrianglePool.capacity = capacity;
  TrianglePool.count = 0;
}

inline void clearSlots(std::initializer_list<int> slots) {
  for (int slot : slots) {
    ModelStore.slots[slot] = ModelSlot{};
    memset(ModelStore.parts[slot], 0, sizeof ModelStore.parts[slot]);
    memset(ModelStore.partBuffers[slot], 0, sizeof ModelStore.partBuffers[slot]);
  }
}

inline void clearRegistry() {
  textureCount = 3;
  memset(textureNamesById, 0, sizeof textureNamesById);
  memset(TextureNames, 0, sizeof TextureNames);
}

// A clean store for one test: small pool, empty slots, no buffers (the unit
// tests have no OpenGL), scale 1, zero boxes, fresh registry.
inline void resetStore(uint32_t poolCapacity, std::initializer_list<int> slots) {
  useSmallPool(poolCapacity);
  clearSlots(slots);
  vertexBuffersAvailable = 0;
  LoadScale = 1.0;
  loadPartNumber = 0;
  memset(BlockBounds, 0, sizeof BlockBounds);
  clearRegistry();
}

// Model text: one array block of the given kind ("coords", "normals",
// "texcoords") with its value lines, closed by "};".
inline std::string glmBlock(const char* kind, const std::vector<std::string>& lines) {
  std::string text = std::string("float model_") + kind + "[] = {\n";
  for (const std::string& line : lines) text += line + "\n";
  return text + "};\n";
}

// n value lines "a, b, c," counting up from start, so every vertex differs.
inline std::vector<std::string> valueLines(int n, int start = 1) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    int v = start + 3 * i;
    lines.push_back(std::to_string(v) + ", " + std::to_string(v + 1) + ", " + std::to_string(v + 2) + ",");
  }
  return lines;
}

// One material group: optional material lines, then coordinate, normal and
// texture coordinate blocks of the same number of vertices.
inline std::string glmPart(const std::vector<std::string>& materialLines, int vertices, int start = 1) {
  std::string text;
  for (const std::string& line : materialLines) text += line + "\n";
  text += glmBlock("coords", valueLines(vertices, start));
  text += glmBlock("normals", valueLines(vertices, start + 1000));
  text += glmBlock("texcoords", valueLines(vertices, start + 2000));
  return text;
}

inline const float* vertexOf(uint64_t triangle, int vertex) { return triangleAt(uint32_t(triangle)).v + 8 * vertex; }

}  // namespace assets_test
