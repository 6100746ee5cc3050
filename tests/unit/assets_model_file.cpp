// The model reader on small model files written by the tests: material lines,
// texture lines, array blocks and value lines, the quirks stored files rely on,
// and files that are cut short, oversized or garbage.
#include <gtest/gtest.h>
#include "assets_fixtures.h"
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace assets_test;

namespace {
constexpr int Slot = 101;

struct AssetsModelFile : testing::Test {
  DataSandbox sandbox{"assets_glm"};
  void SetUp() override { resetStore(1000, {Slot - 1, Slot, Slot + 1, Slot + 2}); }
  void TearDown() override { releasePool(); }
  // Writes the model text under DATA/glm/<name> and loads it into slot.
  void load(const std::string& text, int slot = Slot, const std::string& name = "m.glm") {
    writeFile(sandbox.data("glm/" + name), text);
    loadModel(("../DATA/glm/" + name).c_str(), slot);
  }
  const MeshPart& part(int p, int slot = Slot) { return ModelStore.parts[slot][p]; }
  static std::vector<float> position(uint64_t triangle, int vertex) {
    const float* v = vertexOf(triangle, vertex);
    return {v[5], v[6], v[7]};
  }
};
}  // namespace

TEST_F(AssetsModelFile, TwoMaterialGroupsBecomeTwoPartsAndTheSecondInheritsTheFirstTexture) {
  load(glmPart({"grass.tga"}, 6) + glmPart({"alphablending1"}, 3, 100));
  const ModelSlot& slot = ModelStore.slots[Slot];
  EXPECT_EQ(slot.loaded, 1);
  EXPECT_EQ(slot.visible, 1);
  EXPECT_EQ(slot.partCount, 2);
  EXPECT_EQ(part(1).firstTriangle, 0u);
  EXPECT_EQ(part(1).lastTriangle, 1u);
  EXPECT_EQ(part(2).firstTriangle, 2u);
  EXPECT_EQ(part(2).lastTriangle, 2u);
  EXPECT_EQ(TrianglePool.count, 3u);
  EXPECT_EQ(part(1).alpha, 0.0f);
  EXPECT_EQ(part(2).alpha, 0.15f);
  EXPECT_EQ(part(1).baseTexture, 4u);
  EXPECT_EQ(textureNamesById[4], TextureFolder + "grass.tga");
  EXPECT_EQ(part(2).baseTexture, 4u);  // taken from part 1 at its texture coordinate block
  // Values land in their vertices: line k of a block is vertex k % 3 of triangle k / 3.
  EXPECT_EQ(position(1, 2), (std::vector<float>{16, 17, 18}));
  EXPECT_EQ(vertexOf(1, 2)[2], 1016.0f);                  // normal x
  EXPECT_EQ(vertexOf(1, 2)[0], 2016.0f);                  // u
  EXPECT_EQ(position(2, 0), (std::vector<float>{100, 101, 102}));
}

TEST_F(AssetsModelFile, AlphaKeywordsSetTheNextPartAndTheMostSpecificWins) {
  const std::pair<const char*, float> cases[] = {
      {"alphablending", 0.5f},       {"Alphablending", 0.5f},       {"ALPHABLENDING1", 0.15f},
      {"x alphablending2 y", 0.35f}, {"Alphablending3", 0.75f},     {"ALPHABLENDINGl", 0.99f},
      {"AlphablendingL", 0.99f},     {"alphablendingl", 0.99f},     {"alphablendingX", 0.5f},
      {"alphaBlending2", 0.0f},      {"no keyword here", 0.0f},
  };
  for (auto [line, alpha] : cases) {
    clearSlots({Slot});
    TrianglePool.count = 0;
    load(glmPart({line}, 3));
    EXPECT_EQ(part(1).alpha, alpha) << line;
  }
}

TEST_F(AssetsModelFile, TextureLinesNameTheBaseOrDetailTextureOfTheNextPart) {
  struct Case {
    const char* line;
    uint64_t base, detail;
    const char* registered;  // name stored under id 4 (in the texture folder), if any
  };
  const Case cases[] = {
      {"rock.tga\r", 4, 0, "rock.tga"},
      {"stone.BMP", 4, 0, "stone.BMP"},
      {"moss_MULTI_.TGA", 0, 4, "moss_MULTI_.TGA"},
      {"glass.bmp TUKORTEXTURA", 1, 0, "glass.bmp TUKORTEXTURA"},
      {"tukortextura", 1, 0, ""},
      {"rock.png", 0, 0, ""},
  };
  for (const Case& c : cases) {
    clearSlots({Slot});
    clearRegistry();
    TrianglePool.count = 0;
    load(std::string(c.line) + "\n" + glmBlock("coords", valueLines(3)));
    EXPECT_EQ(part(1).baseTexture, c.base) << c.line;
    EXPECT_EQ(part(1).detailTexture, c.detail) << c.line;
    EXPECT_EQ(textureNamesById[4], *c.registered ? TextureFolder + c.registered : "") << c.line;
  }
}

