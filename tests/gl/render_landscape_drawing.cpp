// The landscape pass on a real context: the ground's colour, which cells are
// drawn for a view, the state left behind, and where grass tufts stand.
#include "render_scene.h"
#include <cstring>
#include <memory>

namespace {
constexpr int Side = 64;
constexpr int MapSide = 40;
constexpr uint32_t GrassFirst = 5000;  // store block 5

class LandscapeDrawing : public RenderScene {
 protected:
  void SetUp() override {
    RenderScene::SetUp();
    savedCells = std::make_unique<TerrainCell[]>(size_t(MapSide) * MapSide);
    for (int r = 0; r < MapSide; ++r)
      std::memcpy(&savedCells[size_t(r) * MapSide], TerrainGrid.cells[r], sizeof(TerrainCell) * MapSide);
    savedWidth = mapWidth;
    savedHeight = mapHeight;
    for (int i = 0; i < 3; ++i) {
      savedSlots[i] = ModelStore.slots[GrassSlots[i]];
      std::memcpy(savedParts[i], ModelStore.parts[GrassSlots[i]], sizeof savedParts[i]);
    }
    savedGround = TextureNames[2];
    prepare(Side);
    TextureNames[2] = TextureNames[WhiteTextureId];
    // A level map (elevation 128 is height 0) of one colour.
    fillMap(MapSide, {128, 200, 100, 50});
    // The grass model: parts 1 to 3, of which a tuft is parts 1 to partCount - 2.
    ModelSlot& grass = ModelStore.slots[1];
    grass.loaded = 1;
    grass.partCount = 3;
    ModelStore.parts[1][1] = MeshPart{0, WhiteTextureId, 0, GrassFirst, GrassFirst + 4};
    ModelStore.parts[1][2] = MeshPart{0, WhiteTextureId, 0, GrassFirst + 5, GrassFirst + 5};
    ModelStore.parts[1][3] = MeshPart{0, WhiteTextureId, 0, GrassFirst + 6, GrassFirst + 6};
    ModelStore.parts[2][1] = MeshPart{0, GrayTextureId, 0, 0, 0};
    for (uint32_t t = GrassFirst; t <= GrassFirst + 6; ++t) std::memset(triangleAt(t).v, 0, sizeof(Triangle));
    setBlockBox(5, -1, -1, -1, 1, 1, 1);
  }
  void TearDown() override {
    for (int r = 0; r < MapSide; ++r)
      std::memcpy(TerrainGrid.cells[r], &savedCells[size_t(r) * MapSide], sizeof(TerrainCell) * MapSide);
    mapWidth = savedWidth;
    mapHeight = savedHeight;
    for (int i = 0; i < 3; ++i) {
      ModelStore.slots[GrassSlots[i]] = savedSlots[i];
      std::memcpy(ModelStore.parts[GrassSlots[i]], savedParts[i], sizeof savedParts[i]);
    }
    TextureNames[2] = savedGround;
    RenderScene::TearDown();
  }
  static void fillMap(int mapSide, TerrainCell cell) {
    mapWidth = uint16_t(mapSide);
    mapHeight = uint16_t(mapSide);
    for (int r = 0; r < MapSide; ++r)
      for (int c = 0; c < MapSide; ++c) TerrainGrid.cells[r][c] = cell;
  }
  // The eye in world coordinates (the view keeps their negation), as the
  // frame hands it to the landscape.
  static void eyeAt(float x, float y, float z, float pitch, float yaw) {
    RenderView.eye[0] = -x;
    RenderView.eye[1] = -y;
    RenderView.eye[2] = -z;
    RenderView.pitch = pitch;
    RenderView.yaw = yaw;
    sceneView();
  }

  static constexpr int GrassSlots[3] = {1, 2, 6};
  std::unique_ptr<TerrainCell[]> savedCells;
  uint16_t savedWidth = 0, savedHeight = 0;
  ModelSlot savedSlots[3];
  MeshPart savedParts[3][4];
  uint32_t savedGround = 0;
};
}  // namespace

TEST_F(LandscapeDrawing, LevelGroundShowsItsCellColourAndLeavesItsState) {
  eyeAt(80, 10, 80, 90, 0);  // looking straight down on the middle of the map
  clearTo(0.0f);
  glEnable(GL_CULL_FACE);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  drawLandscape();
  unsigned char rgba[4];
  readPixel(Side / 2, Side / 2, rgba);
  EXPECT_NEAR(rgba[0], 200, 1);
  EXPECT_NEAR(rgba[1], 100, 1);
  EXPECT_NEAR(rgba[2], 50, 1);
  EXPECT_FLOAT_EQ(lightFactor, 1.0f) << "level ground neither brightens nor darkens";
  const GlState s = readGlState();
  EXPECT_EQ(s.cullFace, GL_FALSE);
  EXPECT_EQ(s.texture2D[0], GL_FALSE);
  EXPECT_EQ(s.texture2D[1], GL_FALSE);
  EXPECT_EQ(s.activeUnit, GL_TEXTURE0_ARB);
  EXPECT_EQ(s.depthFunc, GL_LEQUAL) << "the depth test is left alone";
  EXPECT_EQ(s.blend, GL_FALSE);
  EXPECT_EQ(boundTextureId, 2u) << "the renderer's cache knows the ground texture is bound";
}

