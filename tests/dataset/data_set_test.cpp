// The generated DATA tree, read with the program's own loaders: every file the
// demo names is there, models load part by part as written, every picture
// decodes at a power-of-two size, the shapes are where the script places its
// camera and effects, the landscape has its meadow, and the sound track has
// the length and level the demo expects.
#include "assets/assets.h"
#include "demo/demo.h"
#include "gl_context.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string Stage = ZEPT_STAGE_DIR;
const std::string Data = Stage + "/DATA/";

// ---- What the files say, read independently of the loader ------------------------------
struct FilePart {
  int coordLines = 0, normalLines = 0, texLines = 0;
  std::vector<std::string> textures;
};
struct FileModel {
  std::vector<FilePart> parts;
};

FileModel parseModelFile(const std::string& path) {
  FileModel m;
  std::ifstream in(path);
  std::string line;
  FilePart pending;
  int* counting = nullptr;
  while (std::getline(in, line)) {
    if (counting) {
      if (line.find('}') != std::string::npos)
        counting = nullptr;
      else
        ++*counting;
      continue;
    }
    if (line.find(".tga") != std::string::npos || line.find(".bmp") != std::string::npos) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.textures.push_back(line);
    }
    if (line.find("_coords[] = {") != std::string::npos) {
      m.parts.push_back(pending);
      pending = FilePart{};
      counting = &m.parts.back().coordLines;
    } else if (line.find("_normals[] = {") != std::string::npos && !m.parts.empty()) {
      counting = &m.parts.back().normalLines;
    } else if (line.find("_texcoords[] = {") != std::string::npos && !m.parts.empty()) {
      counting = &m.parts.back().texLines;
    }
  }
  return m;
}

// The models as the world and the loading sequence place them in slots.
struct ModelSlotFile {
  std::string path;   // below DATA
  int slot;
  double scale;
};
// A program's model path ("..\\DATA\\glm\\x.glm" or "../DATA/glm/x.glm") below DATA.
std::string belowData(const char* programPath) {
  std::string path = programPath;
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::string data = "../DATA/";
  return path.rfind(data, 0) == 0 ? path.substr(data.size()) : path;
}
// The scene models as the loading script loads them.
std::vector<ModelSlotFile> sceneModels() {
  std::vector<ModelSlotFile> models;
  for (int i = 0; i < LoadingStepCount; ++i) {
    const LoadingStep& step = LoadingScript[i];
    if (step.op == LoadHiddenModel) models.push_back({belowData(step.name), step.slot, double(step.v[0])});
  }
  return models;
}
const std::vector<ModelSlotFile> SceneModels = sceneModels();
std::vector<ModelSlotFile> worldModels() {
  std::vector<ModelSlotFile> models;
  for (const WorldModelFile& m : WorldModelFiles) models.push_back({belowData(m.path), m.slot, 1.0});
  return models;
}
const std::vector<ModelSlotFile> WorldModels = worldModels();
// The orbit scene's fountain origins, as the script defines its emitters.
std::vector<std::pair<float, float>> fountainOrigins() {
  std::vector<std::pair<float, float>> origins;
  for (int i = 0; i < TimelineStepCount; ++i)
    if (TimelineScript[i].op == OpEmitters) origins.push_back({TimelineScript[i].v[0], TimelineScript[i].v[2]});
  return origins;
}

struct Box {
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
};

template <class Visit>
void forEachVertex(int slot, int firstPart, int lastPart, Visit visit) {
  const ModelSlot& s = ModelStore.slots[slot];
  for (int p = firstPart; p <= std::min(lastPart, s.partCount); p++) {
    const MeshPart& part = ModelStore.parts[slot][p];
    for (uint64_t t = part.firstTriangle; t <= part.lastTriangle; t++)
      for (int k = 0; k < 3; k++) visit(&triangleAt(uint32_t(t)).v[k * 8]);
  }
}

Box boxOf(int slot, int firstPart = 1, int lastPart = PartsPerSlot - 1) {
  Box b;
  forEachVertex(slot, firstPart, lastPart, [&](const float* v) {
    for (int k = 0; k < 3; k++) {
      b.lo[k] = std::min(b.lo[k], v[5 + k]);
      b.hi[k] = std::max(b.hi[k], v[5 + k]);
    }
  });
  return b;
}

