// The model store: slots, parts and their vertex buffers, the paged triangle
// pool every model shares, and the per-block boxes the renderer culls with.
// The model loader drives the part bookkeeping; the demo only uses the setters.
#include "assets/assets.h"
#include "base/base.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Zero-initialised statics: a record costs resident memory only once written.
ModelStoreTables ModelStore;
TrianglePoolRecord TrianglePool;
BlockBoundsBox BlockBounds[BlockCount];
double LoadScale = 1.0;
int32_t loadPartNumber = 0;

namespace {
// Highest part number whose PartBuffers record the store wrote, per slot, so
// that the start-up clear touches only those records (the rest are still zero).
uint8_t PartBuffersWritten[SlotCount];

constexpr size_t PoolPageBytes = size_t(PoolPageSize) * sizeof(Triangle);

// Backs every index below capacity with a page. False when a page cannot be had.
bool addPagesFor(uint64_t capacity) {
  uint64_t pages = (capacity + PoolPageSize - 1) >> PoolPageShift;
  for (uint64_t page = 0; page < pages; ++page) {
    if (TrianglePool.pages[page]) continue;
    TrianglePool.pages[page] = allocatePoolPage();
    if (!TrianglePool.pages[page]) return false;
  }
  return true;
}

// Copies n triangles from index source down to index target (target < source),
// a page-bounded run at a time.
void moveTrianglesDown(uint32_t target, uint32_t source, uint32_t n) {
  while (n > 0) {
    uint32_t run = n;
    uint32_t sourceRoom = PoolPageSize - (source & (PoolPageSize - 1));
    uint32_t targetRoom = PoolPageSize - (target & (PoolPageSize - 1));
    if (run > sourceRoom) run = sourceRoom;
    if (run > targetRoom) run = targetRoom;
    memmove(&triangleAt(target), &triangleAt(source), size_t(run) * sizeof(Triangle));
    target += run;
    source += run;
    n -= run;
  }
}

void growBox(BlockBoundsBox& box, float x, float y, float z) {
  if (box.min[0] > x) box.min[0] = x;
  if (box.min[1] > y) box.min[1] = y;
  if (box.min[2] > z) box.min[2] = z;
  if (x > box.max[0]) box.max[0] = x;
  if (y > box.max[1]) box.max[1] = y;
  if (z > box.max[2]) box.max[2] = z;
}

// Deletes a part's buffers (the shade buffer too) and forgets them.
void releasePartBuffers(PartBuffers& buffers) {
  if (buffers.vertexCount != 0) {
    glDeleteBuffersARB(1, &buffers.positionBuffer);
    glDeleteBuffersARB(1, &buffers.texCoordBuffer);
    glDeleteBuffersARB(1, &buffers.normalBuffer);
  }
  if (buffers.shadeBufferReady == 1) glDeleteBuffersARB(1, &buffers.shadeBuffer);
  buffers = PartBuffers{};
}

void uploadArray(uint32_t* name, const float* values, uint64_t bytes) {
  glGenBuffersARB(1, name);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, *name);
  glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(bytes), values, GL_STATIC_DRAW_ARB);
}
}  // namespace

// Fresh zero pages from the system: an unused page costs address space, not
// resident memory, and nothing is cleared at start-up.
Triangle* allocatePoolPage() { return static_cast<Triangle*>(platformAllocateZeroed(PoolPageBytes)); }

void reservePool() {
  releasePool();  // a second reservation (tests) starts from fresh pages
  const uint32_t capacity = InitialPoolCapacity;
  char text[96];
  snprintf(text, sizeof text, "Memória (%d Mbájt) lefoglalása.",
           int((uint64_t(capacity) * sizeof(Triangle)) >> 20));
  consoleLine("e_Int: ", text);
  // The dots count down from 8 to 0 in eighths of the records created.
  uint32_t previousStep = 0;
  for (uint32_t i = 0; i < capacity; ++i) {
    uint32_t step = uint32_t((uint64_t(capacity - i) * 8) / capacity);
    if (step != previousStep) {
      consoleWrite(".");
      previousStep = step;
    }
    if ((i & (PoolPageSize - 1)) != 0) continue;
    Triangle* page = allocatePoolPage();
    if (!page) {
      consoleAttemptFailed();
      setConsoleColour(ColourLabel);
      fflush(stdout);
      platformExit(0);
    }
    TrianglePool.pages[i >> PoolPageShift] = page;
  }
  TrianglePool.capacity = capacity;
  TrianglePool.count = 0;
  consoleWrite(" rendben.\n");
}

