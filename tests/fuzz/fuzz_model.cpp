// Model files under the fuzzer, through the reader the programs use. One
// target loads a whole file into one slot (ZEPT_FUZZ_MODEL_STORE 0); the other
// (1) cuts the input at the line "~~~" into up to eight files and loads them
// in turn into three slots, so later files reload a used slot while other
// models lie behind it in the pool. After every load the store must be whole:
// each loaded part a range of the pool, the parts of all slots side by side
// without gaps or overlaps, part 0 and the neighbouring slots untouched, the
// block boxes around every triangle (one file), every part's buffers as large
// as its range. A file cut at a line end keeps what the whole file gave up to
// the cut (one file).
#include "fuzz_support.h"
#include "assets/assets.h"
#include "shell/shell.h"
#include "platform/gl_api.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPT_FUZZ_MODEL_STORE
#error "ZEPT_FUZZ_MODEL_STORE chooses one file or several"
#endif

namespace {
constexpr int FirstSlot = 200;
constexpr int SlotsUsed = ZEPT_FUZZ_MODEL_STORE ? 3 : 1;
constexpr int MaxFiles = 8;
// Small enough that a few kilobytes of input reach the pool's end.
constexpr uint32_t FuzzPoolCapacity = 600;
const char Separator[] = "\n~~~\n";

// Buffer entry points that hand out names and keep nothing: the store's own
// bookkeeping of buffers runs as with a driver.
uint32_t nextBufferName = 1;
void GLAPIENTRY genBuffers(GLsizei n, GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) names[i] = nextBufferName++;
}
void GLAPIENTRY bindBuffer(GLenum, GLuint) {}
void GLAPIENTRY bufferData(GLenum, GLsizeiptrARB size, const void* data, GLenum) {
  // The copy the driver would make: the sanitizer checks the whole source.
  if (size > 0) {
    volatile uint8_t last = static_cast<const uint8_t*>(data)[size - 1];
    (void)last;
  }
}
void GLAPIENTRY deleteBuffers(GLsizei, const GLuint*) {}

void resetStore() {
  // Only what an input can have touched is cleared: triangles below the
  // capacity (the loader never writes past it), the slots in use and their
  // neighbours, the boxes, the registry's new names.
  for (uint32_t t = 0; t < TrianglePool.capacity; t += PoolPageSize) {
    const uint32_t run = std::min<uint32_t>(PoolPageSize, TrianglePool.capacity - t);
    memset(&triangleAt(t), 0, size_t(run) * sizeof(Triangle));
  }
  TrianglePool.capacity = FuzzPoolCapacity;
  TrianglePool.count = 0;
  for (int slot = FirstSlot - 1; slot <= FirstSlot + SlotsUsed; ++slot) {
    ModelStore.slots[slot] = ModelSlot{};
    memset(ModelStore.parts[slot], 0, sizeof ModelStore.parts[slot]);
    memset(ModelStore.partBuffers[slot], 0, sizeof ModelStore.partBuffers[slot]);
  }
  memset(BlockBounds, 0, sizeof BlockBounds);
  for (uint32_t id = 4; id <= textureCount && id < RegistrySize; ++id) {
    textureNamesById[id][0] = '\0';
    TextureNames[id] = 0;
  }
  textureCount = 3;
  loadPartNumber = 0;
  LoadScale = 1.0;
}

bool allZero(const void* bytes, size_t size) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i)
    if (b[i] != 0) return false;
  return true;
}