TEST_F(LandscapeDrawing, StepsDownDarkenTheGround) {
  // Column 20 lies 20% above column 21: its factor is 0.8 - 0.2 * 20 = -3.2,
  // raised to 0.3; column 21 steps back up (1.25); the rest is level.
  fillMap(MapSide, {200, 200, 200, 200});
  for (int r = 0; r < MapSide; ++r) TerrainGrid.cells[r][21].elevation = 160;
  // Elevation 200 is height 36: the eye hovers 10 above it, over column 20;
  // looking down, world z runs along the screen's columns.
  eyeAt(80, 46, 80, 90, 0);
  clearTo(0.0f);
  drawLandscape();
  int darkest = 255, brightest = 0;
  for (int y = 0; y < Side; ++y) {
    unsigned char rgba[4];
    readPixel(Side / 2, y, rgba);
    darkest = std::min(darkest, int(rgba[0]));
    brightest = std::max(brightest, int(rgba[0]));
  }
  EXPECT_LT(darkest, 100) << "corners of column 20 at 0.3 of 200";
  EXPECT_GT(brightest, 240) << "corners of column 21 at 1.25 of 200";
}

TEST_F(LandscapeDrawing, CellsBehindTheEyeAreDrawnOnlyInTheFocusBlock) {
  // A 9 x 9 map: its window is rows and columns 2 to 6, 25 cells. The eye
  // stands over row 4 at column 7, beyond every cell of the window in +z.
  fillMap(9, {128, 200, 100, 50});
  ModelStore.slots[1].partCount = 0;  // no tufts in the count
  eyeAt(16, 10, 28, 0, 0);
  const uint64_t facingThem = primitivesOf([] { drawLandscape(); });
  eyeAt(16, 10, 28, 0, 180);
  // Facing away: the focus is 18 units ahead (column 11), so its block takes
  // in column 6 just behind the eye, and nothing else.
  const uint64_t facingAway = primitivesOf([] { drawLandscape(); });
  EXPECT_GT(facingAway, 0u);
  EXPECT_EQ(facingThem, 5 * facingAway) << "25 cells against the 5 of column 6";
  EXPECT_EQ(focusCell[1], 11);
}

TEST_F(LandscapeDrawing, GrassStandsOnCellsWhoseGreenBeatsRedAndBlue) {
  // The eye over row 20, column 20, looking along -z: the focus is cell
  // (20, 15) and the window rows 14..25, columns 9..20.
  fillMap(MapSide, {128, 10, 30, 20});  // green 30 is not more than 10 + 20
  TerrainGrid.cells[20][15] = {128, 10, 31, 20};
  TerrainGrid.cells[22][18] = {128, 10, 31, 20};
  TerrainGrid.cells[30][15] = {128, 10, 31, 20};  // outside the window
  eyeAt(80, 10, 80, 0, 0);
  ModelStore.slots[1].visible = 0;
  ModelStore.slots[6].visible = 1;
  const uint64_t tufts = primitivesOf([] { placeGrass(); });
  EXPECT_EQ(tufts, 2u * 5u) << "two tufts of five triangles";
  EXPECT_EQ(focusCell[0], 20);
  EXPECT_EQ(focusCell[1], 15);
  for (int slot : GrassSlots) EXPECT_EQ(ModelStore.slots[slot].visible, 0) << slot;
  EXPECT_EQ(ModelDrawState.tintEnabled, 0);
  expectPartReturnState("after the tufts");

  // A grass model of fewer than three parts has no tuft to draw.
  for (int parts : {2, 1, 0}) {
    ModelStore.slots[1].partCount = parts;
    EXPECT_EQ(primitivesOf([] { placeGrass(); }), 0u) << parts << " parts";
  }
}

TEST_F(LandscapeDrawing, TuftsAreTintedWithTheirCellAndLight) {
  // One tuft of one visible triangle, near the eye, on a cell coloured
  // (40, 200, 60) whose next cell is as high: tint = colour / 255.
  fillMap(MapSide, {128, 0, 0, 0});
  TerrainGrid.cells[20][15] = {128, 40, 200, 60};
  float* v = triangleAt(GrassFirst).v;
  const float corners[3][3] = {{-3, 0, 0}, {3, 0, 0}, {0, 6, 0}};
  for (int k = 0; k < 3; ++k) std::memcpy(v + 8 * k + 5, corners[k], sizeof corners[k]);
  setBlockBox(5, -3, 0, 0, 3, 6, 0);
  eyeAt(78, 3, 70, 0, 0);  // 12 units in front of the tuft at (78, 0, 58)
  clearTo(0.0f);
  placeGrass();
  unsigned char rgba[4];
  readPixel(Side / 2, Side / 2 - 4, rgba);
  EXPECT_NEAR(rgba[0], 40, 1);
  EXPECT_NEAR(rgba[1], 200, 1);
  EXPECT_NEAR(rgba[2], 60, 1);
}
