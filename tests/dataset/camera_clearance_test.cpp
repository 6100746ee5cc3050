// The timeline's camera against the generated world. The whole script runs on
// the recorder's virtual clock (one frame time per composed frame, the frame
// clock measuring that rate) at every checked frame rate, since the camera's
// step limit and damping act per frame and so trace another path at every
// rate. At every frame the eye must stay above the ground by more than the
// near plane's distance, and no triangle of a model the frame draws may reach
// into the piece of the view between the eye and the near plane, where the
// near plane would cut it open on screen. The rates where it does not are
// listed in the engine (CameraCrossingRates), and the recorder steps them
// finer: there the eye must still meet the ring group, or the list is out of
// date.
#include "assets/assets.h"
#include "demo/demo.h"
#include "render/render.h"
#include "gl_context.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string Stage = ZEPT_STAGE_DIR;

// The view of beginScenePass: 65 degrees high, near plane 0.1. The width
// follows the window; 16:9 is the widest screen the programs are shown on,
// so the check covers every narrower one too.
constexpr double NearPlane = 0.1;
constexpr double HalfHeight = 0.56723200689815712;   // tan(32.5 degrees)
constexpr double HalfWidth = HalfHeight * 16.0 / 9.0;
// Every point of the space between the eye and the near plane lies within
// this distance of the eye (the near plane's corners).
const double NearReach = NearPlane * std::sqrt(1 + HalfWidth * HalfWidth + HalfHeight * HalfHeight);
constexpr float DrawDistance = 260;   // the model pass skips slots this far away

// ---- Small geometry ------------------------------------------------------------------
struct V3 {
  double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

struct M3 {
  double m[3][3];
};
V3 operator*(const M3& a, V3 v) {
  return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z, a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
          a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}
M3 operator*(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}
M3 transposed(const M3& a) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
  return r;
}
// glRotatef's matrix: degrees about an axis that it normalises.
M3 rotation(double degrees, double ax, double ay, double az) {
  const double length = std::sqrt(ax * ax + ay * ay + az * az);
  ax /= length, ay /= length, az /= length;
  const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
  return M3{{{t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay},
             {t * ax * ay + s * az, t * ay * ay + c, t * ay * az - s * ax},
             {t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c}}};
}

// Whether any part of a triangle given in view coordinates (looking down -z)
// lies between the eye and the near plane inside the view's four side planes:
// the triangle clipped by those five planes keeps an area.
bool reachesIntoNearSpace(const V3 corners[3]) {
  std::vector<V3> polygon(corners, corners + 3), next;
  auto clip = [&](auto inside) {
    next.clear();
    for (size_t i = 0; i < polygon.size(); ++i) {
      const V3 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      const double fa = inside(a), fb = inside(b);
      if (fa >= 0) next.push_back(a);
      if ((fa >= 0) != (fb >= 0)) next.push_back(a + (b - a) * (fa / (fa - fb)));
    }
    polygon.swap(next);
  };
  clip([](V3 p) { return p.z + NearPlane; });
  clip([](V3 p) { return -p.z * HalfWidth - p.x; });
  clip([](V3 p) { return -p.z * HalfWidth + p.x; });
  clip([](V3 p) { return -p.z * HalfHeight - p.y; });
  clip([](V3 p) { return -p.z * HalfHeight + p.y; });
  if (polygon.size() < 3) return false;
  double area = 0;
  for (size_t i = 1; i + 1 < polygon.size(); ++i) {
    const V3 u = polygon[i] - polygon[0], w = polygon[i + 1] - polygon[0];
    const V3 n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
    area += std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) / 2;
  }
  return area > 1e-12;
}

// ---- The triangles of one model, found by place -----------------------------------------
// A coarse grid over the model's own box, each cell listing the triangles
// whose box touches it, so a frame looks only at those near the eye.
struct ModelGrid {
  V3 low{};
  double cell = 1;
  int n[3] = {0, 0, 0};
  std::vector<std::vector<uint32_t>> cells;   // local triangle numbers
  std::vector<uint32_t> triangle, part;       // pool index and part of each local number
  std::vector<uint32_t> seen;                 // the query that last met each one
  uint32_t query = 0;
};