void checkStore() {
  const uint32_t count = TrianglePool.count;
  FUZZ_CHECK(count <= TrianglePool.capacity, "the pool never holds more than its capacity");
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  for (int slot = FirstSlot; slot < FirstSlot + SlotsUsed; ++slot) {
    const ModelSlot& record = ModelStore.slots[slot];
    FUZZ_CHECK(allZero(&ModelStore.parts[slot][0], sizeof(MeshPart)), "part 0 of a slot is never a part");
    if (record.loaded == 0) continue;
    FUZZ_CHECK(record.loaded == 1, "a slot is loaded or not");
    FUZZ_CHECK(record.partCount >= 1 && record.partCount <= MaxPartsPerModel, "a loaded slot has 1 to 255 parts");
    for (int p = 1; p <= record.partCount; ++p) {
      const MeshPart& part = ModelStore.parts[slot][p];
      FUZZ_CHECK(part.firstTriangle <= part.lastTriangle, "a part is a range");
      FUZZ_CHECK(part.lastTriangle < count, "a part lies inside the used pool");
      if (p > 1)
        FUZZ_CHECK(part.firstTriangle == ModelStore.parts[slot][p - 1].lastTriangle + 1,
                   "a model's parts follow one another");
      FUZZ_CHECK(part.baseTexture < RegistrySize && part.detailTexture < RegistrySize, "texture ids are ids");
      const PartBuffers& buffers = ModelStore.partBuffers[slot][p];
      FUZZ_CHECK(record.buffersReady == 1, "a loaded slot gets its buffers");
      FUZZ_CHECK(buffers.vertexCount == 3 * (part.lastTriangle - part.firstTriangle + 1),
                 "a part's buffers hold its triangles");
      ranges.emplace_back(part.firstTriangle, part.lastTriangle);
    }
  }
  std::sort(ranges.begin(), ranges.end());
  uint64_t next = 0;
  for (const auto& range : ranges) {
    FUZZ_CHECK(range.first == next, "the models' parts cover the used pool without gaps or overlaps");
    next = range.second + 1;
  }
  FUZZ_CHECK(next == count, "every used triangle belongs to a loaded part");
  for (int slot : {FirstSlot - 1, FirstSlot + SlotsUsed}) {
    FUZZ_CHECK(allZero(&ModelStore.slots[slot], sizeof(ModelSlot)), "a neighbouring slot stays untouched");
    FUZZ_CHECK(allZero(&ModelStore.parts[slot][0], 4 * sizeof(MeshPart)), "a neighbouring slot's parts stay untouched");
  }
  // Every vertex with a position lies in the box of its block. (With one file
  // the pool starts zeroed; after an unload the triangles behind the pool's
  // end are the moved models' leftovers, which a part ending within a
  // triangle keeps in its unread vertices, so the store target skips this.)
  if (ZEPT_FUZZ_MODEL_STORE) return;
  for (uint32_t t = 0; t < count; ++t) {
    const BlockBoundsBox& box = BlockBounds[blockIndex(t)];
    const float* v = triangleAt(t).v;
    for (int k = 0; k < 3; ++k)
      for (int axis = 0; axis < 3; ++axis) {
        const float value = v[8 * k + 5 + axis];
        if (std::isnan(value)) continue;
        FUZZ_CHECK(value >= box.min[axis] && value <= box.max[axis], "the block box holds its triangles");
      }
  }
}

// What one load left in the store, for comparing loads of related files.
struct LoadedModel {
  int32_t loaded = 0;
  int32_t noCelShading = 0;
  uint32_t count = 0;
  std::vector<MeshPart> parts;      // parts[0] stands for part 1
  std::vector<Triangle> triangles;  // the used pool
};

LoadedModel snapshot(int slot) {
  LoadedModel model;
  model.loaded = ModelStore.slots[slot].loaded;
  model.noCelShading = ModelStore.slots[slot].noCelShading;
  model.count = TrianglePool.count;
  const int partCount = std::min<int>(ModelStore.slots[slot].partCount, MaxPartsPerModel);
  for (int p = 1; model.loaded && p <= partCount; ++p) model.parts.push_back(ModelStore.parts[slot][p]);
  for (uint32_t t = 0; t < model.count && t < TrianglePool.capacity; ++t) model.triangles.push_back(triangleAt(t));
  return model;
}

