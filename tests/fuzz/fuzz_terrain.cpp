// The two terrain maps under the fuzzer, through the loader the programs use.
// The input holds both files: its first four bytes (little-endian) give the
// elevation map's length, the elevation map follows, the colour map is the
// rest. A map that is not square, empty or too large for the grid changes
// nothing; an accepted one sets the size from the elevation header and puts
// every pixel the files hold at its mirrored place, and nothing anywhere else
// (a short file keeps what was read).
#include "fuzz_support.h"
#include "assets/assets.h"
#include <cstring>

namespace {
// The rows an input can have reached, cleared before the next one.
int dirtyRows = 0;
int dirtySide = 0;

uint32_t le32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void clearGrid() {
  for (int r = 0; r < dirtyRows; ++r) memset(TerrainGrid.cells[r], 0, sizeof(TerrainCell) * size_t(dirtySide + 1));
  dirtyRows = dirtySide = 0;
  mapWidth = mapHeight = 0;
  landscapeEnabled = 0;
}

// Whole pixels a map file holds from its data offset on (none past 2 GB).
size_t pixelsHeld(const uint8_t* file, size_t size, size_t headerNeeded) {
  if (size < headerNeeded) return 0;
  const uint32_t offset = le32(file + 10);
  if (offset > 0x7FFFFFFFu || offset >= size) return 0;
  return (size - offset) / 3;
}

// Rows of a side x side map that the file's pixels reach.
int rowsReached(size_t pixels, int side) {
  const size_t rows = pixels / size_t(side) + 1;
  return rows < size_t(side) ? int(rows) : side;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InFuzzRun inRun;
  clearGrid();
  if (size < 4) return 0;
  size_t elevationSize = le32(data);
  if (elevationSize > size - 4) elevationSize = size - 4;
  const uint8_t* elevation = data + 4;
  const uint8_t* colour = elevation + elevationSize;
  const size_t colourSize = size - 4 - elevationSize;
  writeFuzzFile("DATA/map/f/hma1.dat", elevation, elevationSize);
  writeFuzzFile("DATA/map/f/hma2.dat", colour, colourSize);

  loadTerrain("f");

  int32_t side = 0;
  bool square = false;
  if (elevationSize >= 26) {
    side = int32_t(le32(elevation + 18));
    square = side == int32_t(le32(elevation + 22)) && side >= 1 && side <= TerrainSide - 1;
  }
  if (!square) {
    FUZZ_CHECK(mapWidth == 0 && mapHeight == 0 && landscapeEnabled == 0, "a refused map changes nothing");
    // No cell was written: the loader fills rows from row 0 on, so the
    // first two rows show any write.
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < TerrainSide; ++c)
        FUZZ_CHECK(memcmp(&TerrainGrid.cells[r][c], "\0\0\0", 4) == 0, "a refused map writes no cell");
    return 0;
  }
  FUZZ_CHECK(mapWidth == side && mapHeight == side, "the elevation header sizes the map");
  FUZZ_CHECK(landscapeEnabled == 1, "a loaded map turns the landscape on");
  const size_t heights = pixelsHeld(elevation, elevationSize, 26);
  const size_t colours = pixelsHeld(colour, colourSize, 14);
  const size_t heldMost = heights > colours ? heights : colours;
  dirtyRows = rowsReached(heldMost, side);
  dirtySide = side;
  const size_t cells = size_t(side) * size_t(side);
  const uint8_t* heightPixels = elevation + le32(elevation + 10);
  const uint8_t* colourPixels = colourSize >= 14 ? colour + le32(colour + 10) : nullptr;
  for (int r = 0; r < dirtyRows; ++r) {
    const TerrainCell* row = TerrainGrid.cells[r];
    FUZZ_CHECK(memcmp(&row[0], "\0\0\0", 4) == 0, "column 0 is never written");
    for (int j = 0; j < side; ++j) {
      const size_t k = size_t(r) * size_t(side) + size_t(j);
      if (k >= cells) break;
      const TerrainCell& cell = row[side - j];
      const uint8_t height = k < heights ? heightPixels[3 * k] : 0;
      FUZZ_CHECK(cell.elevation == height, "elevation comes from the first byte of its pixel, mirrored");
      if (k < colours) {
        const uint8_t* p = colourPixels + 3 * k;
        FUZZ_CHECK(cell.blue == p[0] && cell.green == p[1] && cell.red == p[2], "colour comes from its pixel, mirrored");
      } else {
        FUZZ_CHECK(cell.red == 0 && cell.green == 0 && cell.blue == 0, "colour the file does not hold stays empty");
      }
    }
  }
  // The row below the last one reached is empty.
  if (dirtyRows < side)
    for (int c = 0; c <= side; ++c)
      FUZZ_CHECK(memcmp(&TerrainGrid.cells[dirtyRows][c], "\0\0\0", 4) == 0, "a short map keeps what was read and no more");
  return 0;
}