uint64_t trianglesOf(int slot, int firstPart = 1, int lastPart = PartsPerSlot - 1) {
  uint64_t n = 0;
  const ModelSlot& s = ModelStore.slots[slot];
  for (int p = firstPart; p <= std::min(lastPart, s.partCount); p++)
    n += ModelStore.parts[slot][p].lastTriangle - ModelStore.parts[slot][p].firstTriangle + 1;
  return n;
}

bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

struct Picture {
  bool ok = false;
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> pixels;
};
Picture decode(const std::string& path) {
  Picture p;
  DecodedImage img{};
  p.ok = decodeImageFile(path.c_str(), &img);
  if (p.ok) {
    p.width = img.width;
    p.height = img.height;
    p.components = img.components;
    p.pixels.assign(img.pixels, img.pixels + size_t(img.width) * img.height * img.components);
    releaseDecodedImage(&img);
  }
  return p;
}

// "Pk lev dB" and "RMS lev dB" (overall column) from sox's stats effect.
double soxStat(const std::string& file, const std::string& trim, const char* label) {
  std::string out = commandOutput("sox '" + file + "' -n " + trim + " stats 2>&1");
  size_t at = out.find(label);
  if (at == std::string::npos) return NAN;
  return std::strtod(out.c_str() + at + std::strlen(label), nullptr);
}

// Everything is loaded once, into the slots the demo uses, from the stage's
// bin folder so that the loaders' "../DATA/" paths resolve.
class DataSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    previous = std::filesystem::current_path().string();
    std::filesystem::create_directories(Stage + "/bin");
    std::filesystem::create_directories(Stage + "/INFO");
    std::filesystem::current_path(Stage + "/bin");
    contextReady = ensureGlContext(64, 64);
    if (!contextReady) return;
    reservePool();
    prepareLookupTables();
    prepareRenderState();
    loadWorldAssets();
    for (const ModelSlotFile& m : SceneModels) {
      LoadScale = m.scale;
      loadModel(("../DATA/" + m.path).c_str(), m.slot);
      LoadScale = 1.0;
    }
    loadTerrain("2map");
  }
  static void TearDownTestSuite() { std::filesystem::current_path(previous); }
  void SetUp() override { ASSERT_TRUE(contextReady) << "no OpenGL context for the loaders"; }

  static inline std::string previous;
  static inline bool contextReady = false;
};

TEST_F(DataSet, TreeHasEveryFileTheDemoReads) {
  std::vector<std::string> files = {"map/2map/hma1.dat", "map/2map/hma2.dat", "map/map_t/0.tex",
                                    "map/map_t/viz.tga", "aud/zept_hm.ogg",   "aud/zept_hm.mp3"};
  for (const ModelSlotFile& m : SceneModels) files.push_back(m.path);
  for (const ModelSlotFile& m : WorldModels) files.push_back(m.path);
  for (const char* p : {"betoltk.tga", "betoltcsik.tga", "elogo.tga", "vlogo.tga", "egbolt.tga", "egbolt2.tga",
                        "egbolt3.tga"})
    files.push_back(std::string("tex/") + p);
  for (int k = 1; k <= 9; k++) files.push_back("tex/ef_" + std::to_string(k) + ".tga");
  for (const std::string& f : files) {
    std::error_code error;
    auto size = std::filesystem::file_size(Data + f, error);
    EXPECT_FALSE(error) << f << " is missing";
    EXPECT_GT(size, 0u) << f;
  }
}

TEST_F(DataSet, ModelsLoadPartByPartAsWritten) {
  std::vector<ModelSlotFile> all(SceneModels);
  all.insert(all.end(), std::begin(WorldModels), std::end(WorldModels));
  for (const ModelSlotFile& m : all) {
    SCOPED_TRACE(m.path);
    FileModel file = parseModelFile(Data + m.path);
    const ModelSlot& slot = ModelStore.slots[m.slot];
    ASSERT_EQ(slot.loaded, 1);
    ASSERT_EQ(slot.partCount, int(file.parts.size()));
    ASSERT_LE(slot.partCount, PartsPerSlot - 1);
    for (int p = 1; p <= slot.partCount; p++) {
      const FilePart& fp = file.parts[p - 1];
      // Whole triangles only, and as many normals and texture coordinates as
      // positions: otherwise the later blocks would spill into other parts.
      EXPECT_EQ(fp.coordLines % 3, 0) << "part " << p;
      EXPECT_EQ(fp.normalLines, fp.coordLines) << "part " << p;
      EXPECT_EQ(fp.texLines, fp.coordLines) << "part " << p;
      const MeshPart& part = ModelStore.parts[m.slot][p];
      EXPECT_EQ(part.lastTriangle - part.firstTriangle + 1, uint64_t(std::max(1, fp.coordLines / 3))) << "part " << p;
    }
  }
}

