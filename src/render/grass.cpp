// Grass tufts of the landscape pass: one tuft on every green cell of a 12 x 12
// window around a point 18 units ahead of the eye, set on the mean ground
// height, tilted with the slope and tinted with the cell's colour and light.
#include "render/render.h"
#include "assets/assets.h"
#include "base/base.h"
#include "platform/gl_api.h"
#include <cmath>

namespace {
constexpr float FocusDistance = 18;
constexpr int WindowHalf = 6;

float halfHeight(const TerrainCell& cell) { return float(cell.elevation - 128) / 2.0f; }
}  // namespace

GrassPlacement grassPlacement(const double position[3], float pitch, float yaw, int width, int height) {
  const float px = float(position[0]), pz = float(position[2]);
  const float cosPitch = float(std::cos(engineRadians(pitch)));
  const float sinYaw = float(std::sin(engineRadians(yaw)));
  const float cosYaw = float(std::cos(engineRadians(yaw)));
  const float fx = px - cosPitch * (sinYaw * FocusDistance);
  const float fz = pz + cosPitch * (cosYaw * FocusDistance);

  GrassPlacement g;
  g.focusRow = -(int(fx) / 4);
  g.focusColumn = -(int(fz) / 4);
  g.eyeRow = -(int(position[0]) / 4);
  g.eyeColumn = -(int(position[2]) / 4);
  CellWindow& w = g.window;
  w.firstRow = g.focusRow - WindowHalf <= 0 ? 1 : g.focusRow - WindowHalf;
  w.rowLimit = width + 1 < g.focusRow + WindowHalf ? width - 1 : g.focusRow + WindowHalf;
  w.firstColumn = g.focusColumn - WindowHalf <= 0 ? 1 : g.focusColumn - WindowHalf;
  w.columnLimit = height + 1 < g.focusColumn + WindowHalf ? height - 1 : g.focusColumn + WindowHalf;
  // A tuft reads its own row and, for the light factor, its column + 1: stay
  // inside the grid at its far edges.
  if (w.rowLimit > TerrainSide) w.rowLimit = TerrainSide;
  if (w.columnLimit > TerrainSide - 1) w.columnLimit = TerrainSide - 1;
  return g;
}

bool grassNearEye(const GrassPlacement& placement, int row, int column) {
  return placement.eyeRow - 2 < row && row < placement.eyeRow + 4 && placement.eyeColumn - 2 < column && column < placement.eyeColumn + 4;
}

float grassTilt(int neighbourElevation, int elevation) {
  return float(std::atan(double(neighbourElevation - elevation) / 2.0) * double(57.29577f) / EnginePi);
}

// Leaves the state of the model renderer's last call (culling on, textures
// off, blending off; nothing changed when no tuft was drawn), slots 1, 2 and 6
// hidden and tinting off.
void placeGrass() {
  ModelDrawStateRecord& st = ModelDrawState;
  // Tufts are always plain, untextured by a second unit, unoutlined and drawn
  // from the pool.
  st.celShadeSlot = 0;
  st.detailOutline = 0;
  st.detailMode = 0;
  st.outlineEnabled = 0;
  st.celShadePart = 0;
  st.slotHasBuffers = 0;

  const GrassPlacement g = grassPlacement(RenderView.eye, RenderView.pitch, RenderView.yaw, mapWidth, mapHeight);
  focusCell[0] = g.focusRow;
  focusCell[1] = g.focusColumn;
  setSlotVisible(SlotGrass, 1);
  setSlotVisible(SlotNearGrass, 1);
  setSlotVisible(SlotGrassCompanion, 1);

  // The tuft is the grass model without its last part: parts 1 to
  // partCount - 2. A model with fewer than three parts has no such range;
  // its tufts are left out rather than drawn from part records that do not
  // belong to it.
  const int partCount = ModelStore.slots[SlotGrass].partCount;
  const bool tuftExists = partCount >= 3 && partCount < PartsPerSlot;
  const uint32_t first = uint32_t(ModelStore.parts[SlotGrass][1].firstTriangle);
  const uint32_t last = tuftExists ? uint32_t(ModelStore.parts[SlotGrass][partCount - 2].lastTriangle) : 0;
  const uint32_t farTexture = uint32_t(ModelStore.parts[SlotGrass][1].baseTexture);
  const uint32_t nearTexture = uint32_t(ModelStore.parts[SlotNearGrass][1].baseTexture);

  const CellWindow& w = g.window;
  for (int r = w.firstRow; r < w.rowLimit; ++r) {
    for (int c = w.firstColumn; c < w.columnLimit; ++c) {
      const TerrainCell& cell = TerrainGrid.cells[r][c];
      if (!(int(cell.green) > int(cell.red) + int(cell.blue))) continue;
      if (cell.elevation != 0) {
        updateLightFactor(r, c);
        st.tintEnabled = 1;
        st.tintColour[0] = lightFactor * cell.red / 255.0f;
        st.tintColour[1] = lightFactor * cell.green / 255.0f;
        st.tintColour[2] = lightFactor * cell.blue / 255.0f;
      }
      const float h = (halfHeight(TerrainGrid.cells[r - 1][c]) + halfHeight(TerrainGrid.cells[r][c - 1]) +
                       halfHeight(TerrainGrid.cells[r - 1][c - 1]) + halfHeight(cell)) /
                      4.0f;
      st.modelPosition[0] = float(4 * r - 2);
      st.modelPosition[1] = h;
      st.modelPosition[2] = float(4 * c - 2);
      st.blendEnabled = 0;
      st.blendAlpha = 1.0f;
      st.celShadePart = 0;
      st.baseTextureId = grassNearEye(g, r, c) ? nearTexture : farTexture;
      if (!tuftExists) continue;
      const float tiltX = grassTilt(TerrainGrid.cells[r][c - 1].elevation, cell.elevation);
      const float tiltY = grassTilt(TerrainGrid.cells[r - 1][c].elevation, cell.elevation);
      glPushMatrix();
      glTranslatef(st.modelPosition[0], st.modelPosition[1], st.modelPosition[2]);
      glRotatef(tiltX, 1, 0, 0);
      glRotatef(tiltY, 0, 1, 0);
      drawPartRange(first, last);
      glPopMatrix();
    }
  }
  setSlotVisible(SlotGrassCompanion, 0);
  setSlotVisible(SlotGrass, 0);
  setSlotVisible(SlotNearGrass, 0);
  st.tintEnabled = 0;
}
