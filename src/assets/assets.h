// Assets: the model store and its triangle pool, the model, image and terrain
// loaders and the texture registry (what the renderer prepares once with
// them, the world, is the renderer's: render.h).
// Everything is a fixed table addressed by small integers; loaders fail
// silently and leave their target as it was.
#pragma once
#include <cstdint>

// ---- Model store ----------------------------------------------------------
// A build may size the store and the pool's first reservation for what its
// show uses (the web page starts within a browser's memory, where reserved
// memory is written through); the programs keep 24000 slots and 1400000
// triangles. The pool grows by doubling either way.
#ifndef ZEPT_MODEL_SLOTS
#define ZEPT_MODEL_SLOTS 24000
#endif
#ifndef ZEPT_POOL_TRIANGLES
#define ZEPT_POOL_TRIANGLES 1400000
#endif
constexpr int SlotCount = ZEPT_MODEL_SLOTS;
constexpr int PartsPerSlot = 256;         // part 0 of a slot is never a part
constexpr uint32_t InitialPoolCapacity = ZEPT_POOL_TRIANGLES;
constexpr int BlockCount = 66;            // blocks of 1000 triangle indices, modulo 65536

// The world's own slots, loaded at start-up: the two grass models (drawn by
// the grass placement, never by the model pass), the three sky domes that
// stand around the eye, and the slot the grass placement shows beside them.
constexpr int SlotGrass = 1;          // its geometry draws every tuft
constexpr int SlotNearGrass = 2;      // its texture is used near the eye
constexpr int SlotSkyFirst = 3;
constexpr int SlotSkyLast = 5;
constexpr int SlotGrassCompanion = 6;

struct ModelSlot {
  int32_t loaded;
  int32_t partCount;
  int32_t visible;
  int32_t noCelShading;
  int32_t buffersReady;
  float position[3];
  float rotation[3];
};

struct MeshPart {
  float alpha;
  uint64_t baseTexture;
  uint64_t detailTexture;
  uint64_t firstTriangle;
  uint64_t lastTriangle;
};

struct PartBuffers {
  uint32_t positionBuffer;
  uint32_t texCoordBuffer;
  uint32_t normalBuffer;
  uint32_t vertexCount;
  uint32_t shadeBuffer;
  uint32_t shadeBufferReady;
};

// Three vertices of 8 floats: u, v, nx, ny, nz, x, y, z (GL_T2F_N3F_V3F).
struct Triangle {
  float v[24];
};

struct BlockBoundsBox {
  float min[3];
  float max[3];
};

// The pool is paged: triangles live in zero-filled pages of PoolPageSize
// records, so growth adds pages and never moves a triangle.
constexpr uint32_t PoolPageShift = 16;
constexpr uint32_t PoolPageSize = 1u << PoolPageShift;
constexpr uint32_t PoolMaxPages = 4096;

struct TrianglePoolRecord {
  Triangle* pages[PoolMaxPages];
  uint32_t capacity;
  uint32_t count;
};

struct ModelStoreTables {
  ModelSlot slots[SlotCount];
  MeshPart parts[SlotCount][PartsPerSlot];
  PartBuffers partBuffers[SlotCount][PartsPerSlot];
};

extern ModelStoreTables ModelStore;
extern TrianglePoolRecord TrianglePool;
extern BlockBoundsBox BlockBounds[BlockCount];
extern double LoadScale;
// Part number of the load in progress: 0 before its first coordinate block.
extern int32_t loadPartNumber;
constexpr int32_t MaxPartsPerModel = PartsPerSlot - 1;

inline Triangle& triangleAt(uint32_t index) {
  return TrianglePool.pages[index >> PoolPageShift][index & (PoolPageSize - 1)];
}
inline uint32_t blockIndex(uint64_t triangleIndex) {
  return uint32_t((triangleIndex % 65536) / 1000);
}

void reservePool();            // start-up reservation with its console line
void ensurePoolCapacity();
void beginPart(int slot);
void endPart(int slot, uint64_t trianglesRead);
void updateBlockBounds(uint64_t triangleIndex, float x, float y, float z);
void rebuildBlockBounds();
void unloadSlot(int slot);
void buildSlotBuffers(int slot);
void buildPartBuffers(int slot, int part, uint64_t first, uint64_t last);
// Scene coordinates (x, y, z) go into OpenGL's as (x, y, -z).
void setSlotPosition(int slot, float x, float y, float z);
// The mirrored form takes z first and mirrors x and z: (-x, y, -z).
void setSlotPositionMirrored(int slot, float z, float y, float x);
// Turns in degrees about the three axes, stored as 360 less each.
void setSlotRotation(int slot, float x, float y, float z);
void setSlotVisible(int slot, int flag);
void releasePool();            // shutdown: frees every triangle record
Triangle* allocatePoolPage();  // one zero-filled page, null when none; releasePool frees it
// Zeroes every PartBuffers record of a part the store has built buffers for
// since start (the renderer's shade buffers only go to such parts); all the
// others are still zero, so their pages are never touched.
void clearWrittenPartBuffers();

// ---- Model files ----------------------------------------------------------
// Reads a file up to the store's limits: at most 255 parts and the free part
// of the pool; the rest of the file is ignored. Longer paths than 255
// characters are not opened.
void loadModel(const char* path, int slot);

// ---- Images and the texture registry ---------------------------------------
constexpr int RegistrySize = 1024;
constexpr int TextureNameCount = 65536;
extern uint32_t textureCount;
extern char textureNamesById[RegistrySize][256];  // path each id was registered under (ids 1 to 3: the world's labels)
extern uint32_t TextureNames[TextureNameCount];   // OpenGL texture object of each registry id, 0 for none

constexpr uint32_t MaxTextureId = RegistrySize - 1;

// A picture decoded from a file, before it goes to OpenGL. Rows are in file
// order (texture row 0 first); texels are red, green, blue (and alpha).
struct DecodedImage {
  int32_t width;
  int32_t height;
  int32_t components;   // 3 or 4
  uint8_t* pixels;      // width x height x components bytes, malloc'd
};
// Reads a BMP or TGA file (chosen by the path) without touching OpenGL.
// Returns false, with image->pixels null, when the file is refused.
bool decodeImageFile(const char* path, DecodedImage* image);
void releaseDecodedImage(DecodedImage* image);
void loadImageTexture(const char* path, uint32_t id);
// 0 (no texture) for names of two characters or fewer, for paths the table
// cannot hold, and for new names once the last id (1023) is handed out.
uint32_t textureId(const char* name);
void setPartTexture(int slot, int part, const char* name);

// ---- Terrain --------------------------------------------------------------
constexpr int TerrainSide = 2048;
struct TerrainCell {
  uint8_t elevation, red, green, blue;
};
struct TerrainGridRecord {
  TerrainCell cells[TerrainSide][TerrainSide];   // [row][column]
};
extern TerrainGridRecord TerrainGrid;
extern uint16_t mapWidth;
extern uint16_t mapHeight;
extern uint8_t landscapeEnabled;

void loadTerrain(const char* mapName);