TEST_F(DataSet, EveryTextureAModelNamesIsLoadedAtAPowerOfTwoSize) {
  std::set<std::string> names;
  std::vector<ModelSlotFile> all(SceneModels);
  all.insert(all.end(), std::begin(WorldModels), std::end(WorldModels));
  for (const ModelSlotFile& m : all) {
    FileModel file = parseModelFile(Data + m.path);
    for (size_t p = 0; p < file.parts.size(); p++) {
      for (const std::string& name : file.parts[p].textures) names.insert(name);
      // The loader resolved every named texture to a picture it could upload.
      const MeshPart& part = ModelStore.parts[m.slot][p + 1];
      for (uint64_t id : {part.baseTexture, part.detailTexture})
        if (id > 1) EXPECT_NE(TextureNames[id], 0u) << m.path << " part " << p + 1 << " id " << id;
    }
  }
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Picture pic = decode(Data + "tex/" + name);
    ASSERT_TRUE(pic.ok);
    EXPECT_TRUE(powerOfTwo(pic.width) && powerOfTwo(pic.height)) << pic.width << " x " << pic.height;
  }
}

TEST_F(DataSet, ModelsUseEveryLookOfTheRenderer) {
  std::set<float> alphas;
  bool detail = false, mirror = false, celShaded = false, opaqueTextured = false;
  for (const ModelSlotFile& m : SceneModels) {
    const ModelSlot& s = ModelStore.slots[m.slot];
    celShaded = celShaded || s.noCelShading == 0;
    for (int p = 1; p <= s.partCount; p++) {
      const MeshPart& part = ModelStore.parts[m.slot][p];
      if (part.alpha > 0.02f) alphas.insert(part.alpha);
      detail = detail || (part.detailTexture != 0 && part.baseTexture > 3);
      mirror = mirror || part.baseTexture == 1;
      opaqueTextured = opaqueTextured || (part.alpha <= 0.02f && part.baseTexture > 3);
    }
  }
  for (int slot = 3; slot <= 5; slot++) {
    EXPECT_EQ(ModelStore.slots[slot].noCelShading, 1) << "sky slot " << slot;
    const MeshPart& part = ModelStore.parts[slot][slot == 4 ? 2 : 1];
    if (slot == 4) alphas.insert(part.alpha);   // the sky's blended cloud layer
  }
  EXPECT_TRUE(celShaded);
  EXPECT_TRUE(detail) << "no part with a second (_MULTI_) texture";
  EXPECT_TRUE(mirror) << "no part with the screen-copy texture";
  EXPECT_TRUE(opaqueTextured);
  for (float a : {0.5f, 0.15f, 0.35f, 0.75f, 0.99f}) EXPECT_EQ(alphas.count(a), 1u) << "alpha " << a << " unused";
}

TEST_F(DataSet, StatueStandsAboutTwoUnitsTallAtTheOriginAndScalesForTheTemple) {
  Box small = boxOf(SlotStatue), big = boxOf(SlotLargeStatue);
  EXPECT_NEAR(small.lo[1], 0.0f, 0.02f);
  EXPECT_GT(small.hi[1], 1.8f);
  EXPECT_LT(small.hi[1], 2.5f);
  EXPECT_LT(std::fabs(small.lo[0]), 0.6f);
  EXPECT_LT(std::fabs(small.hi[0]), 0.6f);
  // Behind the origin, where the opening's camera starts and rises forward.
  EXPECT_LT(small.hi[2], -0.1f);
  EXPECT_GT(small.lo[2], -1.2f);
  // The opening shots look at head height (1.8) from 1.7 units in front (+z).
  Box head = boxOf(SlotStatue, 2, 2);
  EXPECT_LT(head.lo[1], 1.8f);
  EXPECT_GT(head.hi[1], 1.8f);
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(big.lo[k], small.lo[k] * 3, 1e-3f);
    EXPECT_NEAR(big.hi[k], small.hi[k] * 3, 1e-3f);
  }
}

