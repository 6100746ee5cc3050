// The ".glm" model reader: material lines set up the next part, C-style array
// blocks carry one vertex per line, every three lines make one triangle in the
// pool. Files are trusted for their values, never for their sizes.
#include "assets/assets.h"
#include "base/base.h"
#include "platform/platform.h"
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int LineBufferSize = 256;
constexpr int LineReadSize = 255;       // fgets keeps one byte for the NUL: 254 characters a read
constexpr size_t LongValueLine = 128;   // value lines this long are not split

struct ModelRead {
  int slot;
  FILE* file;
  char line[LineBufferSize];
  double fields[3];   // the last value line's fields; a line without some keeps them
  bool stopped;       // the pool's end or the part limit was reached: the rest is ignored
};

bool readLine(ModelRead& read) {
  if (fgets(read.line, LineReadSize, read.file)) return true;
  read.line[0] = '\0';  // end of file: no header test matches an empty buffer
  return false;
}

bool contains(const char* line, const char* word) { return strstr(line, word) != nullptr; }

bool containsAny(const char* line, const char* a, const char* b, const char* c) {
  return contains(line, a) || contains(line, b) || contains(line, c);
}

// A value beyond the float range becomes an infinity, as the hardware would
// round it, instead of an undefined conversion.
float toFloat(double value) {
  if (value > FLT_MAX) return HUGE_VALF;
  if (value < -FLT_MAX) return -HUGE_VALF;
  return float(value);
}

// One field as atof reads it (up to the comma that ends it). The files hold
// plain decimals, which from_chars reads several times faster; whatever it
// would read otherwise (a plus sign, hexadecimal, words, a value out of range)
// goes to atof itself.
double readField(const char* field, const char* lineEnd) {
  const char* s = field;
  while (*s == ' ' || *s == '\t') ++s;
#if defined(__cpp_lib_to_chars)
  // A C++ library without from_chars for doubles (the browser's) reads every
  // field with atof, to the same values.
  const char* digits = *s == '-' ? s + 1 : s;
  if ((*digits >= '0' && *digits <= '9') || *digits == '.') {
    double value = 0;
    const std::from_chars_result r = std::from_chars(s, lineEnd, value);
    if (r.ec == std::errc() && *r.ptr != 'x' && *r.ptr != 'X') return value;
  }
#endif
  return atof(field);
}

// Splits a value line at its first two commas and converts the fields it has.
void readFields(ModelRead& read) {
  const size_t length = strlen(read.line);
  if (length >= LongValueLine) return;
  const char* field = read.line;
  for (int f = 0; f < 3; ++f) {
    read.fields[f] = readField(field, read.line + length);
    const char* comma = strchr(field, ',');
    if (!comma) break;
    field = comma + 1;
  }
}

bool isClosingLine(const char* line) { return strchr(line, '}') != nullptr; }

// Material lines name the part whose coordinate block comes next.
void readMaterialLine(ModelRead& read) {
  char* line = read.line;
  if (containsAny(line, "nincscellshading", "Nincscellshading", "NINCSCELLSHADING"))
    ModelStore.slots[read.slot].noCelShading = 1;
  // A 256th part would not fit the slot; its material lines change nothing.
  if (loadPartNumber >= MaxPartsPerModel) return;
  MeshPart& next = ModelStore.parts[read.slot][loadPartNumber + 1];
  // The keywords contain one another, so the most specific one is applied last.
  if (containsAny(line, "alphablending", "Alphablending", "ALPHABLENDING")) next.alpha = 0.5f;
  if (containsAny(line, "alphablending1", "Alphablending1", "ALPHABLENDING1")) next.alpha = 0.15f;
  if (containsAny(line, "alphablending2", "Alphablending2", "ALPHABLENDING2")) next.alpha = 0.35f;
  if (containsAny(line, "alphablending3", "Alphablending3", "ALPHABLENDING3")) next.alpha = 0.75f;
  if (containsAny(line, "alphablendingl", "AlphablendingL", "ALPHABLENDINGl")) next.alpha = 0.99f;
  if (contains(line, ".BMP") || contains(line, ".bmp") || contains(line, ".tga") || contains(line, ".TGA")) {
    // Linux sees the carriage returns of files written on Windows.
    for (char* c = line; *c; ++c)
      if (*c == '\r' || *c == '\n') *c = '\0';
    uint32_t id = textureId(line);
    if (contains(line, "_MULTI_"))
      next.detailTexture = id;
    else
      next.baseTexture = id;
  }
  if (contains(line, "TUKORTEXTURA") || contains(line, "tukortextura")) next.baseTexture = 1;
}

