// The landscape's arithmetic: the light factor shared by terrain and grass,
// the terrain's cell window and in-front test, the grass focus, window, near
// block and tilt.
#include <gtest/gtest.h>
#include "render/render.h"
#include "assets/assets.h"
#include <cmath>

TEST(LightFactor, FromTheStepToTheNextCell) {
  const struct {
    int e, next;
    float current, expected;
  } cases[] = {
      {100, 50, 1.0f, 0.3f},    // 0.5 - 0.5 * 20 = -9.5, raised to 0.3
      {100, 99, 1.0f, 0.79f},   // 0.99 - 0.01 * 20
      {100, 150, 1.0f, 1.5f},   // rising steps brighten without limit
      {10, 250, 1.0f, 25.0f},
      {100, 100, 0.42f, 1.0f},  // level
      {100, 0, 1.0f, 0.3f},
      {0, 200, 0.42f, 0.42f},   // elevation 0 keeps the running value
      {0, 0, 0.3f, 0.3f},
  };
  // When the next cell falls, the ratio is lowered by twenty times the drop and floored at 0.3.
  // When it rises, the plain ratio is used. Level cells give 1 whatever the running value. Only a
  // zero elevation in the current cell keeps the running value.
  for (const auto& c : cases)
    EXPECT_NEAR(lightFactorFor(c.current, c.e, c.next), c.expected, 1e-5) << c.e << " -> " << c.next;
}

TEST(LightFactor, UpdateReadsTheCellAndItsNeighbourAlongTheColumn) {
  // TerrainGrid and lightFactor are globals, so the touched cells and the factor are saved and
  // restored at the end.
  const TerrainCell savedA = TerrainGrid.cells[7][8], savedB = TerrainGrid.cells[7][9];
  const TerrainCell savedOther = TerrainGrid.cells[8][8];
  const float savedFactor = lightFactor;
  TerrainGrid.cells[7][8].elevation = 100;
  TerrainGrid.cells[7][9].elevation = 99;
  TerrainGrid.cells[8][8].elevation = 250;  // the next row does not count
  lightFactor = 1.0f;
  // Reads cells[7][8] and its neighbour cells[7][9] in the same row. The 250 in cells[8][8] would
  // give a much larger factor if it were read.
  updateLightFactor(7, 8);
  EXPECT_NEAR(lightFactor, 0.79f, 1e-5);
  TerrainGrid.cells[7][8].elevation = 0;
  // With the cell's elevation at 0, the factor left by the previous call, 0.79, is kept.
  updateLightFactor(7, 8);
  EXPECT_NEAR(lightFactor, 0.79f, 1e-5);
  TerrainGrid.cells[7][8] = savedA;
  TerrainGrid.cells[7][9] = savedB;
  TerrainGrid.cells[8][8] = savedOther;
  lightFactor = savedFactor;
}

TEST(TerrainWindow, TwoHundredCellsAroundTheEyeClampedToTheMap) {
  const struct {
    const char* name;
    double px, pz;
    int width, height;
    CellWindow expected;
  } cases[] = {
      {"eye at the origin: rows and columns 0 and 1 never drawn", 0, 0, 1000, 1000, {2, 100, 2, 100}},
      {"eye at row 150 of a 200-row map", -600, -600, 200, 200, {50, 198, 50, 198}},
      {"eye in the middle of a big map", -2000, -1200, 2000, 2000, {400, 600, 200, 400}},
      {"map of four rows draws nothing", 0, 0, 4, 4, {2, 2, 2, 2}},
      {"eye far outside the map", 4000, -40000, 300, 300, {2, -900, 9900, 298}},
      {"header larger than the grid", -8000, -8000, 65535, 65535, {1900, 2047, 1900, 2046}},
  };
  // The eye's cell is its coordinate negated over 4: −600 gives 150. The window reaches 100 cells
  // either side, starts no lower than 2 and ends at the map size minus 2. The limits stop at 2047
  // rows and 2046 columns whatever the header says. Off the map, a limit can fall below its start,
  // which leaves nothing to draw.
  for (const auto& c : cases) {
    const CellWindow w = terrainWindow(c.px, c.pz, c.width, c.height);
    EXPECT_EQ(w.firstRow, c.expected.firstRow) << c.name;
    EXPECT_EQ(w.rowLimit, c.expected.rowLimit) << c.name;
    EXPECT_EQ(w.firstColumn, c.expected.firstColumn) << c.name;
    EXPECT_EQ(w.columnLimit, c.expected.columnLimit) << c.name;
  }
}