V3 vertexOf(uint32_t triangle, int k) {
  const float* v = &triangleAt(triangle).v[k * 8];
  return {v[5], v[6], v[7]};
}

ModelGrid buildGrid(int slot, int firstPart, int lastPart) {
  ModelGrid g;
  V3 high{-1e30, -1e30, -1e30};
  g.low = {1e30, 1e30, 1e30};
  for (int p = firstPart; p <= lastPart; ++p) {
    const MeshPart& mp = ModelStore.parts[slot][p];
    for (uint64_t t = mp.firstTriangle; t <= mp.lastTriangle; ++t) {
      g.triangle.push_back(uint32_t(t));
      g.part.push_back(uint32_t(p));
      for (int k = 0; k < 3; ++k) {
        const V3 v = vertexOf(uint32_t(t), k);
        g.low = {std::min(g.low.x, v.x), std::min(g.low.y, v.y), std::min(g.low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
      }
    }
  }
  if (g.triangle.empty()) return g;
  const double extent = std::max({high.x - g.low.x, high.y - g.low.y, high.z - g.low.z});
  g.cell = std::max(0.25, extent / 48);
  const double size[3] = {high.x - g.low.x, high.y - g.low.y, high.z - g.low.z};
  for (int a = 0; a < 3; ++a) g.n[a] = int(size[a] / g.cell) + 1;
  g.cells.resize(size_t(g.n[0]) * g.n[1] * g.n[2]);
  g.seen.assign(g.triangle.size(), 0);
  for (uint32_t i = 0; i < g.triangle.size(); ++i) {
    V3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    for (int k = 0; k < 3; ++k) {
      const V3 v = vertexOf(g.triangle[i], k);
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    const int x0 = int((lo.x - g.low.x) / g.cell), x1 = int((hi.x - g.low.x) / g.cell);
    const int y0 = int((lo.y - g.low.y) / g.cell), y1 = int((hi.y - g.low.y) / g.cell);
    const int z0 = int((lo.z - g.low.z) / g.cell), z1 = int((hi.z - g.low.z) / g.cell);
    for (int x = x0; x <= std::min(x1, g.n[0] - 1); ++x)
      for (int y = y0; y <= std::min(y1, g.n[1] - 1); ++y)
        for (int z = z0; z <= std::min(z1, g.n[2] - 1); ++z)
          g.cells[(size_t(x) * g.n[1] + y) * g.n[2] + z].push_back(i);
  }
  return g;
}

// Calls visit(local number) once for every triangle listed in the cells that
// the box from `lo` to `hi` (model coordinates) touches.
template <class Visit>
void trianglesInBox(ModelGrid& g, V3 lo, V3 hi, Visit visit) {
  if (g.triangle.empty()) return;
  ++g.query;
  int first[3], last[3];
  const double a[3] = {lo.x - g.low.x, lo.y - g.low.y, lo.z - g.low.z};
  const double b[3] = {hi.x - g.low.x, hi.y - g.low.y, hi.z - g.low.z};
  for (int k = 0; k < 3; ++k) {
    first[k] = std::max(0, int(std::floor(a[k] / g.cell)));
    last[k] = std::min(g.n[k] - 1, int(std::floor(b[k] / g.cell)));
    if (first[k] > last[k]) return;
  }
  for (int x = first[0]; x <= last[0]; ++x)
    for (int y = first[1]; y <= last[1]; ++y)
      for (int z = first[2]; z <= last[2]; ++z)
        for (uint32_t i : g.cells[(size_t(x) * g.n[1] + y) * g.n[2] + z]) {
          if (g.seen[i] == g.query) continue;
          g.seen[i] = g.query;
          visit(i);
        }
}

template <class Visit>
void nearTriangles(ModelGrid& g, V3 point, double reach, Visit visit) {
  trianglesInBox(g, point - V3{reach, reach, reach}, point + V3{reach, reach, reach}, visit);
}

// Whether a point lies inside the solid of one part of a model: looking along
// each of the six axes, the nearest surface of that part shows its inside (the
// model files wind every triangle clockwise seen from outside, so that the
// renderer's outline pass traces the far side). An open
// sheet or a gap in any direction means outside. Parts are judged one by one,
// as a model's parts may overlap (a figure standing in its plinth).
bool enclosed(ModelGrid& g, V3 point, uint32_t part) {
  const double span = g.cell * std::max({g.n[0], g.n[1], g.n[2]}) + 1;
  const V3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const V3& d : axes) {
    const V3 end = point + d * span;
    const V3 lo{std::min(point.x, end.x), std::min(point.y, end.y), std::min(point.z, end.z)};
    const V3 hi{std::max(point.x, end.x), std::max(point.y, end.y), std::max(point.z, end.z)};
    double nearest = 1e30;
    bool inward = false;
    trianglesInBox(g, lo, hi, [&](uint32_t i) {
      if (g.part[i] != part) return;
      // Moller and Trumbore's ray and triangle test.
      const V3 a = vertexOf(g.triangle[i], 0), e1 = vertexOf(g.triangle[i], 1) - a, e2 = vertexOf(g.triangle[i], 2) - a;
      const V3 p{d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x};
      const double det = e1.x * p.x + e1.y * p.y + e1.z * p.z;
      if (std::fabs(det) < 1e-12) return;
      const V3 s = point - a;
      const double u = (s.x * p.x + s.y * p.y + s.z * p.z) / det;
      if (u < 0 || u > 1) return;
      const V3 q{s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x};
      const double v = (d.x * q.x + d.y * q.y + d.z * q.z) / det;
      if (v < 0 || u + v > 1) return;
      const double t = (e2.x * q.x + e2.y * q.y + e2.z * q.z) / det;
      if (t <= 0 || t >= nearest) return;
      nearest = t;
      inward = det > 0;   // clockwise as the ray sees it: the outside faces away
    });
    if (nearest == 1e30 || !inward) return false;
  }
  return true;
}

// ---- One run of the script ------------------------------------------------------------
struct Finding {
  int frames = 0;
  double first = 0, last = 0;   // seconds of the timeline
  V3 eye{};                     // scene coordinates, at the first frame
  double clearance = 1e30;      // ground only: the smallest height above it
};

struct ScriptRun {
  int fps = 30;
  uint64_t frames = 0;          // composed so far (the virtual clock)
  int loadingFrames = 0;
  bool timeline = false;
  uint64_t framesChecked = 0;
  double lowestClearance = 1e30;   // eye above the ground, over the frames that had ground under them
  std::map<std::string, Finding> findings;
  std::map<int, ModelGrid> grids;
  ModelGrid tuft;
};
ScriptRun* run = nullptr;

float virtualClock() { return float(double(run->frames) / run->fps); }

// A slot by the file the loading script fills it from.
std::string slotName(int slot) {
  std::string name = "slot " + std::to_string(slot);
  if (slot >= SlotSkyFirst && slot <= SlotSkyLast) return name + " (sky)";
  for (int i = 0; i < LoadingStepCount; ++i)
    if (LoadingScript[i].op == LoadHiddenModel && LoadingScript[i].slot == slot) {
      const std::string path = LoadingScript[i].name;
      return name + " (" + path.substr(path.find_last_of("\\/") + 1) + ")";
    }
  return name;
}

void note(const std::string& what, V3 eyeScene, double clearance = 1e30) {
  const double t = double(int64_t(run->frames) - run->loadingFrames) / run->fps;
  Finding& f = run->findings[what];
  if (f.frames++ == 0) {
    f.first = t;
    f.eye = eyeScene;
  }
  f.last = t;
  f.clearance = std::min(f.clearance, clearance);
}

// One model placed at `position` with rotation `turn` (model to world): does
// any of its triangles near the eye reach into the near space?
bool modelReaches(ModelGrid& grid, V3 position, const M3& turn, V3 eye, const M3& view, int& part) {
  const V3 eyeInModel = transposed(turn) * (eye - position);
  bool reached = false;
  nearTriangles(grid, eyeInModel, NearReach, [&](uint32_t i) {
    if (reached) return;
    V3 corners[3];
    for (int k = 0; k < 3; ++k) corners[k] = view * (position + turn * vertexOf(grid.triangle[i], k) - eye);
    if (reachesIntoNearSpace(corners)) {
      reached = true;
      part = int(grid.part[i]);
    }
  });
  return reached;
}

void checkFrame() {
  const double* p = Camera.position;
  // The view as beginScenePass sets it up (32-bit angles and translation).
  const V3 eye{-double(float(p[0])), -double(float(p[1])), -double(float(p[2]))};
  const V3 eyeScene{eye.x, eye.y, -eye.z};
  const M3 view = rotation(Camera.pitch, 1, 0, 0) * rotation(Camera.yaw, 0, 1, 0) * rotation(Camera.roll, 0, 1, 1);
  ++run->framesChecked;

  // The sky domes stand around the eye, as the frame places them.
  float a, b, c;
  skyPlacement(p, Camera.pitch, Camera.yaw, a, b, c);
  for (int slot = SlotSkyFirst; slot <= SlotSkyLast; ++slot) setSlotPositionMirrored(slot, a, b, c);

  if (landscapeEnabled == 1) {
    // Ground: every quad the terrain pass may draw within reach of the eye,
    // judged by its highest corner (corner (r, c) stands at x 4r, z 4c).
    const CellWindow w = terrainWindow(p[0], p[2], mapWidth, mapHeight);
    double highest = -1e30;
    for (int r = int(std::floor((eye.x - NearReach) / 4)); r <= int(std::floor((eye.x + NearReach) / 4)); ++r)
      for (int col = int(std::floor((eye.z - NearReach) / 4)); col <= int(std::floor((eye.z + NearReach) / 4)); ++col) {
        if (r < w.firstRow || r >= w.rowLimit || col < w.firstColumn || col >= w.columnLimit) continue;
        for (int dr = 0; dr <= 1; ++dr)
          for (int dc = 0; dc <= 1; ++dc)
            highest = std::max(highest, (TerrainGrid.cells[r + dr][col + dc].elevation - 128) / 2.0);
      }
    if (highest > -1e30) {
      const double clearance = eye.y - highest;
      run->lowestClearance = std::min(run->lowestClearance, clearance);
      if (!(clearance > NearPlane)) note("the eye is within the near plane's distance of the ground", eyeScene, clearance);
    }

    // Grass tufts, one per green cell of the placement's window, near the eye only.
    const GrassPlacement g = grassPlacement(p, Camera.pitch, Camera.yaw, mapWidth, mapHeight);
    for (int r = g.window.firstRow; r < g.window.rowLimit; ++r)
      for (int col = g.window.firstColumn; col < g.window.columnLimit; ++col) {
        const TerrainCell& cell = TerrainGrid.cells[r][col];
        if (!(int(cell.green) > int(cell.red) + int(cell.blue))) continue;
        if (std::fabs(eye.x - (4 * r - 2)) > 4 || std::fabs(eye.z - (4 * col - 2)) > 4) continue;
        auto half = [](const TerrainCell& k) { return float(k.elevation - 128) / 2.0f; };
        const float h = (half(TerrainGrid.cells[r - 1][col]) + half(TerrainGrid.cells[r][col - 1]) +
                         half(TerrainGrid.cells[r - 1][col - 1]) + half(cell)) / 4.0f;
        const M3 tilt = rotation(grassTilt(TerrainGrid.cells[r][col - 1].elevation, cell.elevation), 1, 0, 0) *
                        rotation(grassTilt(TerrainGrid.cells[r - 1][col].elevation, cell.elevation), 0, 1, 0);
        int part = 0;
        if (modelReaches(run->tuft, V3{double(4 * r - 2), h, double(4 * col - 2)}, tilt, eye, view, part))
          note("the near plane cuts into a grass tuft", eyeScene);
      }
  }

  // Models: the model pass's slots, within the draw distance (the sky always).
  for (auto& [slot, grid] : run->grids) {
    const ModelSlot& s = ModelStore.slots[slot];
    if (!(s.loaded == 1 && s.visible == 1)) continue;
    const bool sky = slot >= SlotSkyFirst && slot <= SlotSkyLast;
    const float d = distance3(float(eye.x), float(eye.y), float(eye.z), s.position[0], s.position[1], s.position[2]);
    if (!sky && !(d < DrawDistance)) continue;
    const M3 turn = rotation(s.rotation[0], 1, 0, 0) * rotation(s.rotation[1], 0, 1, 0) * rotation(s.rotation[2], 0, 0, 1);
    const V3 position{s.position[0], s.position[1], s.position[2]};
    int part = 0;
    if (modelReaches(grid, position, turn, eye, view, part))
      note("the near plane cuts into " + slotName(slot) + " part " + std::to_string(part), eyeScene);
    const V3 eyeInModel = transposed(turn) * (eye - position);
    for (int p = 1; p <= s.partCount; ++p)
      if (enclosed(grid, eyeInModel, uint32_t(p))) note("the eye is inside " + slotName(slot) + " part " + std::to_string(p), eyeScene);
  }
}

// The recorder's frame as far as the camera and the clock go: the frame
// clock measures the virtual rate (as on the recorder, whose clock starts at
// a large epoch and offsets the first measurement by 0.2 s), then the
// timeline's frames are checked, then the virtual clock moves one frame on.
void virtualFrame() {
  constexpr double Epoch = 1000000.0;
  const double now = Epoch + double(run->frames) / run->fps;
  if (frameClockCountFrame(FrameClock)) frameClockMeasure(FrameClock, now, 1.0, 0.2, FrameClock.lastMeasureTime < 1.0);
  frameClockClamp(FrameClock);
  if (run->timeline) checkFrame();
  ++run->frames;
}

class CameraClearance : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    previous = std::filesystem::current_path().string();
    std::filesystem::create_directories(Stage + "/INFO");
    std::filesystem::current_path(Stage + "/bin");
    contextReady = ensureGlContext(64, 64);
    if (!contextReady) return;
    // Once per process: the data set's own suite may have reserved and filled
    // the store already; the loading phase below reloads every scene slot.
    if (TrianglePool.capacity == 0) reservePool();
    prepareLookupTables();
    prepareRenderState();
    loadWorldAssets();
  }
  static void TearDownTestSuite() { std::filesystem::current_path(previous); }
  void SetUp() override {
    ASSERT_TRUE(contextReady) << "no OpenGL context for the loaders";
    saved = {demoClock, demoFrame};
  }
  void TearDown() override {
    demoClock = saved.first;
    demoFrame = saved.second;
    run = nullptr;
  }
  static inline std::string previous;
  static inline bool contextReady = false;
  std::pair<float (*)(), void (*)()> saved;
};