LoadedModel loadText(const std::string& text, int slot) {
  resetStore();
  writeFuzzFile("DATA/glm/m.glm", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  loadModel("../DATA/glm/m.glm", slot);
  checkStore();
  return snapshot(slot);
}

bool sameBits(const void* a, const void* b, size_t size) { return size == 0 || memcmp(a, b, size) == 0; }

bool sameMaterial(const MeshPart& a, const MeshPart& b) {
  return sameBits(&a.alpha, &b.alpha, sizeof a.alpha) && a.baseTexture == b.baseTexture &&
         a.detailTexture == b.detailTexture;
}

// A file cut short keeps what was read. The input is cut after the last line
// end before its middle. That start, loaded alone, must equal the start with
// a closing line added (the end of a file closes an open block, triangles
// read so far included), and must agree with the whole file: the whole
// file's parts before the one the cut falls in, that part's first triangle,
// and the positions, bit for bit (but for the cut part's last triangle, which
// may lack vertices the whole file gave it).
void checkCutFile(const std::string& input, int slot) {
  const LoadedModel whole = snapshot(slot);
  const size_t cut = input.rfind('\n', input.size() / 2);
  if (cut == std::string::npos) return;
  const std::string head = input.substr(0, cut + 1);
  const LoadedModel start = loadText(head, slot);
  const LoadedModel closed = loadText(head + "}\n", slot);
  FUZZ_CHECK(start.loaded == closed.loaded && start.noCelShading == closed.noCelShading &&
                 start.count == closed.count && start.parts.size() == closed.parts.size(),
             "the end of a file closes a block as its closing line would");
  for (size_t p = 0; p < start.parts.size(); ++p)
    FUZZ_CHECK(sameMaterial(start.parts[p], closed.parts[p]) &&
                   start.parts[p].firstTriangle == closed.parts[p].firstTriangle &&
                   start.parts[p].lastTriangle == closed.parts[p].lastTriangle,
               "the end of a file leaves the parts a closing line would");
  FUZZ_CHECK(sameBits(start.triangles.data(), closed.triangles.data(), start.triangles.size() * sizeof(Triangle)),
             "the end of a file keeps the triangles read so far");
  if (!start.loaded) {
    FUZZ_CHECK(start.count == 0, "a start without a coordinate block loads no triangles");
    return;
  }
  FUZZ_CHECK(whole.loaded, "a file whose start loads a model loads one itself");
  FUZZ_CHECK(start.count <= whole.count, "a file's start holds no more triangles than the file");
  FUZZ_CHECK(start.parts.size() <= whole.parts.size(), "a file's start holds no more parts than the file");
  const size_t last = start.parts.size() - 1;
  for (size_t p = 0; p <= last; ++p) {
    const MeshPart& a = start.parts[p];
    const MeshPart& b = whole.parts[p];
    FUZZ_CHECK(a.firstTriangle == b.firstTriangle, "the start's parts begin where the file's do");
    if (p < last) {
      FUZZ_CHECK(a.lastTriangle == b.lastTriangle, "parts before the cut are whole");
      FUZZ_CHECK(sameMaterial(a, b), "parts before the cut keep their material");
    } else {
      FUZZ_CHECK(a.lastTriangle <= b.lastTriangle, "the cut part has no triangles the file lacks");
    }
  }
  for (uint64_t t = 0; t < start.count; ++t) {
    if (t == start.parts[last].lastTriangle) continue;
    for (int k = 0; k < 3; ++k)
      FUZZ_CHECK(sameBits(start.triangles[t].v + 8 * k + 5, whole.triangles[t].v + 8 * k + 5, 3 * sizeof(float)),
                 "the start's triangles have the file's positions");
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzRoot();
  // One page of pool, allocated once; the store adds pages itself if it grows.
  TrianglePool.pages[0] = allocatePoolPage();
  TrianglePool.capacity = FuzzPoolCapacity;
  glGenBuffersARB = genBuffers;
  glBindBufferARB = bindBuffer;
  glBufferDataARB = bufferData;
  glDeleteBuffersARB = deleteBuffers;
  vertexBuffersAvailable = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InFuzzRun inRun;
  resetStore();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> files;
  if (ZEPT_FUZZ_MODEL_STORE) {
    size_t start = 0;
    while (files.size() + 1 < MaxFiles) {
      const size_t cut = input.find(Separator, start);
      if (cut == std::string::npos) break;
      files.push_back(input.substr(start, cut - start + 1));   // keeps its line feed
      start = cut + sizeof Separator - 1;
    }
    files.push_back(input.substr(start));
  } else {
    files.push_back(input);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    writeFuzzFile("DATA/glm/m.glm", reinterpret_cast<const uint8_t*>(files[i].data()), files[i].size());
    const int slot = FirstSlot + int(i % SlotsUsed);
    loadModel("../DATA/glm/m.glm", slot);
    checkStore();
  }
  if (!ZEPT_FUZZ_MODEL_STORE) checkCutFile(input, FirstSlot);
  // Taking the models out again leaves an empty pool.
  for (int slot = FirstSlot; slot < FirstSlot + SlotsUsed; ++slot) unloadSlot(slot);
  FUZZ_CHECK(TrianglePool.count == 0, "unloading every model empties the pool");
  return 0;
}