void releasePool() {
  for (Triangle*& page : TrianglePool.pages) {
    platformFreeZeroed(page, PoolPageBytes);
    page = nullptr;
  }
  TrianglePool.capacity = 0;
  TrianglePool.count = 0;
}

void ensurePoolCapacity() {
  TrianglePoolRecord& pool = TrianglePool;
  if (uint64_t(pool.count) * 2 <= pool.capacity) return;
  uint64_t doubled = uint64_t(pool.capacity) * 2;
  // At the end of the page table the pool stops growing; loads then stop at
  // the pool's end (the loader checks every index against the capacity).
  if (doubled > uint64_t(PoolMaxPages) * PoolPageSize) return;
  if (!addPagesFor(doubled)) platformExit(0);
  pool.capacity = uint32_t(doubled);
}

void beginPart(int slot) {
  ++loadPartNumber;
  ModelStore.parts[slot][loadPartNumber].firstTriangle = TrianglePool.count;
}

void endPart(int slot, uint64_t trianglesRead) {
  MeshPart& part = ModelStore.parts[slot][loadPartNumber];
  part.lastTriangle = part.firstTriangle + (trianglesRead > 0 ? trianglesRead : 1) - 1;
  TrianglePool.count = uint32_t(part.lastTriangle + 1);
  ModelSlot& record = ModelStore.slots[slot];
  record.loaded = 1;
  record.partCount = loadPartNumber;
  record.visible = 1;
}

void updateBlockBounds(uint64_t triangleIndex, float x, float y, float z) {
  growBox(BlockBounds[blockIndex(triangleIndex)], x, y, z);
}

void rebuildBlockBounds() {
  const uint32_t count = TrianglePool.count;
  if (count == 0) return;
  // Only the boxes that some used index falls into start again from zero.
  uint32_t lastBlock = count >= 65536 ? BlockCount - 1 : blockIndex(count - 1);
  for (uint32_t b = 0; b <= lastBlock; ++b) BlockBounds[b] = BlockBoundsBox{};
  for (uint32_t t = 0; t < count; ++t) {
    const Triangle& triangle = triangleAt(t);
    BlockBoundsBox& box = BlockBounds[blockIndex(t)];
    for (int k = 0; k < 3; ++k) growBox(box, triangle.v[8 * k + 5], triangle.v[8 * k + 6], triangle.v[8 * k + 7]);
  }
}

namespace {
// Models after a removed one moved down with their triangles: their parts'
// ranges follow. Every slot is looked at, since any may hold a model.
void shiftLaterModels(int removedSlot, uint64_t last, uint64_t removed) {
  for (int other = 0; other < SlotCount; ++other) {
    if (other == removedSlot || ModelStore.slots[other].loaded != 1) continue;
    int otherParts = ModelStore.slots[other].partCount;
    if (otherParts > MaxPartsPerModel) otherParts = MaxPartsPerModel;
    for (int p = 1; p <= otherParts; ++p) {
      MeshPart& part = ModelStore.parts[other][p];
      if (part.firstTriangle <= last) continue;
      part.firstTriangle -= removed;
      part.lastTriangle -= removed;
    }
  }
}
}  // namespace

