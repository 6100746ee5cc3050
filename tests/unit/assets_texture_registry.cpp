// The texture registry without OpenGL: names whose files are missing still get
// ids (no picture is uploaded), so ids, lookups and the table limits can be
// checked without a context.
#include <gtest/gtest.h>
#include "assets_fixtures.h"

using namespace assets_test;

namespace {
struct AssetsRegistry : testing::Test {
  DataSandbox sandbox{"assets_registry"};
  void SetUp() override { clearRegistry(); }
};
}  // namespace

TEST_F(AssetsRegistry, NamesGetIdsFromFourAndKeepThem) {
  struct Step {
    const char* name;
    uint32_t id;
    uint32_t countAfter;
  };
  const Step steps[] = {
      {"wall.tga", 4, 4},  {"wall.tga", 4, 4}, {"Wall.tga", 5, 5}, {"floor.bmp", 6, 6},
      {"wall.tga", 4, 6},  {"ab", 0, 6},       {"", 0, 6},         {"abc", 7, 7},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(textureId(step.name), step.id) << step.name;
    EXPECT_EQ(textureCount, step.countAfter) << step.name;
  }
  EXPECT_EQ(textureNamesById[5], TextureFolder + "Wall.tga");
  EXPECT_EQ(TextureNames[4], 0u);  // the file is missing: an id without a picture
}

TEST_F(AssetsRegistry, NamesTooLongForTheTableGetNoTexture) {
  // The 12-character prefix and a 243-character name fill the 255 characters.
  const std::string longest(243, 'n');
  EXPECT_EQ(textureId(longest.c_str()), 4u);
  EXPECT_EQ(strlen(textureNamesById[4]), 255u);
  EXPECT_EQ(textureId((longest + "x").c_str()), 0u);
  EXPECT_EQ(textureId(std::string(5000, 'z').c_str()), 0u);
  EXPECT_EQ(textureCount, 4u);
}

TEST_F(AssetsRegistry, TheLastIdIs1023AndLaterNewNamesGetNoTexture) {
  for (uint32_t i = 4; i <= MaxTextureId; ++i) ASSERT_EQ(textureId(("t" + std::to_string(i) + ".tga").c_str()), i);
  EXPECT_EQ(textureCount, 1023u);
  EXPECT_EQ(textureId("one-more.tga"), 0u);
  EXPECT_EQ(textureCount, 1023u);
  EXPECT_EQ(textureId("t1023.tga"), 1023u);  // known names are still found
  EXPECT_EQ(textureId("t4.tga"), 4u);
}

TEST_F(AssetsRegistry, SetPartTextureStoresTheWholeField) {
  clearSlots({3});
  ModelStore.parts[3][1].baseTexture = 0xFFFFFFFF00000000ull;
  setPartTexture(3, 1, "sky2.tga");
  EXPECT_EQ(ModelStore.parts[3][1].baseTexture, 4u);
}