TEST_F(DataSet, TempleHasAFireBowlUnderEveryParticleOriginAndFillsTheOrbit) {
  // The orbit scene's fourteen emitters, two per origin, at height 42.
  const std::vector<std::pair<float, float>> origins = fountainOrigins();
  ASSERT_FALSE(origins.empty());
  for (const auto& origin : origins) {
    const float o[2] = {origin.first, origin.second};
    SCOPED_TRACE(std::to_string(o[0]) + ", " + std::to_string(o[1]));
    float top = -1e9f, widest = 0;
    forEachVertex(SlotOrbitCentre, 1, PartsPerSlot - 1, [&](const float* v) {
      float d = std::hypot(v[5] - o[0], v[7] - o[1]);
      if (d < 2.5f && v[6] < 42.2f && v[6] > 38.0f) {
        top = std::max(top, v[6]);
        widest = std::max(widest, d);
      }
    });
    EXPECT_GT(top, 41.5f) << "nothing just under the origin";
    EXPECT_GT(widest, 1.0f) << "no bowl wider than a column";
  }
  // The large statue stands at 43.8 on top of the tower.
  float crown = -1e9f;
  forEachVertex(SlotOrbitCentre, 1, PartsPerSlot - 1, [&](const float* v) {
    if (std::hypot(v[5], v[7]) < 2.0f) crown = std::max(crown, v[6]);
  });
  EXPECT_NEAR(crown, 43.8f, 0.3f);
  // Seen from 43 units around, 36 up: the temple spans most of that circle.
  Box b = boxOf(SlotOrbitCentre);
  EXPECT_GT(b.hi[0] - b.lo[0], 60.0f);
  EXPECT_GT(b.hi[2] - b.lo[2], 60.0f);
  EXPECT_GT(b.hi[1], 42.0f);
}

TEST_F(DataSet, RingGroupModelsStayAroundTheirOrigin) {
  // The script places these slots at one point of the meadow; the cameras
  // circle it 4 to 12 units away and 0.15 to 4 units up.
  std::vector<int> group = {SlotSwirl, SlotRingBase};
  for (int slot = SlotRingGroup; slot <= SlotLastRing; ++slot) group.push_back(slot);
  for (int slot : group) {
    SCOPED_TRACE(slot);
    Box b = boxOf(slot);
    for (int k : {0, 2}) {
      EXPECT_GT(b.lo[k], -14.0f);
      EXPECT_LT(b.hi[k], 14.0f);
    }
    EXPECT_GT(b.lo[1], -1.0f);   // stones and plinth reach into the meadow, half a unit down
    EXPECT_LT(b.hi[1], 7.0f);
  }
  // The bobbing rings (up to one unit up or down) never sink into the ground.
  for (int slot = SlotFirstBobbingRing; slot <= SlotLastRing; slot++) EXPECT_GT(boxOf(slot).lo[1] - 1.0f, 0.0f) << slot;
}

TEST_F(DataSet, SkyDomesSurroundTheLandscapeInsideTheFarPlane) {
  for (int slot = 3; slot <= 5; slot++) {
    float nearest = 1e30f, farthest = 0;
    forEachVertex(slot, 1, PartsPerSlot - 1, [&](const float* v) {
      float d = std::sqrt(v[5] * v[5] + v[6] * v[6] + v[7] * v[7]);
      nearest = std::min(nearest, d);
      farthest = std::max(farthest, d);
    });
    // Beyond the landscape window (200 cells of 4 units, corner to centre
    // about 570), and inside the far plane at 5000 wherever the eye is.
    EXPECT_GT(nearest, 600.0f) << slot;
    EXPECT_LT(farthest, 4000.0f) << slot;
    EXPECT_EQ(ModelStore.slots[slot].visible, 1) << slot;
  }
}