TEST_P(CameraClearance, EyeStaysAboveTheGroundAndOutOfEveryModel) {
  ScriptRun state;
  state.fps = GetParam();
  run = &state;
  Camera = CameraRecord{};
  FrameClock = FrameClockRecord{60, 0, 0, 40, 40, 0};
  demoClock = virtualClock;
  demoFrame = virtualFrame;

  // As at program start: no slot placed or turned yet (an earlier run in this
  // process left the scene slots where the ring scene put them).
  for (ModelSlot& slot : ModelStore.slots) {
    for (float& v : slot.position) v = 0;
    for (float& v : slot.rotation) v = 0;
  }
  TimelineAnimation = TimelineAnimationRecord{};
  runLoadingPhase();
  state.loadingFrames = int(state.frames);
  ASSERT_EQ(state.loadingFrames, loadingFrameCount());
  for (int slot = 1; slot < SlotCount; ++slot)
    if (ModelStore.slots[slot].loaded == 1 && slot != SlotGrass && slot != SlotNearGrass)
      state.grids[slot] = buildGrid(slot, 1, ModelStore.slots[slot].partCount);
  // The tuft is the grass model without its last two parts.
  ASSERT_GE(ModelStore.slots[SlotGrass].partCount, 3);
  state.tuft = buildGrid(SlotGrass, 1, ModelStore.slots[SlotGrass].partCount - 2);
  ASSERT_GT(state.grids.count(SlotRingGroup), 0u) << "the ring group did not load";

  state.timeline = true;
  runTimeline();

  // The whole script ran, frame by frame, and the ground was under the eye
  // in the landscape scenes.
  EXPECT_NEAR(double(state.framesChecked) / state.fps, timelineLength(), 1.0);
  EXPECT_LT(state.lowestClearance, 1.0) << "the low shots never came near the ground";
  auto describe = [&](const std::string& what, const Finding& f) {
    return std::to_string(state.fps) + " fps: " + what + " in " + std::to_string(f.frames) + " frames, from " +
           std::to_string(f.first) + " to " + std::to_string(f.last) + " s of the timeline (eye at scene " +
           std::to_string(f.eye.x) + ", " + std::to_string(f.eye.y) + ", " + std::to_string(f.eye.z) + " first" +
           (f.clearance < 1e30 ? ", lowest " + std::to_string(f.clearance) + " above the ground" : "") + ")";
  };
  if (!cameraPathCrosses(state.fps)) {
    // A rate a recording is made at as it is, unstepped.
    for (const auto& [what, f] : state.findings)
      ADD_FAILURE() << describe(what, f) << "; the recorder takes this rate as clear";
    return;
  }
  // A listed crossing, which the recorder steps around: the path must still
  // meet the ring group's cage, as the recorder says when it steps.
  const std::string cage = slotName(SlotRingGroup) + " part";
  bool meetsCage = false;
  std::string seen;
  for (const auto& [what, f] : state.findings) {
    meetsCage = meetsCage || what.find(cage) != std::string::npos;
    seen += "\n  " + describe(what, f);
  }
  EXPECT_TRUE(meetsCage) << state.fps << " fps is listed in CameraCrossingRates, so a recording at it is stepped "
                         << recordingStepsPerFrame(state.fps) << " times a frame, but the eye no longer meets the "
                         << "ring group's cage; take it off the list" << (seen.empty() ? " (the path is clear)" : ":")
                         << seen;
}