void readCoordinateBlock(ModelRead& read) {
  TrianglePoolRecord& pool = TrianglePool;
  if (loadPartNumber >= MaxPartsPerModel || pool.count >= pool.capacity) {
    read.stopped = true;
    return;
  }
  beginPart(read.slot);
  const uint64_t first = ModelStore.parts[read.slot][loadPartNumber].firstTriangle;
  uint64_t started = 0;
  int vertex = 0;
  while (readLine(read) && !isClosingLine(read.line)) {
    if (vertex == 0) {
      if (first + started >= pool.capacity) {
        read.stopped = true;  // the part keeps the triangles that fit
        break;
      }
      ++started;
    }
    readFields(read);
    const uint64_t t = first + started - 1;
    float* position = triangleAt(uint32_t(t)).v + 8 * vertex + 5;
    position[0] = toFloat(read.fields[0] * LoadScale);
    position[1] = toFloat(read.fields[1] * LoadScale);
    position[2] = toFloat(read.fields[2] * LoadScale);
    updateBlockBounds(t, position[0], position[1], position[2]);
    vertex = (vertex + 1) % 3;
  }
  endPart(read.slot, started);
}

// Normals and texture coordinates go to the current part's triangles, counted
// again from its first one. Before the first coordinate block there is no part
// to receive them, and they are read and dropped.
void readAttributeBlock(ModelRead& read, bool texCoords) {
  const bool hasPart = loadPartNumber >= 1;
  MeshPart& part = ModelStore.parts[read.slot][loadPartNumber];
  if (texCoords && hasPart && part.baseTexture == 0) part.baseTexture = ModelStore.parts[read.slot][1].baseTexture;
  uint64_t t = part.firstTriangle;
  int vertex = 0;
  while (readLine(read) && !isClosingLine(read.line)) {
    readFields(read);
    if (hasPart && t < TrianglePool.capacity) {
      float* v = triangleAt(uint32_t(t)).v + 8 * vertex;
      if (texCoords) {
        v[0] = toFloat(read.fields[0]);
        v[1] = toFloat(read.fields[1]);
      } else {
        v[2] = toFloat(read.fields[0]);
        v[3] = toFloat(read.fields[1]);
        v[4] = toFloat(read.fields[2]);
      }
    }
    if (++vertex == 3) {
      vertex = 0;
      ++t;
    }
  }
}

// Copies the path as far as a NUL or a line feed. A path longer than the
// 255 characters the buffer holds is refused rather than cut to another name.
bool copyModelPath(const char* path, char out[LineBufferSize]) {
  int n = 0;
  for (; path[n] != '\0' && path[n] != '\n'; ++n) {
    if (n == LineBufferSize - 1) return false;
    out[n] = path[n];
  }
  out[n] = '\0';
  return true;
}
}  // namespace

void loadModel(const char* path, int slot) {
  ensurePoolCapacity();
  ModelStore.slots[slot].buffersReady = 0;
  char name[LineBufferSize];
  if (!copyModelPath(path, name)) return;
  platformOpenPathFixup(name);
  FILE* file = fopen(name, "r");
  if (!file) return;
  if (ModelStore.slots[slot].loaded == 1) unloadSlot(slot);

  ModelRead read{};
  read.slot = slot;
  read.file = file;
  loadPartNumber = 0;
  while (!read.stopped && readLine(read)) {
    readMaterialLine(read);
    // After a block the buffer holds its closing line, which the next header
    // test sees: "}; float x_normals[] = {" opens the normal block.
    if (contains(read.line, "_coords[] = {")) readCoordinateBlock(read);
    if (!read.stopped && contains(read.line, "_normals[] = {")) readAttributeBlock(read, false);
    if (!read.stopped && contains(read.line, "_texcoords[] = {")) readAttributeBlock(read, true);
  }
  fclose(file);
  if (vertexBuffersAvailable) buildSlotBuffers(slot);
}