TEST_F(DataSet, GrassTuftsFillOneCellBelowTheLowestFlight) {
  for (int slot : {1, 2}) {
    SCOPED_TRACE(slot);
    const ModelSlot& s = ModelStore.slots[slot];
    ASSERT_GE(s.partCount, 3) << "the tuft pass draws parts 1 to partCount - 2";
    EXPECT_EQ(s.visible, 0);
    Picture blades = decode(textureNamesById[ModelStore.parts[slot][1].baseTexture]);
    ASSERT_TRUE(blades.ok);
    ASSERT_EQ(blades.components, 4);
    int cut = 0, kept = 0;
    for (size_t i = 3; i < blades.pixels.size(); i += 4) (blades.pixels[i] <= 25 ? cut : kept)++;
    EXPECT_GT(cut, 0) << "no texel the alpha test removes";
    EXPECT_GT(kept, 0) << "no texel the alpha test keeps";
  }
  // The tuft geometry stands in one 4 x 4 cell and under the lowest eye (0.15).
  Box tuft = boxOf(1, 1, ModelStore.slots[1].partCount - 2);
  for (int k : {0, 2}) {
    EXPECT_GT(tuft.lo[k], -2.5f);
    EXPECT_LT(tuft.hi[k], 2.5f);
  }
  EXPECT_LT(tuft.hi[1], 0.15f);
  EXPECT_GT(tuft.hi[1], 0.05f);
}

TEST_F(DataSet, TrianglesStayWithinWhatSoftwareRenderingAfford) {
  uint64_t total = 0;
  for (const ModelSlotFile& m : SceneModels) total += trianglesOf(m.slot);
  for (const ModelSlotFile& m : WorldModels) total += trianglesOf(m.slot);
  EXPECT_LT(total, 150000u);
  uint64_t sky = 0;
  for (int slot = SlotSkyFirst; slot <= SlotSkyLast; ++slot) sky += trianglesOf(slot);
  // The ring scene: the ring group, the rainbow, the sheaf, the sky and up to
  // 144 grass tufts.
  uint64_t tuft = trianglesOf(SlotGrass, 1, ModelStore.slots[SlotGrass].partCount - 2);
  uint64_t rings = sky + 144 * tuft;
  for (int slot : {SlotRainbow, SlotSwirl, SlotRingBase}) rings += trianglesOf(slot);
  for (int slot = SlotRingGroup; slot <= SlotLastRing; ++slot) rings += trianglesOf(slot);
  EXPECT_LT(rings, 60000u);
  EXPECT_LT(sky + trianglesOf(SlotOrbitCentre) + trianglesOf(SlotLargeStatue), 60000u);
  EXPECT_LT(sky + trianglesOf(SlotStatue), 60000u);
}

TEST_F(DataSet, PicturesTheDemoShowsDecode) {
  struct Expect {
    std::string name;
    bool alpha;
  };
  std::vector<Expect> list = {{"betoltk.tga", false}, {"betoltcsik.tga", false}, {"elogo.tga", false},
                              {"vlogo.tga", true},    {"egbolt.tga", false},     {"egbolt2.tga", false},
                              {"egbolt3.tga", false}};
  for (int k = 1; k <= 9; k++) list.push_back({"ef_" + std::to_string(k) + ".tga", false});
  for (const Expect& e : list) {
    SCOPED_TRACE(e.name);
    Picture pic = decode(Data + "tex/" + e.name);
    ASSERT_TRUE(pic.ok);
    EXPECT_TRUE(powerOfTwo(pic.width) && powerOfTwo(pic.height)) << pic.width << " x " << pic.height;
    if (e.alpha) EXPECT_EQ(pic.components, 4);
  }
  // The loading background spans three 4:3 screens: 4:1.
  Picture loading = decode(Data + "tex/betoltk.tga");
  EXPECT_EQ(loading.width, 4 * loading.height);
  // The closing logo is drawn with alpha 0.5 under the alpha test (> 0.1):
  // only texels whose alpha exceeds 0.2 show, and there must be both kinds.
  Picture closing = decode(Data + "tex/vlogo.tga");
  int shown = 0, hidden = 0;
  for (size_t i = 3; i < closing.pixels.size(); i += 4) (closing.pixels[i] > 51 ? shown : hidden)++;
  EXPECT_GT(shown, 1000);
  EXPECT_GT(hidden, shown);
  // Ground and water textures, read as TGA whatever the extension.
  for (const char* f : {"map/map_t/0.tex", "map/map_t/viz.tga"}) {
    Picture pic = decode(Data + f);
    EXPECT_TRUE(pic.ok) << f;
    EXPECT_TRUE(powerOfTwo(pic.width) && powerOfTwo(pic.height)) << f;
  }
}