void unloadSlot(int slot) {
  ModelSlot& record = ModelStore.slots[slot];
  if (record.loaded == 0) return;
  int partCount = record.partCount;
  if (partCount > MaxPartsPerModel) partCount = MaxPartsPerModel;
  uint64_t first = ModelStore.parts[slot][1].firstTriangle;
  uint64_t last = first;
  for (int p = 1; p <= partCount; ++p) {
    if (ModelStore.parts[slot][p].lastTriangle > last) last = ModelStore.parts[slot][p].lastTriangle;
    releasePartBuffers(ModelStore.partBuffers[slot][p]);
  }
  const uint64_t removed = last - first + 1;
  const uint64_t count = TrianglePool.count;
  if (last + 1 < count) moveTrianglesDown(uint32_t(first), uint32_t(last + 1), uint32_t(count - last - 1));
  TrianglePool.count = uint32_t(count > removed ? count - removed : 0);
  shiftLaterModels(slot, last, removed);
  record.loaded = 0;
  rebuildBlockBounds();
}

void buildSlotBuffers(int slot) {
  if (!vertexBuffersAvailable) return;
  ModelSlot& record = ModelStore.slots[slot];
  record.buffersReady = 1;
  for (int p = 1; p <= record.partCount && p <= MaxPartsPerModel; ++p)
    buildPartBuffers(slot, p, ModelStore.parts[slot][p].firstTriangle, ModelStore.parts[slot][p].lastTriangle);
}

void buildPartBuffers(int slot, int part, uint64_t first, uint64_t last) {
  if (!vertexBuffersAvailable) return;
  PartBuffers& buffers = ModelStore.partBuffers[slot][part];
  releasePartBuffers(buffers);
  if (part > PartBuffersWritten[slot]) PartBuffersWritten[slot] = uint8_t(part);
  if (last < first || last >= TrianglePool.capacity) return;  // not a range of the pool

  const uint64_t triangles = last - first + 1;
  const uint64_t positionBytes = triangles * 36, texCoordBytes = triangles * 24;
  if (positionBytes > SIZE_MAX) return;  // more than a 32-bit process can address
  float* positions = static_cast<float*>(malloc(size_t(positionBytes)));
  float* texCoords = static_cast<float*>(malloc(size_t(texCoordBytes)));
  float* normals = static_cast<float*>(malloc(size_t(positionBytes)));
  if (positions && texCoords && normals) {
    float* position = positions;
    float* texCoord = texCoords;
    float* normal = normals;
    for (uint64_t t = first; t <= last; ++t) {
      const float* v = triangleAt(uint32_t(t)).v;
      for (int k = 0; k < 3; ++k, v += 8) {
        *texCoord++ = v[0];
        *texCoord++ = v[1];
        *normal++ = v[2];
        *normal++ = v[3];
        *normal++ = v[4];
        *position++ = v[5];
        *position++ = v[6];
        *position++ = v[7];
      }
    }
    uploadArray(&buffers.positionBuffer, positions, positionBytes);
    uploadArray(&buffers.texCoordBuffer, texCoords, texCoordBytes);
    uploadArray(&buffers.normalBuffer, normals, positionBytes);
    // Nothing stays bound, so client arrays drawn later read from memory.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    buffers.vertexCount = uint32_t(triangles * 3);
  }
  free(positions);
  free(texCoords);
  free(normals);
}

void clearWrittenPartBuffers() {
  for (int slot = 0; slot < SlotCount; ++slot) {
    if (PartBuffersWritten[slot] == 0) continue;
    memset(ModelStore.partBuffers[slot], 0, sizeof(PartBuffers) * (size_t(PartBuffersWritten[slot]) + 1));
    PartBuffersWritten[slot] = 0;
  }
}

void setSlotPosition(int slot, float x, float y, float z) {
  float* position = ModelStore.slots[slot].position;
  position[0] = x;
  position[1] = y;
  position[2] = -z;
}

void setSlotPositionMirrored(int slot, float z, float y, float x) {
  float* position = ModelStore.slots[slot].position;
  position[0] = -x;
  position[1] = y;
  position[2] = -z;
}

void setSlotRotation(int slot, float x, float y, float z) {
  float* rotation = ModelStore.slots[slot].rotation;
  rotation[0] = 360 - x;
  rotation[1] = 360 - y;
  rotation[2] = 360 - z;
}

void setSlotVisible(int slot, int flag) { ModelStore.slots[slot].visible = int32_t(uint8_t(flag)); }