TEST_F(AssetsModelFile, NoCelShadingAnywhereMarksTheSlot) {
  for (const char* line : {"nincscellshading", "Nincscellshading", "xx NINCSCELLSHADING"}) {
    clearSlots({Slot});
    TrianglePool.count = 0;
    load(glmPart({}, 3) + glmPart({}, 3, 50) + line + "\n");
    EXPECT_EQ(ModelStore.slots[Slot].noCelShading, 1) << line;
  }
}

TEST_F(AssetsModelFile, ValueLinesSplitAtTheFirstTwoCommasAndMissingFieldsKeepTheLastValues) {
  // 128 characters as read, line feed included, are too long to split.
  const std::string tooLong = "9, 9, 9," + std::string(119, ' ');
  const std::string longest = "8, 8, 8," + std::string(118, ' ');
  load(glmBlock("coords", {"4, 5", "1.5, -2, 3,", "4, 5", tooLong, longest, "abc, x, 7", " 1e2 ,, -0.25, 8", "6"}));
  const std::vector<std::vector<float>> expected = {{4, 5, 0}, {1.5f, -2, 3}, {4, 5, 3},         {4, 5, 3},
                                                    {8, 8, 8}, {0, 0, 7},     {100, 0, -0.25f}, {6, 0, -0.25f}};
  for (size_t line = 0; line < expected.size(); ++line)
    EXPECT_EQ(position(line / 3, int(line % 3)), expected[line]) << "line " << line;
}

TEST_F(AssetsModelFile, FieldsReadAsAtofReadsThem) {
  // The reader's fast path must give what atof gives for every spelling a
  // hand-edited file may hold, to the last bit.
  const std::vector<std::string> fields = {
      "0.1", "-0.1", "+0.5", "  7.25", "\t-3", ".5", "-.5", "5.", ".", "-", "1e3", "1E-3", "1e", "2.5e+2",
      "0x1p3", "-0x10", "inf", "-Infinity", "nan", "1e999", "-1e999", "1e-330", "3.4028235e38",
      "0.30000000000000004", "123456789.123456789", "12abc", "abc", "", "  -  1", "\v4"};
  std::vector<std::string> lines;
  for (const std::string& f : fields) lines.push_back(f + ", 0, 0");
  while (lines.size() % 3) lines.push_back("0, 0, 0");
  load(glmBlock("coords", lines));
  for (size_t line = 0; line < fields.size(); ++line) {
    const float got = position(line / 3, int(line % 3))[0];
    const double atofValue = atof(fields[line].c_str());
    const float want = atofValue > FLT_MAX ? HUGE_VALF : atofValue < -FLT_MAX ? -HUGE_VALF : float(atofValue);
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got)) << '"' << fields[line] << '"';
    else
      EXPECT_EQ(memcmp(&got, &want, sizeof got), 0) << '"' << fields[line] << "\" " << got << " vs " << want;
  }
}

TEST_F(AssetsModelFile, LoadScaleMultipliesPositionsOnly) {
  LoadScale = 3.0;
  load(glmBlock("coords", {"1, 2, 3", "1, 2, 3", "1, 2, 3"}) + glmBlock("normals", {"1, 2, 3"}) +
       glmBlock("texcoords", {"0.5, 0.25"}));
  LoadScale = 1.0;
  EXPECT_EQ(position(0, 0), (std::vector<float>{3, 6, 9}));
  const float* v = vertexOf(0, 0);
  EXPECT_EQ(std::vector<float>(v, v + 5), (std::vector<float>{0.5f, 0.25f, 1, 2, 3}));
}

TEST_F(AssetsModelFile, ThreeNPlusOneLinesMakeNPlusOneTrianglesAndEmptyBlocksOneTriangle) {
  // The fourth line starts a second triangle whose other vertices keep what the record held.
  for (int k = 0; k < 3; ++k) triangleAt(1).v[8 * k + 5] = -42;
  load(glmBlock("coords", valueLines(4)) + glmBlock("coords", {}));
  EXPECT_EQ(part(1).lastTriangle, 1u);
  EXPECT_EQ(position(1, 0), (std::vector<float>{10, 11, 12}));
  EXPECT_EQ(position(1, 1)[0], -42);
  EXPECT_EQ(position(1, 2)[0], -42);
  EXPECT_EQ(part(2).firstTriangle, 2u);
  EXPECT_EQ(part(2).lastTriangle, 2u);
  EXPECT_EQ(TrianglePool.count, 3u);
}