TEST_F(DataSet, TerrainPutsALevelMeadowUnderTheRingGroup) {
  ASSERT_EQ(mapWidth, mapHeight);
  ASSERT_LE(mapWidth, 2047);
  ASSERT_GT(mapWidth, 170) << "the landscape window reaches 100 cells past the ring group";
  // Scene point (256, -256) is row 64, column 64: the ring group's cell.
  for (int r = 52; r <= 76; r++)
    for (int c = 52; c <= 76; c++) {
      const TerrainCell& cell = TerrainGrid.cells[r][c];
      if (std::hypot(r - 64, c - 64) > 12) continue;
      EXPECT_EQ(cell.elevation, 127) << r << ", " << c;   // ground height -0.5
      EXPECT_GT(int(cell.green), int(cell.red) + int(cell.blue)) << r << ", " << c;
    }
  // Every eye of the landscape and ring scenes is above level ground.
  const float eyes[][3] = {{260, 2, -262},      {260, 2, -260},   {260, 3, -256},    {256, 3, -260},
                           {250, 4, -266},      {256, 0.23f, -264}, {256.8f, 0.18f, -262.8f}, {260, 0.18f, -263.6f},
                           {264, 0.18f, -256},  {256, 0.15f, -248}, {260, 0.15f, -248}, {252, 0.15f, -248},
                           {248, 0.15f, -248},  {256, 3, -250},   {252, 3.4f, -262}, {263.2f, 1.4f, -261.2f}};
  for (const auto& e : eyes) {
    int r = int(e[0] / 4), c = int(-e[2] / 4);
    float ground = (TerrainGrid.cells[r][c].elevation - 128) / 2.0f;
    EXPECT_LT(ground, e[1] - 0.1f) << e[0] << ", " << e[2];
  }
  // No cell of the map has elevation 0, which would stall the light factor.
  int zeros = 0;
  for (int r = 0; r < mapWidth; r++)
    for (int c = 1; c <= mapHeight; c++) zeros += TerrainGrid.cells[r][c].elevation == 0;
  EXPECT_EQ(zeros, 0);
}

TEST_F(DataSet, SoundTrackLastsAboutThreeAndAHalfMinutesAndOpensQuietly) {
  const std::string ogg = Data + "aud/zept_hm.ogg", mp3 = Data + "aud/zept_hm.mp3";
  std::string seconds = commandOutput("soxi -D '" + ogg + "' 2>/dev/null");
  ASSERT_FALSE(seconds.empty()) << "soxi could not read the track";
  double length = std::strtod(seconds.c_str(), nullptr);
  EXPECT_GT(length, sceneStart(sceneCount()) + sceneLength(sceneCount())) << "shorter than the timeline";
  EXPECT_GT(length, 195.0);
  EXPECT_LT(length, 225.0);
  EXPECT_EQ(std::atoi(commandOutput("soxi -r '" + ogg + "'").c_str()), 44100);
  EXPECT_EQ(std::atoi(commandOutput("soxi -c '" + ogg + "'").c_str()), 2);
  // The opening scene is quieter than the groove under the landscape.
  double intro = soxStat(ogg, "trim 2 15", "RMS lev dB"), groove = soxStat(ogg, "trim 40 30", "RMS lev dB");
  EXPECT_GT(groove - intro, 3.0);
  // The MP3 for the other platform has the same length.
  std::string probe = commandOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + mp3 + "' 2>/dev/null");
  if (probe.empty()) GTEST_SKIP() << "ffprobe not available for the MP3";
  EXPECT_NEAR(std::strtod(probe.c_str(), nullptr), length, 0.5);
}

// Both forms of the track play at the loudness video sites and players
// normalise to, -14 LUFS within 1 LU, and their decoded waves stay 1 dB below
// full scale between the samples too, where decoders and the recorder's AAC
// encoder would otherwise clip.
TEST(SoundTrack, BothFilesAreMasteredToMinus14LufsWithTruePeaksBelowMinus1Dbtp) {
  for (const char* name : {"aud/zept_hm.ogg", "aud/zept_hm.mp3"}) {
    SCOPED_TRACE(name);
    const Loudness l = measureLoudness(Data + name);
    ASSERT_FALSE(std::isnan(l.integrated)) << "ffmpeg's ebur128 gave no integrated loudness";
    ASSERT_FALSE(std::isnan(l.truePeak)) << "ffmpeg's ebur128 gave no true peak";
    EXPECT_GE(l.integrated, -15.0);
    EXPECT_LE(l.integrated, -13.0);
    EXPECT_LE(l.truePeak, -1.0);
  }
}

}  // namespace