// Every whole rate the list speaks for, from 10 frames per second (software
// rendering) through the ordinary screens and the usual video rates to the
// common faster screens. The path changes with the rate in ways no handful of
// rates brackets: 12, 15 and 25 frames per second once swung the eye into the
// ring group while 10, 20 and 30 passed.
std::vector<int> ratesToCheck() {
  std::vector<int> rates;
  for (int fps = CameraPathFirstRate; fps <= CameraPathLastRate; ++fps) rates.push_back(fps);
  return rates;
}

// The rates run above prove a listed rate only if it lies among them, and a
// recording stepped finer only follows a clear path if its step rate does.
TEST(CameraCrossingRates, EachIsCheckedAndSteppedToACheckedClearRate) {
  ASSERT_GT(CameraCrossingRateCount, 0);
  for (int i = 0; i < CameraCrossingRateCount; ++i) {
    const int fps = CameraCrossingRates[i], steps = recordingStepsPerFrame(fps);
    EXPECT_GE(fps, CameraPathFirstRate) << fps << " fps is listed but never run";
    EXPECT_LE(fps, CameraPathLastRate) << fps << " fps is listed but never run";
    EXPECT_GT(steps, 1) << "a recording at " << fps << " fps would follow the crossing path";
    EXPECT_TRUE(cameraPathKnownClear(steps * fps))
        << "a recording at " << fps << " fps is stepped at " << steps * fps << ", which no run shows clear";
  }
}

INSTANTIATE_TEST_SUITE_P(FramesPerSecond, CameraClearance, ::testing::ValuesIn(ratesToCheck()),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "fps"; });

}  // namespace
