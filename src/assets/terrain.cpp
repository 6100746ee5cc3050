// The height field: elevation from one 24-bit bitmap, colour from another of
// the same size, read into the fixed 2048 x 2048 grid with mirrored columns.
// The drawing passes read the grid; nothing here touches OpenGL.
#include "assets/assets.h"
#include "platform/platform.h"
#include <cstdio>
#include <cstring>

TerrainGridRecord TerrainGrid;
uint16_t mapWidth = 0;
uint16_t mapHeight = 0;
uint8_t landscapeEnabled = 1;

namespace {
// Column 0 of every row is never written and the columns run down from the
// side, so the side must stay below the grid's 2048 columns.
constexpr int32_t MaxMapSide = TerrainSide - 1;

uint32_t readLe32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// "<map directory>/<name>/<file>" in the target's spelling; false when too long.
bool mapFilePath(const char* mapName, const char* file, char* out, int outSize) {
  char slashPath[512];
  int length = snprintf(slashPath, sizeof slashPath, "../DATA/map/%s/%s", mapName, file);
  if (length < 0 || length >= outSize) return false;
  platformPath(slashPath, out, outSize);
  return true;
}

// Offsets past 2 GB do not fit the 32-bit long that fseek takes on Windows;
// both targets leave such a file unread.
bool seekTo(FILE* file, uint32_t offset) { return offset <= 0x7FFFFFFFu && fseek(file, long(offset), SEEK_SET) == 0; }

// Reads the pixels of a side x side map row by row into the cells, mirrored:
// the j-th pixel of row r goes to column side - j. A short file fills the
// cells its pixels reach. Elevation takes the first byte; colour takes all.
void readPixels(FILE* file, int side, bool colour) {
  static uint8_t row[MaxMapSide * 3];
  for (int r = 0; r < side; ++r) {
    size_t got = fread(row, 3, size_t(side), file);
    TerrainCell* cells = TerrainGrid.cells[r];
    for (size_t j = 0; j < got; ++j) {
      TerrainCell& cell = cells[size_t(side) - j];
      if (colour) {
        cell.blue = row[3 * j];
        cell.green = row[3 * j + 1];
        cell.red = row[3 * j + 2];
      } else {
        cell.elevation = row[3 * j];
      }
    }
    if (got < size_t(side)) return;
  }
}
}  // namespace

void loadTerrain(const char* mapName) {
  char elevationPath[256], colourPath[256];
  if (!mapFilePath(mapName, "hma1.dat", elevationPath, sizeof elevationPath)) return;
  if (!mapFilePath(mapName, "hma2.dat", colourPath, sizeof colourPath)) return;
  FILE* elevation = fopen(elevationPath, "rb");
  FILE* colour = fopen(colourPath, "rb");
  if (!elevation || !colour) {
    if (elevation) fclose(elevation);
    if (colour) fclose(colour);
    return;
  }

  // The elevation map's header sizes both files. A map that is not square,
  // or empty, or too large for the grid is refused and nothing changes.
  uint8_t header[26];
  bool usable = fread(header, 1, sizeof header, elevation) == sizeof header;
  const int32_t width = usable ? int32_t(readLe32(header + 18)) : 0;
  const int32_t height = usable ? int32_t(readLe32(header + 22)) : 0;
  usable = usable && width == height && width >= 1 && width <= MaxMapSide;
  if (!usable) {
    fclose(elevation);
    fclose(colour);
    return;
  }
  mapWidth = uint16_t(width);
  mapHeight = uint16_t(height);
  if (seekTo(elevation, readLe32(header + 10))) readPixels(elevation, width, false);
  fclose(elevation);

  // Of the colour map only the data offset is read; a header cut short means
  // no colour pixel is reached.
  uint8_t colourHeader[14];
  if (fread(colourHeader, 1, sizeof colourHeader, colour) == sizeof colourHeader &&
      seekTo(colour, readLe32(colourHeader + 10)))
    readPixels(colour, width, true);
  fclose(colour);
  landscapeEnabled = 1;
}