TEST(TerrainCells, InFrontOfTheEyeOrInTheFocusBlock) {
  // Eye at world (400, 400) in the ground plane, looking along world -z
  // (yaw 0): the ahead point lies 0.1 further along -z.
  const float px = -400, pz = -400, ax = px, az = pz + 0.1f;
  const struct {
    const char* name;
    int r, c, fi, fj;
    bool drawn;
  } cases[] = {
      {"ahead of the eye", 100, 90, 0, 0, true},
      {"far ahead and to the side", 60, 20, 0, 0, true},
      {"directly behind", 100, 110, 0, 0, false},
      {"behind but inside the focus block", 100, 110, 100, 108, true},
      {"behind, on the focus block's edge", 100, 110, 100, 104, false},
      {"level with the eye: within the margin", 110, 100, 0, 0, true},
  };
  // A cell is drawn when it lies ahead of the eye, within a margin that keeps cells level with it.
  // A cell behind is drawn only inside the focus block: a focus at column 108 covers column 110,
  // and one at 104 does not.
  for (const auto& c : cases)
    EXPECT_EQ(terrainCellDrawn(c.r, c.c, px, pz, ax, az, c.fi, c.fj), c.drawn) << c.name;

  // Turned to yaw 90 (world +x), the same cells swap sides.
  const float ax90 = px - 0.1f, az90 = pz;
  // Looking along +x, the cell with a larger row is ahead and the one with a smaller row is
  // behind.
  EXPECT_TRUE(terrainCellDrawn(110, 100, px, pz, ax90, az90, 0, 0));
  EXPECT_FALSE(terrainCellDrawn(90, 100, px, pz, ax90, az90, 0, 0));
}

TEST(GrassPlacement, FocusEyeCellAndWindow) {
  const struct {
    const char* name;
    double position[3];
    float pitch, yaw;
    int width, height;
    int focusRow, focusColumn, eyeRow, eyeColumn;
    CellWindow window;
  } cases[] = {
      {"focus at (1, 1): lower clamp", {-5, 0, -23}, 0, 0, 100, 100, 1, 1, 1, 5, {1, 7, 1, 7}},
      {"18 units ahead along -z", {-200, -3, -200}, 0, 0, 400, 400, 50, 45, 50, 50, {44, 56, 39, 51}},
      // cos(90 / 180 * 3.14) is a little above 0: the focus creeps 0.014 units
      // along z, enough to truncate into column 49.
      {"yaw 90 looks along +x", {-200, 0, -200}, 0, 90, 400, 400, 54, 49, 50, 50, {48, 60, 43, 55}},
      {"near the far edge: limit lowered", {-380, 0, -200}, 0, 90, 100, 400, 99, 49, 95, 50, {93, 99, 43, 55}},
      {"focus off the map", {4000, 0, 4000}, 0, 0, 100, 100, -1000, -1004, -1000, -1000, {1, -994, 1, -998}},
  };
  // The eye cell is the position over 4, and the focus lies 18 units ahead: 18 / 4 = 4.5 cells, so
  // 45 from 50. The window is 6 cells around the focus, starting at 1 and capped one below the map
  // size: 99 on a map 100 wide.
  for (const auto& c : cases) {
    const GrassPlacement g = grassPlacement(c.position, c.pitch, c.yaw, c.width, c.height);
    EXPECT_EQ(g.focusRow, c.focusRow) << c.name;
    EXPECT_EQ(g.focusColumn, c.focusColumn) << c.name;
    EXPECT_EQ(g.eyeRow, c.eyeRow) << c.name;
    EXPECT_EQ(g.eyeColumn, c.eyeColumn) << c.name;
    EXPECT_EQ(g.window.firstRow, c.window.firstRow) << c.name;
    EXPECT_EQ(g.window.rowLimit, c.window.rowLimit) << c.name;
    EXPECT_EQ(g.window.firstColumn, c.window.firstColumn) << c.name;
    EXPECT_EQ(g.window.columnLimit, c.window.columnLimit) << c.name;
  }
}

TEST(GrassPlacement, NearBlockRunsFromOneBelowToThreeAboveTheEyeCell) {
  GrassPlacement g{};
  g.eyeRow = 20;
  g.eyeColumn = 30;
  const struct {
    int r, c;
    bool near;
  } cases[] = {{20, 30, true}, {19, 29, true}, {23, 33, true}, {18, 30, false},
               {24, 30, false}, {20, 28, false}, {20, 34, false}, {23, 29, true}};
  // The near block runs from one below to three above the eye cell, inclusive, on both rows and
  // columns.
  for (const auto& c : cases) EXPECT_EQ(grassNearEye(g, c.r, c.c), c.near) << c.r << "," << c.c;
}

TEST(GrassTilt, FollowsTheSlopeToTheNeighbour) {
  const struct {
    int neighbour, own;
    double degrees;
  } cases[] = {
      {100, 100, 0.0},
      {96, 100, std::atan(-2.0) * 57.29577 / 3.14},  // about -20.2
      {104, 100, std::atan(2.0) * 57.29577 / 3.14},
      {101, 100, std::atan(0.5) * 57.29577 / 3.14},  // odd steps keep their half
      {0, 255, std::atan(-127.5) * 57.29577 / 3.14},
  };
  // The slope is half the height difference, kept as a fraction for odd steps. Its arctangent is
  // converted with 57.29577 and then divided by 3.14, so the result is not plain degrees.
  for (const auto& c : cases) EXPECT_NEAR(grassTilt(c.neighbour, c.own), c.degrees, 1e-4) << c.neighbour;
  // A drop of 4 gives atan(−2) = −1.107, and −1.107 × 57.29577 / 3.14 is about −20.2.
  EXPECT_NEAR(grassTilt(96, 100), -20.2, 0.01);
}