TEST_F(AssetsModelFile, ClosingLineIsTestedForTheNextHeader) {
  // A closing line that opens the normal block, and a plain "};" followed by a header line.
  load("float m_coords[] = {\n1,1,1\n2,2,2\n3,3,3\n}; float m_normals[] = {\n7,8,9\n};\n"
       "float m_texcoords[] = {\n0.5,0.5\n};\n");
  EXPECT_EQ(vertexOf(0, 0)[2], 7.0f);
  EXPECT_EQ(vertexOf(0, 0)[0], 0.5f);
}

TEST_F(AssetsModelFile, ReadsAreAtMost254CharactersAndALongerLineContinuesInTheNextRead) {
  // A material keyword beyond the 254th character is a line of its own; one
  // split across the boundary is no keyword at all.
  load(std::string(254, 'x') + "alphablending1\n" + glmBlock("coords", valueLines(3)) + std::string(250, 'y') +
       "alphablending3\n" + glmBlock("coords", valueLines(3)));
  EXPECT_EQ(part(1).alpha, 0.15f);
  EXPECT_EQ(part(2).alpha, 0.0f);  // "...alph" and "ablending3" match nothing

  // A 258-character value line is two vertex lines: the first read is too long
  // to split and keeps the last fields, the second read is split as usual.
  clearSlots({Slot});
  TrianglePool.count = 0;
  load(glmBlock("coords", {"7, 8, 9", "1, 2, 3," + std::string(246, ' ') + "5, 6", "4, 5, 6"}));
  EXPECT_EQ(part(1).lastTriangle, 1u);
  EXPECT_EQ(position(0, 1), (std::vector<float>{7, 8, 9}));
  EXPECT_EQ(position(0, 2), (std::vector<float>{5, 6, 9}));
  EXPECT_EQ(position(1, 0), (std::vector<float>{4, 5, 6}));
}

TEST_F(AssetsModelFile, ModelsFollowEachOtherInThePool) {
  load(glmPart({}, 6), Slot);
  load(glmPart({}, 9, 40), Slot + 1, "n.glm");
  EXPECT_EQ(part(1, Slot + 1).firstTriangle, part(1, Slot).lastTriangle + 1);
  EXPECT_EQ(TrianglePool.count, 5u);
}

TEST_F(AssetsModelFile, ReloadingReplacesTheModelAndKeepsFieldsTheNewFileDoesNotSet) {
  load(glmPart({"alphablending3", "old.tga"}, 9) + "nincscellshading\n");
  load(glmPart({}, 3, 500), Slot + 1, "other.glm");
  load(glmPart({}, 6, 900));
  EXPECT_EQ(TrianglePool.count, 3u);
  EXPECT_EQ(part(1, Slot + 1).firstTriangle, 0u);  // moved down over the removed model
  EXPECT_EQ(position(0, 0), (std::vector<float>{500, 501, 502}));
  EXPECT_EQ(part(1).firstTriangle, 1u);
  EXPECT_EQ(position(1, 0), (std::vector<float>{900, 901, 902}));
  EXPECT_EQ(part(1).alpha, 0.75f);
  EXPECT_EQ(part(1).baseTexture, 4u);
  EXPECT_EQ(ModelStore.slots[Slot].noCelShading, 1);
}

TEST_F(AssetsModelFile, AMissingFileLeavesTheSlotButClearsItsBufferFlag) {
  load(glmPart({}, 3));
  ModelStore.slots[Slot].buffersReady = 1;
  loadModel("../DATA/glm/missing.glm", Slot);
  EXPECT_EQ(ModelStore.slots[Slot].loaded, 1);
  EXPECT_EQ(ModelStore.slots[Slot].buffersReady, 0);
  EXPECT_EQ(TrianglePool.count, 1u);
}

TEST_F(AssetsModelFile, WindowsStylePathsOpen) {
  writeFile(sandbox.data("egbolt/sky.glm"), glmPart({}, 3));
  loadModel("..\\DATA\\egbolt\\sky.glm\nignored", Slot);
  EXPECT_EQ(ModelStore.slots[Slot].loaded, 1);
}

TEST_F(AssetsModelFile, EndOfFileInsideABlockCompletesThePart) {
  load("float m_coords[] = {\n1,1,1\n2,2,2\n3,3,3\n4,4,4\n");
  EXPECT_EQ(ModelStore.slots[Slot].partCount, 1);
  EXPECT_EQ(part(1).lastTriangle, 1u);
  EXPECT_EQ(TrianglePool.count, 2u);
}

// ---- Files outside the store's limits ---------------------------------------

