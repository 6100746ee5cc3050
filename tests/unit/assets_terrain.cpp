// The height-map reader on small map pairs written by the tests: the mirrored
// cell mapping, colour byte order, short files, and maps the grid cannot hold.
#include <gtest/gtest.h>
#include "assets_fixtures.h"

using namespace assets_test;

namespace {
struct AssetsTerrain : testing::Test {
  DataSandbox sandbox{"assets_terrain"};
  void SetUp() override {
    // Only the first eight rows are cleared, which are enough for the 4x4 maps. The largest-map
    // test clears the whole grid itself.
    memset(&TerrainGrid, 0, sizeof TerrainGrid.cells[0] * 8);  // the rows these small maps use
    mapWidth = mapHeight = 0;
    landscapeEnabled = 0;
  }
  // Elevation goes to hma1.dat and colour to hma2.dat, both under map/<name>/.
  void writeMap(const std::vector<uint8_t>& elevation, const std::vector<uint8_t>& colour, const char* name = "2map") {
    writeFile(sandbox.data(std::string("map/") + name + "/hma1.dat"), elevation);
    writeFile(sandbox.data(std::string("map/") + name + "/hma2.dat"), colour);
  }
  static const TerrainCell& cell(int row, int column) { return TerrainGrid.cells[row][column]; }
};

// n pixels whose bytes are (base + 3i, base + 3i + 1, base + 3i + 2).
std::vector<uint8_t> pixelRun(int n, int base) {
  std::vector<uint8_t> bytes;
  // Bytes wrap through uint8_t, so long runs repeat every 256 values.
  for (int i = 0; i < 3 * n; ++i) bytes.push_back(uint8_t(base + i));
  return bytes;
}
}  // namespace

TEST_F(AssetsTerrain, PixelsFillRowsWithMirroredColumns) {
  std::vector<uint8_t> elevation = pixelRun(16, 0);
  elevation[0] = 200, elevation[1] = 0, elevation[2] = 0;
  std::vector<uint8_t> colour = pixelRun(16, 100);
  // Colour bytes are read in reverse: the first byte becomes blue and the third becomes red.
  colour[0] = 10, colour[1] = 20, colour[2] = 30;
  writeMap(bitmapBytes(4, 4, elevation), bitmapBytes(4, 4, colour));
  loadTerrain("2map");

  EXPECT_EQ(mapWidth, 4);
  EXPECT_EQ(mapHeight, 4);
  EXPECT_EQ(landscapeEnabled, 1);
  // Pixel 0 lands at row 0, column 4 - 0 % 4 = 4.
  EXPECT_EQ(cell(0, 4).elevation, 200);
  EXPECT_EQ(cell(0, 4).red, 30);
  EXPECT_EQ(cell(0, 4).green, 20);
  EXPECT_EQ(cell(0, 4).blue, 10);
  // Pixel n goes to row n / 4, column 4 - n % 4; column 0 is never written.
  for (int n = 1; n < 16; ++n) {
    const TerrainCell& c = cell(n / 4, 4 - n % 4);
    EXPECT_EQ(c.elevation, 3 * n) << n;
    EXPECT_EQ(c.blue, uint8_t(100 + 3 * n)) << n;
    EXPECT_EQ(c.red, uint8_t(102 + 3 * n)) << n;
  }
  for (int row = 0; row < 4; ++row) EXPECT_EQ(cell(row, 0).elevation, 0) << row;
}

// Only the colour file is missing, yet the elevation file is not applied either.
TEST_F(AssetsTerrain, AMissingFileLeavesEverythingAsItWas) {
  TerrainGrid.cells[0][4].elevation = 77;
  writeFile(sandbox.data("map/2map/hma1.dat"), bitmapBytes(4, 4, pixelRun(16, 1)));
  loadTerrain("2map");
  loadTerrain("nomap");
  EXPECT_EQ(cell(0, 4).elevation, 77);
  EXPECT_EQ(mapWidth, 0);
  EXPECT_EQ(landscapeEnabled, 0);
}

TEST_F(AssetsTerrain, ShortFilesFillTheCellsTheirPixelsReach) {
  TerrainGrid.cells[2][4].elevation = 77;
  TerrainGrid.cells[1][1].green = 66;
  // Pixel 7 maps to row 1, column 4 - 3 = 1. Its elevation is the first byte, 1 + 21 = 22. Colour
  // pixel 6's green is 1 + 18 + 1 = 20.
  writeMap(bitmapBytes(4, 4, pixelRun(8, 1)), bitmapBytes(4, 4, pixelRun(7, 1)));
  loadTerrain("2map");
  EXPECT_EQ(landscapeEnabled, 1);
  EXPECT_EQ(cell(1, 1).elevation, 22);  // pixel 7
  EXPECT_EQ(cell(2, 4).elevation, 77);  // pixel 8 is not in the file
  EXPECT_EQ(cell(1, 2).green, 20);      // pixel 6
  EXPECT_EQ(cell(1, 1).green, 66);
}

TEST_F(AssetsTerrain, MapsTheGridCannotHoldAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> header;
  };
  std::vector<uint8_t> cutShort = bitmapBytes(4, 4, {});
  cutShort.resize(25);
  // 65540 has low 16 bits of 4, so a reader looking only at those bits would accept it. These
  // cases check that the full width is refused.
  const Case cases[] = {
      {"not square", bitmapBytes(4, 5, pixelRun(20, 1))},
      {"2048 wide", bitmapBytes(2048, 2048, {})},
      {"65540 wide, 4 in 16 bits", bitmapBytes(65540, 65540, pixelRun(16, 1))},
      {"empty", bitmapBytes(0, 0, {})},
      {"negative", bitmapBytes(-4, -4, pixelRun(16, 1))},
      {"header cut short", cutShort},
  };
  for (const Case& c : cases) {
    TerrainGrid.cells[0][4].elevation = 77;
    writeMap(c.header, bitmapBytes(4, 4, pixelRun(16, 1)));
    loadTerrain("2map");
    EXPECT_EQ(cell(0, 4).elevation, 77) << c.what;
    EXPECT_EQ(mapWidth, 0) << c.what;
    EXPECT_EQ(landscapeEnabled, 0) << c.what;
  }
}

TEST_F(AssetsTerrain, TheLargestMapReachesTheLastColumnAndNoFurther) {
  // 2047 is the largest accepted side, and 2048 is refused above. Pixel 0 maps to column 2047 - 0
  // = 2047.
  const int side = 2047;
  std::vector<uint8_t> pixels(size_t(side) * side * 3, 9);
  pixels[0] = 250;
  writeMap(bitmapBytes(side, side, pixels), bitmapBytes(side, side, pixels));
  loadTerrain("2map");
  EXPECT_EQ(mapWidth, side);
  EXPECT_EQ(cell(0, 2047).elevation, 250);
  EXPECT_EQ(cell(1, 0).elevation, 0);  // the next row's column 0 is not the previous row's overflow
  EXPECT_EQ(cell(2046, 1).elevation, 9);
  EXPECT_EQ(TerrainGrid.cells[2047][5].elevation, 0);
  // This map writes far past the eight rows SetUp clears, so the whole grid is reset.
  memset(&TerrainGrid, 0, sizeof TerrainGrid);
}

TEST_F(AssetsTerrain, MapNamesTooLongForThePathAreIgnored) {
  // A 250-character name makes the map path too long, so nothing loads and the landscape stays
  // off.
  const std::string name(250, 'm');
  loadTerrain(name.c_str());
  EXPECT_EQ(landscapeEnabled, 0);
}
