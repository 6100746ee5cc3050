// The landscape pass: grass tufts first, then the height field as textured,
// vertex-coloured quads of 4 world units, over a window of at most 200 x 200
// cells, keeping only the cells in front of the eye and the grass focus block.
#include "render/render.h"
#include "assets/assets.h"
#include "base/base.h"
#include "platform/gl_api.h"
#include <cmath>

float lightFactor = 1.0f;
int32_t focusCell[2];

namespace {
constexpr int WindowHalf = 100;     // cells on each side of the eye
constexpr int FocusHalf = 6;        // the focus block is always drawn
constexpr double AheadMargin = 0.065;

void groundCorner(int row, int column, float s, float t) {
  updateLightFactor(row, column);
  const TerrainCell& cell = TerrainGrid.cells[row][column];
  glColor3f(lightFactor * cell.red / 255.0f, lightFactor * cell.green / 255.0f, lightFactor * cell.blue / 255.0f);
  glMultiTexCoord2fARB(GL_TEXTURE0_ARB, s, t);
  glVertex3f(float(4 * row), float(cell.elevation - 128) / 2.0f, float(4 * column));
}
}  // namespace

float lightFactorFor(float current, int elevation, int nextElevation) {
  if (elevation == 0) return current;
  float f = float(nextElevation) / float(elevation);
  if (f < 1.0f) f = f + (f - 1.0f) * 20.0f;  // a step down darkens much faster than the ratio falls
  if (f < 0.3f) f = 0.3f;
  return f;
}

void updateLightFactor(int row, int column) {
  lightFactor = lightFactorFor(lightFactor, TerrainGrid.cells[row][column].elevation,
                               TerrainGrid.cells[row][column + 1].elevation);
}

CellWindow terrainWindow(double positionX, double positionZ, int width, int height) {
  CellWindow w;
  w.firstRow = int(-positionX / 4 - WindowHalf);
  w.rowLimit = int(-positionX / 4 + WindowHalf);
  if (width < w.rowLimit + 2) w.rowLimit = width - 2;
  if (w.firstRow <= 1) w.firstRow = 2;
  w.firstColumn = int(-positionZ / 4 - WindowHalf);
  w.columnLimit = int(-positionZ / 4 + WindowHalf);
  if (height < w.columnLimit + 2) w.columnLimit = height - 2;
  if (w.firstColumn <= 1) w.firstColumn = 2;
  // A quad reads its row + 1 and, for the light factor, its column + 2: stay
  // inside the grid even when the map's header claims more than it holds.
  if (w.rowLimit > TerrainSide - 1) w.rowLimit = TerrainSide - 1;
  if (w.columnLimit > TerrainSide - 2) w.columnLimit = TerrainSide - 2;
  return w;
}

bool terrainCellDrawn(int row, int column, float positionX, float positionZ, float aheadX, float aheadZ,
                      int focusRow, int focusColumn) {
  if (focusRow - FocusHalf < row && row < focusRow + FocusHalf && focusColumn - FocusHalf < column &&
      column < focusColumn + FocusHalf)
    return true;
  // Nearer to a point just ahead of the eye than to the eye itself (with a
  // small margin): the cell lies in front.
  const float ex = 4 * row + positionX, ez = 4 * column + positionZ;
  const float qx = 4 * row + aheadX, qz = 4 * column + aheadZ;
  const double toEye = std::sqrt(double(ex * ex + ez * ez));
  const double toAhead = std::sqrt(double(qx * qx + qz * qz));
  return toEye + AheadMargin > toAhead;
}

// Leaves GL_CULL_FACE off, GL_TEXTURE_2D off on units 1 and 0 with unit 0
// active, the ground texture bound on unit 0 (and boundTextureId saying so);
// depth test and blending as the grass tufts left them.
void drawLandscape() {
  lightFactor = 1.0f;
  placeGrass();
  // The ground keeps no state from frame to frame.
  if (!frameDrawing) return;
  glDisable(GL_CULL_FACE);

  const FrameView& view = RenderView;
  const float px = float(view.eye[0]), pz = float(view.eye[2]);
  const float cosPitch = float(std::cos(engineRadians(view.pitch)));
  const float sinYaw = float(std::sin(engineRadians(view.yaw)));
  const float cosYaw = float(std::cos(engineRadians(view.yaw)));
  const float ax = px - 0.1f * cosPitch * sinYaw;
  const float az = pz + 0.1f * cosPitch * cosYaw;
  const CellWindow w = terrainWindow(view.eye[0], view.eye[2], mapWidth, mapHeight);

  glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, TextureNames[TextureIdGround]);
  // The model renderer skips binds its cache believes done; keep it truthful.
  boundTextureId = TextureIdGround;
  glBegin(GL_QUADS);
  for (int r = w.firstRow; r < w.rowLimit; ++r) {
    for (int c = w.firstColumn; c < w.columnLimit; ++c) {
      if (!terrainCellDrawn(r, c, px, pz, ax, az, focusCell[0], focusCell[1])) continue;
      // Each corner takes its own cell's colour, so shared corners match.
      groundCorner(r, c, 0, 0);
      groundCorner(r + 1, c, 1, 0);
      groundCorner(r + 1, c + 1, 1, 1);
      groundCorner(r, c + 1, 0, 1);
    }
  }
  glEnd();
  glActiveTextureARB(GL_TEXTURE1_ARB);
  glDisable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glDisable(GL_TEXTURE_2D);
}