TEST_F(AssetsModelFile, AFileOfMoreThan255PartsKeepsItsFirst255) {
  std::string text;
  for (int p = 1; p <= 257; ++p) text += glmPart({"alphablending2"}, 3, p * 10);
  load(text);
  EXPECT_EQ(ModelStore.slots[Slot].partCount, 255);
  EXPECT_EQ(TrianglePool.count, 255u);
  EXPECT_EQ(part(255).firstTriangle, 254u);
  EXPECT_EQ(part(255).alpha, 0.35f);
  // The 256th part's material line did not spill into the next slot's record 0.
  EXPECT_EQ(ModelStore.parts[Slot + 1][0].alpha, 0.0f);
  EXPECT_EQ(ModelStore.slots[Slot + 1].loaded, 0);
}

TEST_F(AssetsModelFile, AModelLargerThanTheFreePoolKeepsTheTrianglesThatFit) {
  resetStore(10, {Slot, Slot + 1});
  TrianglePool.count = 4;  // 6 records free; 4 of 10 in use does not double
  load(glmPart({}, 3 * 8) + glmPart({}, 3, 500));
  EXPECT_EQ(TrianglePool.capacity, 10u);
  EXPECT_EQ(TrianglePool.count, 10u);
  EXPECT_EQ(ModelStore.slots[Slot].partCount, 1);
  EXPECT_EQ(part(1).firstTriangle, 4u);
  EXPECT_EQ(part(1).lastTriangle, 9u);
  // Records past the capacity (still on the page) were not written.
  EXPECT_EQ(position(10, 0), (std::vector<float>{0, 0, 0}));

  // The next load doubles the pool first and then fits.
  load(glmPart({}, 6), Slot + 1, "n.glm");
  EXPECT_EQ(TrianglePool.capacity, 20u);
  EXPECT_EQ(part(1, Slot + 1).firstTriangle, 10u);
  EXPECT_EQ(TrianglePool.count, 12u);
}

TEST_F(AssetsModelFile, AttributeBlocksStopAtThePoolEnd) {
  resetStore(10, {Slot});
  load(glmBlock("coords", valueLines(27)) + glmBlock("normals", valueLines(36, 7)));
  EXPECT_EQ(part(1).lastTriangle, 8u);
  EXPECT_EQ(vertexOf(9, 0)[2], 7.0f + 27 * 3);  // past the part, still inside the pool
  EXPECT_EQ(vertexOf(10, 0)[2], 0.0f);          // past the capacity: dropped
}

TEST_F(AssetsModelFile, AttributeBlocksBeforeTheFirstPartAreDropped) {
  load(glmPart({}, 3), Slot + 1, "first.glm");
  load(glmBlock("normals", valueLines(3, 70)) + glmBlock("texcoords", valueLines(3, 80)) + glmPart({}, 3, 90));
  EXPECT_EQ(vertexOf(0, 0)[2], 1001.0f);  // slot 102's normals untouched
  EXPECT_EQ(vertexOf(0, 0)[0], 2001.0f);
  EXPECT_EQ(ModelStore.parts[Slot][0].baseTexture, 0u);
  EXPECT_EQ(part(1).firstTriangle, 1u);
}

TEST_F(AssetsModelFile, PathsTooLongForTheBufferAreRefusedNotCut) {
  // "../DATA/glm/" is 12 characters: a 243-letter name makes a 255-character path.
  const std::string name(243, 'a');
  load(glmPart({}, 3), Slot, name);
  EXPECT_EQ(ModelStore.slots[Slot].loaded, 1);
  // A longer path whose first 255 characters name that file is not opened.
  clearSlots({Slot});
  loadModel(("../DATA/glm/" + name + "b.glm").c_str(), Slot);
  EXPECT_EQ(ModelStore.slots[Slot].loaded, 0);
}

TEST_F(AssetsModelFile, GarbageFilesLoadWithoutFault) {
  std::mt19937 random(5);
  std::string binary(20000, '\0');
  for (char& c : binary) c = char(random());
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += std::string(1 + random() % 400, "x,{}.;_ \r1e9"[random() % 12]) + "\n";
  const std::string cases[] = {
      binary,
      lines,
      "_coords[] = {\n" + binary,
      "_normals[] = {\n_texcoords[] = {\n" + binary,
      std::string(100000, ','),
      "_coords[] = {\n" + std::string(5000, '\n'),
      "_coords[] = {\n1e999, -1e999, nan\n}\n",
      std::string(3000, '\0') + "_coords[] = {\n",
  };
  int index = 0;
  for (const std::string& text : cases) {
    resetStore(1000, {Slot});
    load(text);
    EXPECT_LE(TrianglePool.count, TrianglePool.capacity) << "case " << index;
    EXPECT_LE(ModelStore.slots[Slot].partCount, 255) << "case " << index;
    ++index;
  }
}
